#pragma once

#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ko::render {

class CommandListVulkan;
class DeviceVulkan;
class SwapChainVulkan;

// The queue's timeline semaphore, shared by the queue and its completion events, so that an event
// kept after its queue is gone still reads a live semaphore.
using SharedSemaphoreVulkan = std::shared_ptr<const UniqueDeviceChild<VkSemaphore>>;

// Completion of one submission: the queue's timeline semaphore reaching the submission's value.
class CommandQueueCompletionEventVulkan : public CommandQueueCompletionEvent {
public:
    CommandQueueCompletionEventVulkan(VkDevice device, SharedSemaphoreVulkan semaphore, uint64_t value);

    // A failed query (a lost device) throws: the submission would otherwise never complete.
    bool IsCompleted() override;
    void Wait() override;

    uint64_t GetValue() const { return mValue; }

private:
    VkDevice mDevice;
    SharedSemaphoreVulkan mSemaphore;
    uint64_t mValue;
};

// Submits to the device's one VkQueue under the device's queue mutex, which every queue of the device
// shares; counts its submissions 1, 2, 3, ... on its own timeline semaphore. Command buffers come
// from the queue's pool and are handed out last in, first out. Outlives every list it created.
class CommandQueueVulkan : public CommandQueue {
public:
    CommandQueueVulkan(DeviceVulkan& device, std::string name, uint32_t queueFamilyIndex, VkQueue queue,
                       std::mutex* queueMutex);
    // Waits for the last submission that reached the queue, never for a value a failed submission
    // left unsignalled, and never throws.
    ~CommandQueueVulkan() override;

    OwningPtr<CommandList> CreateCommandList(const std::string& name) override;
    // One swap chain at a time: a second one while the first lives throws "Only one swap chain can
    // be owned by a command queue.".
    OwningPtr<SwapChain> CreateSwapChain(const SwapChainDescription& description) override;
    // The first submission after a swap chain acquired an image waits for that image. A failed
    // submission uses up its value but leaves the queue and the swap chain's frame usable.
    OwningPtr<CommandQueueCompletionEvent> Execute(CommandList* commandList) override;

    // Blocks until the GPU has finished the submission that signals the value; never throws, since
    // it runs where a list is destroyed. A failed wait is logged.
    void WaitForValue(uint64_t value) const noexcept;

    VkCommandBuffer GetCommandBufferFromCache();
    void ReturnCommandBufferToCache(VkCommandBuffer commandBuffer);
    // Called by a swap chain of this queue as it is destroyed.
    void DetachSwapChain(const SwapChainVulkan& swapChain);

    std::mutex& GetQueueMutex() const { return *mQueueMutex; }
    VkQueue GetQueue() const { return mQueue; }
    // The value the next Execute signals.
    uint64_t GetNextSemaphoreValue() const { return mNextSemaphoreValue; }

private:
    void Init();
    void Cleanup() noexcept;

    DeviceVulkan& mDevice;
    const uint32_t mQueueFamilyIndex;
    const VkQueue mQueue;
    std::mutex* const mQueueMutex;
    UniqueDeviceChild<VkCommandPool> mCommandPool;
    std::vector<VkCommandBuffer> mCommandBufferCache;
    SharedSemaphoreVulkan mSemaphore;
    uint64_t mNextSemaphoreValue = 0;
    // The highest value a successful vkQueueSubmit will signal.
    uint64_t mLastSubmittedValue = 0;
    SwapChainVulkan* mOwnedSwapChain = nullptr;
};

} // namespace ko::render
