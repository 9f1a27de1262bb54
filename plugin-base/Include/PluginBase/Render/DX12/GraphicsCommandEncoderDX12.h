#pragma once

#include <PluginBase/Render/DX12/CommandEncoderCommonDX12.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>

namespace ko::render {

// Binds the description's targets and clears those its render pass clears when made; every draw
// takes its topology from the last pipeline set on the encoder.
class GraphicsCommandEncoderDX12 : public GraphicsAndComputeCommandEncoderDX12<GraphicsCommandEncoder, true> {
public:
    // Throws for a missing render pass, one of more than 8 colour attachments and ranges without a
    // descriptor for every attachment.
    GraphicsCommandEncoderDX12(DeviceDX12& device, CommandListDX12& commandList, ID3D12GraphicsCommandList& nativeList,
                               const GraphicsCommandEncoderDescription& description);

    void SetVertexBuffer(const VertexBufferView& view, uint32_t inputSlot) override;
    void SetIndexBuffer(const IndexBufferView& view) override;
    void SetViewport(const Viewport& viewport) override;
    void SetScissorRect(const ScissorRect& rect) override;
    void SetPipelineState(GraphicsPipelineState* pipelineState) override;
    void SetRootSignature(RootSignature* rootSignature) override;
    // Each throws before any pipeline was set.
    void Draw(uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                       uint32_t instanceCount) override;
    void DrawIndexed(uint32_t firstIndex, uint32_t indexCount) override;
    void DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount, uint32_t firstInstance,
                              uint32_t instanceCount) override;
    void DrawInstancedIndirect(Buffer* argumentBuffer, int32_t offset) override;
    void DrawIndexedInstancedIndirect(Buffer* argumentBuffer, int32_t offset) override;

private:
    void Init();
    // Records the pipeline's topology before a draw.
    void SetTopologyForDraw();

    const GraphicsCommandEncoderDescription mDescription;
    bool mHasPipeline = false;
    PrimitiveTopology mTopology = PrimitiveTopology::Undefined;
};

} // namespace ko::render
