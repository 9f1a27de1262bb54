#pragma once

#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <string>

namespace ko::render {

class DeviceVulkan;

// A VkRenderPass of one subpass over the description's colour attachments and optional depth
// attachment. Attachments and the pipelines made for the pass share its sample count. The pass waits
// for earlier attachment writes, and its own writes and final layouts are visible to the stages of
// the attachments' final states: no barrier is needed after it. A description
// with more than 8 colour attachments, a negative count, a used colour attachment without a format or
// an attachment whose final state has no Vulkan layout is refused before any Vulkan call.
class RenderPassVulkan : public RenderPass {
public:
    RenderPassVulkan(DeviceVulkan& device, std::string name, const RenderPassDescription& description);

    VkRenderPass GetNativeRenderPass() const { return mRenderPass.Get(); }
    // Vulkan's compatibility: the same attachment formats and sample count, so that pipelines made
    // for one render pass can draw in the other.
    bool IsCompatibleWith(const RenderPassVulkan& other) const;

private:
    void CheckDescription() const;
    void CheckFinalState(TextureState state, const char* kind) const;
    void Init();

    DeviceVulkan& mDevice;
    UniqueDeviceChild<VkRenderPass> mRenderPass;
};

} // namespace ko::render
