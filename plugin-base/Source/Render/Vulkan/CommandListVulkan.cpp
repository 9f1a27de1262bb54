/*
 * Records into a Vulkan command buffer taken from its queue's cache, begun in the constructor and
 * given back in the destructor. The queue reports each submission's value through `OnSubmitted`.
 * Destruction waits for that value before returning the buffer and handing any marker timings to
 * the device. Debug markers feed an optional timer that is created only when the device enables
 * marker timing. `ExecuteAndWaitAndContinue` submits, blocks until completion, then restarts
 * recording on the same buffer.
 */
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/ComputeCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/CopyCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/GraphicsCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <utility>

namespace ko::render {

CommandListVulkan::CommandListVulkan(DeviceVulkan& device, CommandQueueVulkan& commandQueue, std::string name)
    : CommandList(std::move(name))
    , mDevice(device)
    , mCommandQueue(commandQueue)
{
    Init();
}

CommandListVulkan::~CommandListVulkan()
{
    // The buffer goes to the next list of the queue, and the finished callbacks release what the
    // GPU reads: neither may happen while a submission of this list runs.
    if (mLastSubmittedValue != 0) {
        mCommandQueue.WaitForValue(mLastSubmittedValue);
        HandMarkerTimingsToDevice();
    }
    if (mCommandBuffer != VK_NULL_HANDLE) {
        mCommandQueue.ReturnCommandBufferToCache(mCommandBuffer);
    }
}

void CommandListVulkan::HandMarkerTimingsToDevice() noexcept
{
    // It is `noexcept` and only logs failures, since the destructor calls it.
    if (!mMarkerTimer) {
        return;
    }
    try {
        mDevice.AddMarkerTimings(mMarkerTimer->Read());
    } catch (...) {
        LogCurrentException(true);
    }
}

void CommandListVulkan::OnSubmitted(uint64_t value)
{
    // This is the value the destructor waits on before reusing the buffer.
    mLastSubmittedValue = value;
    if (mMarkerTimer) {
        mMarkerTimer->OnSubmitted();
    }
}

void CommandListVulkan::PushDebugMarker(const std::string& name)
{
    // Markers do nothing while timing is disabled, and the timer is created on the first push.
    if (!mDevice.IsMarkerTimingEnabled()) {
        return;
    }
    if (!mMarkerTimer) {
        mMarkerTimer = std::make_unique<MarkerTimerVulkan>(mDevice);
    }
    // Fetching the buffer through `GetRecordingCommandBuffer` makes a push outside recording fail.
    mMarkerTimer->Push(GetRecordingCommandBuffer(), name);
}

void CommandListVulkan::PopDebugMarker()
{
    // A pop with no timer is ignored.
    if (mMarkerTimer) {
        mMarkerTimer->Pop(GetRecordingCommandBuffer());
    }
}

void CommandListVulkan::Init()
{
    mCommandBuffer = mCommandQueue.GetCommandBufferFromCache();
    try {
        Begin("vkResetCommandBuffer(mCommandBuffer, 0)", "vkBeginCommandBuffer(mCommandBuffer, &cmdBufferBeginInfo)");
    } catch (...) {
        // A throwing constructor skips the destructor, so the buffer must go back to the cache
        // here. The handle is cleared first.
        mCommandQueue.ReturnCommandBufferToCache(std::exchange(mCommandBuffer, VK_NULL_HANDLE));
        throw;
    }
}

void CommandListVulkan::Begin(const char* resetCallText, const char* beginCallText)
{
    // Resetting first makes a cached buffer from an earlier list start empty. `mRecording` is set
    // only after both calls succeed.
    KO_CHECK_VULKAN(vkResetCommandBuffer(mCommandBuffer, 0), resetCallText);
    const VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    KO_CHECK_VULKAN(vkBeginCommandBuffer(mCommandBuffer, &beginInfo), beginCallText);
    mRecording = true;
}

VkCommandBuffer CommandListVulkan::GetRecordingCommandBuffer() const
{
    if (!mRecording) {
        KO_FAIL("Command list \"{}\" is not recording", GetName());
    }
    return mCommandBuffer;
}

OwningPtr<GraphicsCommandEncoder>
CommandListVulkan::CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription& description)
{
    // Called only for its check, so encoders cannot be created while not recording.
    GetRecordingCommandBuffer();
    return MakeOwningAs<GraphicsCommandEncoder, GraphicsCommandEncoderVulkan>(mDevice, *this, description);
}

OwningPtr<ComputeCommandEncoder> CommandListVulkan::CreateComputeCommandEncoder()
{
    GetRecordingCommandBuffer();
    return MakeOwningAs<ComputeCommandEncoder, ComputeCommandEncoderVulkan>(mDevice, *this);
}

OwningPtr<CopyCommandEncoder> CommandListVulkan::CreateCopyCommandEncoder()
{
    GetRecordingCommandBuffer();
    return MakeOwningAs<CopyCommandEncoder, CopyCommandEncoderVulkan>(mDevice, *this);
}

// Descriptor heaps have no effect in this backend.
void CommandListVulkan::SetDescriptorHeaps(DescriptorHeap*, DescriptorHeap*)
{
}

bool CommandListVulkan::SupportsBlockingSubmission() const
{
    return true;
}

void CommandListVulkan::ExecuteAndWaitAndContinue()
{
    // Blocks until the GPU has finished the submission, then resets and begins the same buffer so
    // recording can continue.
    mCommandQueue.Execute(this)->Wait();
    Begin("vkResetCommandBuffer(mCommandBuffer, 0)", "vkBeginCommandBuffer(mCommandBuffer, &begin)");
}

} // namespace ko::render
