/*
 * Submits recorded command lists to one Vulkan queue and tracks their completion with a single
 * timeline semaphore whose value goes up by one per submission. Init creates a command pool whose
 * buffers can be reset one at a time, and the semaphore. Command lists take primary command
 * buffers from a cache kept here and give them back. Execute ends a list's buffer, submits it to
 * signal the next value, and returns a completion event that holds the semaphore and that value.
 * At most one swap chain is owned at a time; while one is attached, each submission first waits on
 * its image semaphore, and Cleanup waits for the last submitted value before the pool and
 * semaphore are released.
 */
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

#include <utility>

namespace ko::render {

namespace {

// Blocks with no timeout until the timeline semaphore's counter reaches value; callText is handed
// to KO_CHECK_VULKAN to name the call that failed.
void WaitForSemaphoreValue(VkDevice device, VkSemaphore semaphore, const uint64_t& value, const char* callText)
{
    VkSemaphoreWaitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    waitInfo.semaphoreCount = 1;
    // These point at the parameter copy and at the caller's value, which only need to live until
    // vkWaitSemaphores returns.
    waitInfo.pSemaphores = &semaphore;
    waitInfo.pValues = &value;
    KO_CHECK_VULKAN(vkWaitSemaphores(device, &waitInfo, UINT64_MAX), callText);
}

} // namespace

// The event keeps its own shared reference to the queue's semaphore, so the semaphore stays alive
// for the event even after the queue drops its reference in Cleanup.
CommandQueueCompletionEventVulkan::CommandQueueCompletionEventVulkan(VkDevice device, SharedSemaphoreVulkan semaphore,
                                                                     uint64_t value)
    : mDevice(device)
    , mSemaphore(std::move(semaphore))
    , mValue(value)
{
}

bool CommandQueueCompletionEventVulkan::IsCompleted()
{
    uint64_t counter = 0;
    KO_CHECK_VULKAN(vkGetSemaphoreCounterValue(mDevice, mSemaphore->Get(), &counter),
                    "vkGetSemaphoreCounterValue(mDevice, mSemaphore, &counter)");
    // The counter only rises, and later submissions push it past this value, so the test is >=
    // rather than ==; for example value 3 with counter 5 gives true.
    return counter >= mValue;
}

void CommandQueueCompletionEventVulkan::Wait()
{
    // Waits with no timeout until this event's value is reached; a failed wait surfaces through
    // KO_CHECK_VULKAN.
    WaitForSemaphoreValue(mDevice, mSemaphore->Get(), mValue, "vkWaitSemaphores(mDevice, &waitInfo, UINT64_MAX)");
}

CommandQueueVulkan::CommandQueueVulkan(DeviceVulkan& device, std::string name, uint32_t queueFamilyIndex, VkQueue queue,
                                       std::mutex* queueMutex)
    : CommandQueue(std::move(name))
    , mDevice(device)
    , mQueueFamilyIndex(queueFamilyIndex)
    , mQueue(queue)
    , mQueueMutex(queueMutex)
{
    Init();
}

CommandQueueVulkan::~CommandQueueVulkan()
{
    Cleanup();
}

void CommandQueueVulkan::Init()
{
    const VkDevice device = mDevice.GetNativeDevice();
    VkCommandPoolCreateInfo cmdPoolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Resettable buffers let each cached buffer be re-recorded on its own, instead of resetting
    // the whole pool at once.
    cmdPoolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    cmdPoolInfo.queueFamilyIndex = mQueueFamilyIndex;
    VkCommandPool pool = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateCommandPool(device, &cmdPoolInfo, nullptr, &pool),
                    "vkCreateCommandPool(device, &cmdPoolInfo, nullptr, &mCommandPool)");
    mCommandPool = MakeUniqueDeviceChild(device, pool);

    VkSemaphoreTypeCreateInfo typeInfo{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    // A timeline semaphore gives the queue one counter for all submissions, so no fence is needed
    // per submission.
    typeInfo.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    typeInfo.initialValue = mNextSemaphoreValue;
    VkSemaphoreCreateInfo semaphoreCreateInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    semaphoreCreateInfo.pNext = &typeInfo;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateSemaphore(device, &semaphoreCreateInfo, nullptr, &semaphore),
                    "vkCreateSemaphore(device, &semaphoreCreateInfo, nullptr, &mSemaphore)");
    mSemaphore = std::make_shared<const UniqueDeviceChild<VkSemaphore>>(MakeUniqueDeviceChild(device, semaphore));
    // From here the first Execute signals 1 and the second signals 2; each signalled value must be
    // larger than the last, because a timeline counter can only increase.
    mNextSemaphoreValue = 1;
}

void CommandQueueVulkan::Cleanup() noexcept
{
    // Waits for the last submitted work before the pool is destroyed, because Vulkan forbids
    // freeing a pool whose buffers are still in use on the device. Errors are logged rather than
    // thrown, since this runs from the destructor and is noexcept.
    if (mSemaphore) {
        try {
            WaitForSemaphoreValue(mDevice.GetNativeDevice(), mSemaphore->Get(), mLastSubmittedValue,
                                  "vkWaitSemaphores(device, &waitInfo, UINT64_MAX)");
        } catch (...) {
            LogCurrentException(true);
        }
    }
    // The semaphore is released before the pool; completion events may still hold their own
    // reference to the semaphore.
    mSemaphore.reset();
    mCommandPool.Reset();
}

