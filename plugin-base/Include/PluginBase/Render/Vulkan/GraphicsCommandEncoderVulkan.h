#pragma once

#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <vector>

namespace ko::render {

class DescriptorRangeGeneral;
class RenderPassVulkan;

// Records one render pass: made with a framebuffer over the description's attachments and the
// render pass begun, ended by EndEncoding. Direct draws share the pending descriptor set until the
// end; indirect draws retire it. Attachments smaller than the framebuffer or of another format than
// the render pass's are refused before any Vulkan call.
class GraphicsCommandEncoderVulkan : public BindingCommandEncoderVulkan<GraphicsCommandEncoder> {
public:
    GraphicsCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList,
                                 const GraphicsCommandEncoderDescription& description);

    // Ends the render pass; the attachments take the render pass's final states and the framebuffer
    // lives until the command list is destroyed.
    void EndEncoding() override;

    void SetVertexBuffer(const VertexBufferView& view, uint32_t inputSlot) override;
    void SetIndexBuffer(const IndexBufferView& view) override;
    void SetViewport(const Viewport& viewport) override;
    void SetScissorRect(const ScissorRect& rect) override;
    void SetPipelineState(GraphicsPipelineState* pipelineState) override;
    void Draw(uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                       uint32_t instanceCount) override;
    void DrawIndexed(uint32_t firstIndex, uint32_t indexCount) override;
    void DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount, uint32_t firstInstance,
                              uint32_t instanceCount) override;
    void DrawInstancedIndirect(Buffer* indirectBuffer, int32_t offset) override;
    void DrawIndexedInstancedIndirect(Buffer* indirectBuffer, int32_t offset) override;

private:
    // The attachment textures, in framebuffer order: the colour attachments, then the depth attachment.
    struct Attachments {
        std::vector<Texture*> colors;
        Texture* depth = nullptr;
        Texture* stencil = nullptr;
    };

    void Init();
    Attachments GetAttachments(const DescriptorRangeGeneral& colors) const;
    void CheckAttachment(const Texture& texture, Format format) const;
    std::vector<VkClearValue> MakeClearValues() const;

    const GraphicsCommandEncoderDescription mDescription;
    RenderPassVulkan& mRenderPass;
    Attachments mAttachments;
    UniqueDeviceChild<VkFramebuffer> mFramebuffer;
    bool mEnded = false;
};

} // namespace ko::render
