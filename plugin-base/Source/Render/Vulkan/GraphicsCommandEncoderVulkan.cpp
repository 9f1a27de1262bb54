/*
 * Records one Vulkan render pass for a single encoder. The constructor checks the description's
 * color, depth and stencil views against the render pass, builds a framebuffer from their image
 * views and begins the pass, so the encoder is recording as soon as it exists. Between
 * construction and EndEncoding, SetPipelineState must come before any draw so that `mCommon` holds
 * a pipeline and descriptor set; each draw binds the pending set first. EndEncoding runs once: it
 * ends the pass, stores each attachment's final state on its texture and defers framebuffer
 * destruction until the command list finishes. `mAttachments`, `mFramebuffer`, `mEnded` and
 * `mCommon` carry the state between these calls.
 */
#include <PluginBase/Render/Vulkan/GraphicsCommandEncoderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include <functional>
#include <utility>

namespace ko::render {
namespace {

constexpr uint32_t kDrawArgumentsSize = 16; // vertex count, instance count, first vertex, first instance
constexpr uint32_t kDrawIndexedArgumentsSize =
    20; // index count, instance count, first index, vertex offset, first instance
// Stride passed to vkCmdDrawIndexedIndirect; with a draw count of 1 only the first 20 bytes at the
// offset are read, and those are what CheckIndirectArguments bounds.
constexpr uint32_t kDrawIndexedArgumentsStride = 32;

// The indirect buffer, once the arguments at the offset are known to lie inside it.
const BufferVulkan& CheckIndirectArguments(Buffer* indirectBuffer, int32_t offset, uint32_t size)
{
    const BufferVulkan& buffer = *KO_CHECKED_CAST(BufferVulkan, Buffer, indirectBuffer);
    // The sum is widened to 64 bits so that an offset near INT32_MAX plus the size cannot wrap;
    // Vulkan also needs the offset to be a multiple of 4. Example: offset 16 and size 20 in a
    // 32-byte buffer gives 36 > 32 and fails, while offset 12 gives 32 and passes.
    if (offset < 0 || offset % 4 != 0 || static_cast<uint64_t>(offset) + size > buffer.mSize) {
        KO_FAIL("Draw arguments of {} bytes at offset {} do not fit buffer \"{}\" of {} bytes", size, offset,
                buffer.GetName(), buffer.mSize);
    }
    return buffer;
}

} // namespace

GraphicsCommandEncoderVulkan::GraphicsCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList,
                                                           const GraphicsCommandEncoderDescription& description)
    : BindingCommandEncoderVulkan<GraphicsCommandEncoder>(device, commandList)
    , mDescription(description)
    , mRenderPass(*KO_CHECKED_CAST(RenderPassVulkan, RenderPass, mDescription.mRenderPass))
{
    // Init begins the render pass, so construction fails with KO_FAIL before recording anything if
    // the area or attachments are invalid.
    Init();
}

// Returns the textures behind the description's views: one color per render pass color attachment,
// plus depth and stencil when the encoder has them. Color and depth are checked against the pass
// formats; stencil is only cast, because it is kept just so EndEncoding can set its final state.
GraphicsCommandEncoderVulkan::Attachments
GraphicsCommandEncoderVulkan::GetAttachments(const DescriptorRangeGeneral& colors) const
{
    const RenderPassDescription& pass = mRenderPass.mDescription;
    Attachments attachments;
    // The count comes from the render pass, not from the range, so view i of the range becomes
    // color attachment i.
    for (int32_t i = 0; i < pass.colorAttachmentsCount; ++i) {
        Texture* rt = colors.GetRenderTargetView(i);
        CheckAttachment(*KO_CHECKED_CAST(TextureVulkan, Texture, rt),
                        pass.colorAttachments[static_cast<std::size_t>(i)].format);
        attachments.colors.push_back(rt);
    }
    // Depth must be present on both sides or on neither. Example: an encoder with a depth view and
    // a pass whose depth format is Unknown fails, and so does the reverse.
    if ((mDescription.mDepthAttachment != nullptr) != (pass.depthAttachment.format != Format::Unknown)) {
        KO_FAIL("The depth attachment of the encoder does not match render pass \"{}\"", mRenderPass.GetName());
    }
    if (mDescription.mDepthAttachment) {
        Texture* depthTexure = KO_CHECKED_CAST_NAMED(DescriptorRangeGeneral, DescriptorRange,
                                                     "*mDescription.mDepthAttachment", mDescription.mDepthAttachment)
                                   ->GetDepthStencilView(0);
        CheckAttachment(*KO_CHECKED_CAST(TextureVulkan, Texture, depthTexure), pass.depthAttachment.format);
        attachments.depth = depthTexure;
    }
    if (mDescription.mStencilAttachment) {
        Texture* stencilTexture =
            KO_CHECKED_CAST_NAMED(DescriptorRangeGeneral, DescriptorRange, "*mDescription.mStencilAttachment",
                                  mDescription.mStencilAttachment)
                ->GetDepthStencilView(0);
        attachments.stencil = KO_CHECKED_CAST(TextureVulkan, Texture, stencilTexture);
    }
    return attachments;
}