void CommandQueueVulkan::WaitForValue(uint64_t value) const noexcept
{
    // On failure the error is logged, and the call returns without the value having been reached.
    try {
        WaitForSemaphoreValue(mDevice.GetNativeDevice(), mSemaphore->Get(), value,
                              "vkWaitSemaphores(device, &waitInfo, UINT64_MAX)");
    } catch (...) {
        LogCurrentException(true);
    }
}

VkCommandBuffer CommandQueueVulkan::GetCommandBufferFromCache()
{
    // Cached buffers are reused last-in, first-out; a new primary buffer is allocated from the
    // pool only when the cache is empty.
    if (!mCommandBufferCache.empty()) {
        const VkCommandBuffer commandBuffer = mCommandBufferCache.back();
        mCommandBufferCache.pop_back();
        return commandBuffer;
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = mCommandPool.Get();
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkAllocateCommandBuffers(mDevice.GetNativeDevice(), &info, &commandBuffer),
                    "vkAllocateCommandBuffers(device, &info, &commandBuffer)");
    return commandBuffer;
}

void CommandQueueVulkan::ReturnCommandBufferToCache(VkCommandBuffer commandBuffer)
{
    // The buffer is stored as is, and nothing here checks whether the device is still using it, so
    // the caller decides when it is returned.
    mCommandBufferCache.push_back(commandBuffer);
}

void CommandQueueVulkan::DetachSwapChain(const SwapChainVulkan& swapChain)
{
    // Only the registered swap chain clears the pointer; a call with any other swap chain does
    // nothing.
    if (mOwnedSwapChain == &swapChain) {
        mOwnedSwapChain = nullptr;
    }
}

OwningPtr<CommandList> CommandQueueVulkan::CreateCommandList(const std::string& name)
{
    return MakeOwningAs<CommandList, CommandListVulkan>(mDevice, *this, name);
}

OwningPtr<SwapChain> CommandQueueVulkan::CreateSwapChain(const SwapChainDescription& description)
{
    // Checked first: a second swap chain on the first one's window would fail in the driver.
    if (mOwnedSwapChain) {
        KO_FAIL("Only one swap chain can be owned by a command queue.");
    }
    OwningPtr<SwapChain> swapChain = MakeOwningAs<SwapChain, SwapChainVulkan>(mDevice, this, description);
    // The pointer is kept without ownership; it is cleared again through DetachSwapChain.
    mOwnedSwapChain = static_cast<SwapChainVulkan*>(swapChain.get());
    return swapChain;
}

OwningPtr<CommandQueueCompletionEvent> CommandQueueVulkan::Execute(CommandList* commandList)
{
    // The count goes up before any check, so a call that later fails is still counted.
    mExecuteCount.fetch_add(1);
    CommandListVulkan& list = *KO_CHECKED_CAST(CommandListVulkan, CommandList, commandList);
    const VkCommandBuffer commandBuffer = list.GetRecordingCommandBuffer();
    // Recording ends before the submit, because vkQueueSubmit only accepts command buffers in the
    // executable state.
    KO_CHECK_VULKAN(vkEndCommandBuffer(commandBuffer), "vkEndCommandBuffer(commandBuffer)");
    list.OnRecordingEnded();
    // After Init, the first call takes 1 and leaves 2 for the next.
    const uint64_t value = mNextSemaphoreValue++;

    const VkSemaphore imageAvailable = mOwnedSwapChain ? mOwnedSwapChain->GetImageWaitSemaphore() : VK_NULL_HANDLE;
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    // Vulkan ignores the value for a binary semaphore, but once wait values are given, there must
    // be one for each wait semaphore.
    const uint64_t waitValue = 0;
    const VkSemaphore semaphore = mSemaphore->Get();
    VkTimelineSemaphoreSubmitInfo timelineInfo{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timelineInfo.signalSemaphoreValueCount = 1;
    timelineInfo.pSignalSemaphoreValues = &value;
    VkSubmitInfo submitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submitInfo.pNext = &timelineInfo;
    if (imageAvailable != VK_NULL_HANDLE) {
        timelineInfo.waitSemaphoreValueCount = 1;
        timelineInfo.pWaitSemaphoreValues = &waitValue;
        submitInfo.waitSemaphoreCount = 1;
        submitInfo.pWaitSemaphores = &imageAvailable;
        // The wait applies only at colour attachment output, so earlier stages of the work can run
        // before the swap chain image is available.
        submitInfo.pWaitDstStageMask = &waitStage;
    }
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &commandBuffer;
    submitInfo.signalSemaphoreCount = 1;
    submitInfo.pSignalSemaphores = &semaphore;

    // vkQueueSubmit requires host synchronisation of the queue. The mutex is not owned here, and
    // the lock is held until return, so it also covers mLastSubmittedValue and the callbacks
    // below.
    std::lock_guard lock(*mQueueMutex);
    KO_CHECK_VULKAN(vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE),
                    "vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE)");
    mLastSubmittedValue = value;
    list.OnSubmitted(value);
    if (imageAvailable != VK_NULL_HANDLE) {
        // Tells the swap chain that its image semaphore has now been used by a wait.
        mOwnedSwapChain->OnImageWaited();
    }
    return MakeOwningAs<CommandQueueCompletionEvent, CommandQueueCompletionEventVulkan>(mDevice.GetNativeDevice(),
                                                                                        mSemaphore, value);
}

} // namespace ko::render
