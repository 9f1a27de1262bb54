/*
 * Records graphics commands for one render pass into a native command list. The constructor binds
 * the pass's colour and depth targets and clears those whose load action is Clear. Callers then
 * set pipeline, root signature, buffers, viewport and scissor, and issue draws. Every draw first
 * checks that a pipeline was set and applies its primitive topology, because the native pipeline
 * state holds only the topology type. Indirect draws use the device's shared command signatures
 * and read one command from the argument buffer.
 */
#include <PluginBase/Render/DX12/GraphicsCommandEncoderDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/RenderPass.h>

#include "Render/DX12/IndirectArgumentsDX12.h"

#include <array>

namespace ko::render {
namespace {

const RenderPassDescription& GetRenderPassDescription(const GraphicsCommandEncoderDescription& description)
{
    if (!description.mRenderPass) {
        KO_FAIL("A graphics encoder needs a render pass");
    }
    const RenderPassDescription& pass = description.mRenderPass->mDescription;
    // The count must lie in 0 to kMaxColorAttachments, since it indexes colorAttachments and sizes
    // the bound targets.
    if (pass.colorAttachmentsCount < 0 || pass.colorAttachmentsCount > kMaxColorAttachments) {
        KO_FAIL("A render pass has at most {} colour attachments, not {}", kMaxColorAttachments,
                pass.colorAttachmentsCount);
    }
    return pass;
}

std::array<FLOAT, 4> ToFloats(const ClearColor& color)
{
    // The native clear call takes four FLOAT components in the order stored in ClearColor.
    return {static_cast<FLOAT>(color[0]), static_cast<FLOAT>(color[1]), static_cast<FLOAT>(color[2]),
            static_cast<FLOAT>(color[3])};
}

D3D12_CLEAR_FLAGS GetDepthStencilClearFlags(const RenderPassDescription& pass)
{
    UINT flags = 0;
    if (pass.depthAttachment.loadAction == LoadAction::Clear) {
        flags |= D3D12_CLEAR_FLAG_DEPTH;
    }
    // Depth is cleared on its load action alone, but stencil also needs a known format: depth
    // Clear with an Unknown stencil format and Clear yields only the depth flag.
    if (pass.stencilAttachment.format != Format::Unknown && pass.stencilAttachment.loadAction == LoadAction::Clear) {
        flags |= D3D12_CLEAR_FLAG_STENCIL;
    }
    return static_cast<D3D12_CLEAR_FLAGS>(flags);
}

} // namespace

GraphicsCommandEncoderDX12::GraphicsCommandEncoderDX12(DeviceDX12& device, CommandListDX12& commandList,
                                                       ID3D12GraphicsCommandList& nativeList,
                                                       const GraphicsCommandEncoderDescription& description)
    : GraphicsAndComputeCommandEncoderDX12(device, commandList, nativeList)
    , mDescription(description)
{
    // Runs at construction so targets are bound and cleared before any command is recorded.
    Init();
}

void GraphicsCommandEncoderDX12::Init()
{
    const RenderPassDescription& pass = GetRenderPassDescription(mDescription);
    const auto* colorAttachments = KO_CHECKED_CAST_NAMED(DescriptorRangeDX12, DescriptorRange,
                                                         "*mDescription.mColorAttachments",
                                                         mDescription.mColorAttachments);
    const int32_t colorCount = pass.colorAttachmentsCount;
    // Taking the last handle checks that the range holds a descriptor for every attachment.
    const D3D12_CPU_DESCRIPTOR_HANDLE* firstTarget = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE firstHandle{};
    if (colorCount > 0) {
        colorAttachments->GetCPUHandle(colorCount - 1);
        firstHandle = colorAttachments->GetCPUHandle(0);
        // With zero attachments this stays null, so no colour targets are bound.
        firstTarget = &firstHandle;
    }
    const D3D12_CPU_DESCRIPTOR_HANDLE* depthTarget = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle{};
    if (mDescription.mDepthAttachment) {
        // The depth target is always the first descriptor of its range.
        depthHandle = KO_CHECKED_CAST_NAMED(DescriptorRangeDX12, DescriptorRange, "*mDescription.mDepthAttachment",
                                            mDescription.mDepthAttachment)
                          ->GetCPUHandle(0);
        depthTarget = &depthHandle;
    }
    // TRUE tells D3D12 the colour handles are consecutive from firstHandle, which is why all
    // attachments must sit in one contiguous range.
    NativeList().OMSetRenderTargets(static_cast<UINT>(colorCount), firstTarget, TRUE, depthTarget);

    for (int32_t i = 0; i < colorCount; ++i) {
        const RenderPassAttachment& attachment = pass.colorAttachments[static_cast<std::size_t>(i)];
        if (attachment.loadAction == LoadAction::Clear) {
            const std::array<FLOAT, 4> color = ToFloats(attachment.clearColor);
            // Each clear covers the whole view, since no rectangles are passed.
            NativeList().ClearRenderTargetView(colorAttachments->GetCPUHandle(i), color.data(), 0, nullptr);
        }
    }
    const D3D12_CLEAR_FLAGS clearFlags = GetDepthStencilClearFlags(pass);
    // The clear is skipped when no depth range is bound, even if the pass asks for one.
    if (depthTarget && clearFlags != 0) {
        NativeList().ClearDepthStencilView(depthHandle, clearFlags, static_cast<FLOAT>(pass.depthAttachment.clearDepth),
                                           pass.stencilAttachment.clearStencil, 0, nullptr);
    }
}

void GraphicsCommandEncoderDX12::SetVertexBuffer(const VertexBufferView& view, uint32_t inputSlot)
{
    const D3D12_VERTEX_BUFFER_VIEW native =
        KO_CHECKED_CAST_NAMED(BufferDX12, Buffer, "view.mBuffer", view.mBuffer)->GetNativeVertexBufferView(view);
    NativeList().IASetVertexBuffers(inputSlot, 1, &native);
}

void GraphicsCommandEncoderDX12::SetIndexBuffer(const IndexBufferView& view)
{
    const D3D12_INDEX_BUFFER_VIEW native =
        KO_CHECKED_CAST_NAMED(BufferDX12, Buffer, "view.mBuffer", view.mBuffer)->GetNativeIndexBufferView(view);
    NativeList().IASetIndexBuffer(&native);
}

void GraphicsCommandEncoderDX12::SetViewport(const Viewport& viewport)
{
    const D3D12_VIEWPORT native{viewport.x,     viewport.y,        viewport.width,
                                viewport.height, viewport.minDepth, viewport.maxDepth};
    NativeList().RSSetViewports(1, &native);
}

void GraphicsCommandEncoderDX12::SetScissorRect(const ScissorRect& rect)
{
    const D3D12_RECT native{rect.left, rect.top, rect.right, rect.bottom};
    NativeList().RSSetScissorRects(1, &native);
}

void GraphicsCommandEncoderDX12::SetPipelineState(GraphicsPipelineState* pipelineState)
{
    const auto* pipeline = KO_CHECKED_CAST(GraphicsPipelineStateDX12, GraphicsPipelineState, pipelineState);
    NativeList().SetPipelineState(pipeline->GetNativePipelineState());
    // The topology is kept for draw time, as IASetPrimitiveTopology is separate from the native
    // pipeline state.
    mTopology = pipeline->GetPrimitiveTopology();
    mHasPipeline = true;
    // The stencil reference comes from the pipeline and is set together with it.
    NativeList().OMSetStencilRef(pipeline->GetStencilReference());
}

void GraphicsCommandEncoderDX12::SetRootSignature(RootSignature* rootSignature)
{
    auto* signature = KO_CHECKED_CAST(RootSignatureDX12, RootSignature, rootSignature);
    NativeList().SetGraphicsRootSignature(signature->CompileAndGet());
}

// Fails until SetPipelineState has been called. The topology is then re-applied before every draw.
void GraphicsCommandEncoderDX12::SetTopologyForDraw()
{
    if (!mHasPipeline) {
        KO_FAIL("A draw needs a pipeline state set on its encoder first");
    }
    NativeList().IASetPrimitiveTopology(GetPrimitiveTopologyDX12(mTopology));
}

void GraphicsCommandEncoderDX12::Draw(uint32_t firstVertex, uint32_t vertexCount)
{
    SetTopologyForDraw();
    // The native call takes the count before the start, the reverse of this method's parameters;
    // one instance from instance 0.
    NativeList().DrawInstanced(vertexCount, 1, firstVertex, 0);
}

void GraphicsCommandEncoderDX12::DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                                               uint32_t instanceCount)
{
    SetTopologyForDraw();
    NativeList().DrawInstanced(vertexCount, instanceCount, firstVertex, firstInstance);
}