// An attachment may be larger than the encoder area but not smaller. Example: a 1920x1080 texture
// fits a 1280x720 encoder, but a 640x480 one fails. The negative-size tests run before the
// unsigned casts, so a negative width fails instead of wrapping to a large value. Format must
// match exactly, with one mip level, no 3D texture and the pass's sample count.
void GraphicsCommandEncoderVulkan::CheckAttachment(const Texture& texture, Format format) const
{
    const TextureDescription& d = texture.mDescription;
    const bool fits = d.width >= 0 && d.height >= 0 && static_cast<uint32_t>(d.width) >= mDescription.width &&
        static_cast<uint32_t>(d.height) >= mDescription.height;
    if (!fits || d.format != format || d.mipLevels != 1 || d.dimension == TextureDimension::Texture3D ||
        GetSampleCountVulkan(d.sampleCount) != GetSampleCountVulkan(mRenderPass.mDescription.sampleCount)) {
        KO_FAIL("Texture \"{}\" ({}x{}, format {}, {} mip levels, {} samples) cannot be an attachment of {}x{} "
                "and format {} in render pass \"{}\"",
                texture.GetName(), d.width, d.height, static_cast<int32_t>(d.format), d.mipLevels, d.sampleCount,
                mDescription.width, mDescription.height, static_cast<int32_t>(format), mRenderPass.GetName());
    }
}

// Clear values are indexed like the framebuffer views built in Init: colors first, then depth
// last. Entries for colors whose load action is not Clear stay zero-initialized.
std::vector<VkClearValue> GraphicsCommandEncoderVulkan::MakeClearValues() const
{
    const RenderPassDescription& pass = mRenderPass.mDescription;
    std::vector<VkClearValue> values(mAttachments.colors.size() + (mAttachments.depth ? 1 : 0));
    for (std::size_t i = 0; i < mAttachments.colors.size(); ++i) {
        const RenderPassAttachment& color = pass.colorAttachments[i];
        if (color.loadAction == LoadAction::Clear) {
            values[i] = GetClearValueVulkan(color.format, color.clearColor);
        }
    }
    if (mAttachments.depth) {
        values.back().depthStencil.depth = static_cast<float>(pass.depthAttachment.clearDepth);
        // The depth view's single clear value also carries the stencil clear, taken from the
        // pass's stencil attachment.
        values.back().depthStencil.stencil = pass.stencilAttachment.clearStencil;
    }
    return values;
}

