#pragma once

#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DX12/EventDX12.h>

#include <Platform/DX12/Direct3D12.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ko::render {

class CommandListDX12;
class CommandQueueDX12;
class DeviceDX12;

// One submission's fence value. It must not outlive its queue.
class CommandQueueCompletionEventDX12 : public CommandQueueCompletionEvent {
public:
    // The list, when given, has its finished callbacks run by the first Wait.
    CommandQueueCompletionEventDX12(CommandQueueDX12& queue, CommandListDX12* commandList, uint64_t fenceValue);

    bool IsCompleted() override;
    // Blocks until the fence reaches the value, then runs the list's finished callbacks once. A
    // failed wait throws and runs nothing.
    void Wait() override;

    // Leaves the list's finished callbacks pending.
    void DetachCommandList() { mCommandList = nullptr; }
    uint64_t GetFenceValue() const { return mFenceValue; }

private:
    CommandQueueDX12& mQueue;
    CommandListDX12* mCommandList;
    const uint64_t mFenceValue;
};

// A direct queue with one fence that every submission signals with the next value, and pools of the
// command allocators and events its lists and waits use. Driven by one thread at a time.
class CommandQueueDX12 : public CommandQueue {
public:
    CommandQueueDX12(DeviceDX12& device, const std::string& name);
    // Waits for every submission; never throws, a failed wait is logged.
    ~CommandQueueDX12() override;

    OwningPtr<CommandList> CreateCommandList(const std::string& name) override;
    OwningPtr<SwapChain> CreateSwapChain(const SwapChainDescription& description) override;
    OwningPtr<CommandQueueCompletionEvent> Execute(CommandList* commandList) override;
    // Submits and waits, leaving the list's finished callbacks pending.
    void ExecuteAndWait(CommandList* commandList);

    // The most recently returned allocator that the GPU has finished with, or a new one.
    Microsoft::WRL::ComPtr<ID3D12CommandAllocator> GetAllocatorFromCache();
    // Pools the allocator until the fence reaches the value of the last submission that used it
    // (0 when it was never submitted).
    void ReturnAllocatorToCache(Microsoft::WRL::ComPtr<ID3D12CommandAllocator> allocator, uint64_t fenceValue);
    EventDX12 GetEventFromCache();
    void ReturnEventToCache(EventDX12 event);

    // Blocks until the fence reaches the value; throws when the wait fails.
    void WaitForFenceValue(uint64_t fenceValue);
    bool IsFenceValueCompleted(uint64_t fenceValue) const { return mFence->GetCompletedValue() >= fenceValue; }

    ID3D12CommandQueue* GetNativeQueue() const { return mCommandQueue.Get(); }
    ID3D12Fence* GetFence() const { return mFence.Get(); }
    DeviceDX12& GetDevice() const { return mDevice; }
    // The value the next submission signals.
    uint64_t GetNextFenceValue() const { return mNextFenceValue; }
    // The number of allocators made so far, and the number of each one's name.
    uint32_t GetAllocatorCount();
    std::size_t GetPooledEventCount();

private:
    struct PooledAllocator {
        Microsoft::WRL::ComPtr<ID3D12CommandAllocator> allocator;
        uint64_t fenceValue = 0;
    };

    void Init();
    void Cleanup() noexcept;
    Microsoft::WRL::ComPtr<ID3D12CommandAllocator> CreateAllocator(uint32_t number);

    DeviceDX12& mDevice;
    Microsoft::WRL::ComPtr<ID3D12CommandQueue> mCommandQueue;
    std::mutex mAllocatorsMutex;
    std::vector<PooledAllocator> mAllocators; // most recently returned last
    uint32_t mAllocatorNameCounter = 0;
    std::mutex mEventsMutex;
    std::vector<EventDX12> mEvents; // most recently returned last
    Microsoft::WRL::ComPtr<ID3D12Fence> mFence;
    std::atomic<uint64_t> mNextFenceValue{0};
};

} // namespace ko::render