void GraphicsCommandEncoderDX12::DrawIndexed(uint32_t firstIndex, uint32_t indexCount)
{
    SetTopologyForDraw();
    // Base vertex is always 0.
    NativeList().DrawIndexedInstanced(indexCount, 1, firstIndex, 0, 0);
}

void GraphicsCommandEncoderDX12::DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount,
                                                      uint32_t firstInstance, uint32_t instanceCount)
{
    SetTopologyForDraw();
    NativeList().DrawIndexedInstanced(indexCount, instanceCount, firstIndex, 0, firstInstance);
}

void GraphicsCommandEncoderDX12::DrawInstancedIndirect(Buffer* argumentBuffer, int32_t offset)
{
    SetTopologyForDraw();
    // offset is in bytes into argumentBuffer, and exactly one command is read from there.
    ExecuteIndirectDX12(NativeList(), mCommon.GetDevice().GetDrawCommandSignature(), argumentBuffer, offset,
                        sizeof(D3D12_DRAW_ARGUMENTS));
}

void GraphicsCommandEncoderDX12::DrawIndexedInstancedIndirect(Buffer* argumentBuffer, int32_t offset)
{
    SetTopologyForDraw();
    ExecuteIndirectDX12(NativeList(), mCommon.GetDevice().GetDrawIndexedCommandSignature(), argumentBuffer, offset,
                        sizeof(D3D12_DRAW_INDEXED_ARGUMENTS));
}

} // namespace ko::render