void GraphicsCommandEncoderVulkan::Init()
{
    // Checked before any Vulkan object exists, so a zero-sized area creates nothing.
    if (mDescription.width == 0 || mDescription.height == 0) {
        KO_FAIL("Render pass \"{}\" cannot draw into an empty area of {}x{}", mRenderPass.GetName(), mDescription.width,
                mDescription.height);
    }
    const DescriptorRangeGeneral& colors = *KO_CHECKED_CAST_NAMED(
        DescriptorRangeGeneral, DescriptorRange, "*mDescription.mColorAttachments", mDescription.mColorAttachments);
    mAttachments = GetAttachments(colors);
    std::vector<VkImageView> views;
    // GetAttachments already passed every texture through KO_CHECKED_CAST, so a plain static_cast
    // is enough here. This order (colors, then depth) must match the render pass attachment order
    // and MakeClearValues.
    for (Texture* texture : mAttachments.colors) {
        views.push_back(static_cast<TextureVulkan*>(texture)->GetImageView());
    }
    if (mAttachments.depth) {
        views.push_back(static_cast<TextureVulkan*>(mAttachments.depth)->GetImageView());
    }

    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = mRenderPass.GetNativeRenderPass();
    framebufferInfo.attachmentCount = static_cast<uint32_t>(views.size());
    framebufferInfo.pAttachments = views.empty() ? nullptr : views.data();
    framebufferInfo.width = mDescription.width;
    framebufferInfo.height = mDescription.height;
    framebufferInfo.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateFramebuffer(mDevice.GetNativeDevice(), &framebufferInfo, nullptr, &framebuffer),
                    "vkCreateFramebuffer( mDevice.GetNativeDevice(), &framebufferInfo, nullptr, &mFramebuffer)");
    // `mFramebuffer` keeps the handle until EndEncoding hands its destruction to the command list
    // and releases it.
    mFramebuffer = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), framebuffer);

    const std::vector<VkClearValue> clearValues = MakeClearValues();
    VkRenderPassBeginInfo beginInfo{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    beginInfo.renderPass = mRenderPass.GetNativeRenderPass();
    beginInfo.framebuffer = framebuffer;
    // The render area offset stays at zero from value-initialization, so drawing covers the area
    // from the origin.
    beginInfo.renderArea.extent = {mDescription.width, mDescription.height};
    beginInfo.clearValueCount = static_cast<uint32_t>(clearValues.size());
    beginInfo.pClearValues = clearValues.empty() ? nullptr : clearValues.data();
    // Inline contents: the draws are recorded straight into this command buffer, not into
    // secondary buffers.
    vkCmdBeginRenderPass(mCommon.GetCommandBuffer(), &beginInfo, VK_SUBPASS_CONTENTS_INLINE);
}

void GraphicsCommandEncoderVulkan::EndEncoding()
{
    // A second EndEncoding fails rather than ending the pass twice.
    if (mEnded) {
        KO_FAIL("The render pass \"{}\" of this encoder has already ended", mRenderPass.GetName());
    }
    vkCmdEndRenderPass(mCommon.GetCommandBuffer());
    mEnded = true;
    const RenderPassDescription& pass = mRenderPass.mDescription;
    for (std::size_t i = 0; i < mAttachments.colors.size(); ++i) {
        // Textures take the pass's final states, so later barriers start from the layout the
        // render pass left them in.
        mAttachments.colors[i]->mCurrentState = pass.colorAttachments[i].finalState;
    }
    if (mAttachments.depth) {
        mAttachments.depth->mCurrentState = pass.depthAttachment.finalState;
    }
    if (mAttachments.stencil) {
        mAttachments.stencil->mCurrentState = pass.stencilAttachment.finalState;
    }
    mCommon.RetireDescriptorSet();
    // Handles are captured by value because the framebuffer may still be in use on the GPU until
    // the command list finishes; Release then stops `mFramebuffer` from destroying it as well.
    std::function<void()> destroy = [device = mDevice.GetNativeDevice(), framebuffer = mFramebuffer.Get()] {
        vkDestroyFramebuffer(device, framebuffer, nullptr);
    };
    mCommandList.AddFinishedFunction(std::move(destroy));
    mFramebuffer.Release();
}

// The slot argument is ignored: the buffer always goes to binding 0, the only binding that
// VertexInputVulkan declares.
void GraphicsCommandEncoderVulkan::SetVertexBuffer(const VertexBufferView& view, uint32_t)
{
    const VkBuffer buffer = KO_CHECKED_CAST(BufferVulkan, Buffer, view.mBuffer)->GetNativeBuffer();
    const auto offset = static_cast<VkDeviceSize>(static_cast<int64_t>(view.mOffset));
    vkCmdBindVertexBuffers(mCommon.GetCommandBuffer(), 0, 1, &buffer, &offset);
}

void GraphicsCommandEncoderVulkan::SetIndexBuffer(const IndexBufferView& view)
{
    const VkBuffer buffer = KO_CHECKED_CAST(BufferVulkan, Buffer, view.mBuffer)->GetNativeBuffer();
    // Any format other than Uint16 is bound as 32-bit indices.
    const VkIndexType type = view.mIndexFormat == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    vkCmdBindIndexBuffer(mCommon.GetCommandBuffer(), buffer,
                         static_cast<VkDeviceSize>(static_cast<int64_t>(view.mOffset)), type);
}

