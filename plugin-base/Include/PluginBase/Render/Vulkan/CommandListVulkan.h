#pragma once

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Vulkan/MarkerTimerVulkan.h>

#include <volk.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ko::render {

class CommandQueueVulkan;
class DeviceVulkan;

// One primary command buffer borrowed from its queue for the list's life, recording from
// construction until Execute. Its finished functions and callbacks run when it is destroyed, after
// the GPU has finished its last submission. Encoders can be made only while it records.
class CommandListVulkan : public CommandList {
public:
    CommandListVulkan(DeviceVulkan& device, CommandQueueVulkan& commandQueue, std::string name);
    // Waits for the GPU to finish the list's last submission, gives the buffer back to the queue as
    // it is, then runs the finished functions and callbacks.
    ~CommandListVulkan() override;

    OwningPtr<GraphicsCommandEncoder>
    CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription& description) override;
    OwningPtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override;
    OwningPtr<CopyCommandEncoder> CreateCopyCommandEncoder() override;
    // Descriptors go into descriptor sets: nothing to bind.
    void SetDescriptorHeaps(DescriptorHeap* resourceHeap, DescriptorHeap* samplerHeap) override;
    bool SupportsBlockingSubmission() const override;
    // Keeps every finished function and callback pending until the list is destroyed.
    void ExecuteAndWaitAndContinue() override;
    // Timed when the device times debug markers; the device gets the times when the list is destroyed.
    void PushDebugMarker(const std::string& name) override;
    void PopDebugMarker() override;

    // Throws "Command list \"{}\" is not recording" once it has been executed.
    VkCommandBuffer GetRecordingCommandBuffer() const;
    void OnRecordingEnded() { mRecording = false; }
    // The value of the queue's timeline semaphore that the list's last successful submission signals.
    void OnSubmitted(uint64_t value);
    VkCommandBuffer GetCommandBuffer() const { return mCommandBuffer; }
    bool IsRecording() const { return mRecording; }

private:
    void Init();
    void Begin(const char* resetCallText, const char* beginCallText);
    void HandMarkerTimingsToDevice() noexcept;

    DeviceVulkan& mDevice;
    CommandQueueVulkan& mCommandQueue;
    VkCommandBuffer mCommandBuffer = VK_NULL_HANDLE;
    bool mRecording = false;
    uint64_t mLastSubmittedValue = 0;
    std::unique_ptr<MarkerTimerVulkan> mMarkerTimer;
};

} // namespace ko::render