// Viewport and scissor are dynamic states in every graphics pipeline built here, so both must be
// set before drawing.
void GraphicsCommandEncoderVulkan::SetViewport(const Viewport& viewport)
{
    const VkViewport native{viewport.x,      viewport.y,        viewport.width,
                            viewport.height, viewport.minDepth, viewport.maxDepth};
    vkCmdSetViewport(mCommon.GetCommandBuffer(), 0, 1, &native);
}

void GraphicsCommandEncoderVulkan::SetScissorRect(const ScissorRect& rect)
{
    // Converts edges to an origin and extent. Example: left 10 and right 110 give a width of 100.
    const VkRect2D native{
        {rect.left, rect.top},
        {static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top)}};
    vkCmdSetScissor(mCommon.GetCommandBuffer(), 0, 1, &native);
}

// Fails if the pipeline was built for an incompatible render pass. Each call allocates a new
// descriptor set from the pipeline's layout; that set is null when the root signature has no
// bindings.
void GraphicsCommandEncoderVulkan::SetPipelineState(GraphicsPipelineState* pipelineState)
{
    GraphicsPipelineStateVulkan& pipeline =
        *KO_CHECKED_CAST(GraphicsPipelineStateVulkan, GraphicsPipelineState, pipelineState);
    if (!pipeline.GetRenderPass().IsCompatibleWith(mRenderPass)) {
        KO_FAIL("Pipeline state \"{}\" was made for a render pass incompatible with \"{}\"", pipeline.GetName(),
                mRenderPass.GetName());
    }
    mCommon.SetPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.GetPipeline(), pipeline.GetLayout(),
                        pipeline.AllocateDescriptorSet(mCommandList));
}

void GraphicsCommandEncoderVulkan::Draw(uint32_t firstVertex, uint32_t vertexCount)
{
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_GRAPHICS);
    // A plain draw is one instance starting at instance 0.
    vkCmdDraw(mCommon.GetCommandBuffer(), vertexCount, 1, firstVertex, 0);
}

void GraphicsCommandEncoderVulkan::DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                                                 uint32_t instanceCount)
{
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_GRAPHICS);
    vkCmdDraw(mCommon.GetCommandBuffer(), vertexCount, instanceCount, firstVertex, firstInstance);
}

void GraphicsCommandEncoderVulkan::DrawIndexed(uint32_t firstIndex, uint32_t indexCount)
{
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_GRAPHICS);
    // Vertex offset 0: indices address the bound vertex buffer directly.
    vkCmdDrawIndexed(mCommon.GetCommandBuffer(), indexCount, 1, firstIndex, 0, 0);
}

void GraphicsCommandEncoderVulkan::DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount,
                                                        uint32_t firstInstance, uint32_t instanceCount)
{
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_GRAPHICS);
    vkCmdDrawIndexed(mCommon.GetCommandBuffer(), indexCount, instanceCount, firstIndex, 0, firstInstance);
}

void GraphicsCommandEncoderVulkan::DrawInstancedIndirect(Buffer* indirectBuffer, int32_t offset)
{
    // The check runs before anything is bound, so arguments that do not fit record nothing.
    const BufferVulkan& buffer = CheckIndirectArguments(indirectBuffer, offset, kDrawArgumentsSize);
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_GRAPHICS);
    vkCmdDrawIndirect(mCommon.GetCommandBuffer(), buffer.GetNativeBuffer(), static_cast<VkDeviceSize>(offset), 1,
                      kDrawArgumentsSize);
    // Unlike the direct draws, the indirect draws retire the descriptor set after recording.
    mCommon.RetireDescriptorSet();
}

void GraphicsCommandEncoderVulkan::DrawIndexedInstancedIndirect(Buffer* indirectBuffer, int32_t offset)
{
    const BufferVulkan& buffer = CheckIndirectArguments(indirectBuffer, offset, kDrawIndexedArgumentsSize);
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_GRAPHICS);
    vkCmdDrawIndexedIndirect(mCommon.GetCommandBuffer(), buffer.GetNativeBuffer(), static_cast<VkDeviceSize>(offset), 1,
                             kDrawIndexedArgumentsStride);
    mCommon.RetireDescriptorSet();
}

} // namespace ko::render
