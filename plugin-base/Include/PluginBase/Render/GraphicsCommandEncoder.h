#pragma once

#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>
#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>

namespace ko::render {

class Buffer;
class GraphicsPipelineState;
class RootSignature;
struct IndexBufferView;
struct VertexBufferView;

// Must be ended before it is destroyed: its render pass would stay open.
class GraphicsCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    virtual void SetVertexBuffer(const VertexBufferView& view, uint32_t inputSlot) = 0;
    virtual void SetIndexBuffer(const IndexBufferView& view) = 0;
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual void SetScissorRect(const ScissorRect& rect) = 0;
    // Binds the pipeline and sets its stencil reference; later draws use its primitive topology.
    virtual void SetPipelineState(GraphicsPipelineState* pipelineState) = 0;
    virtual void SetRootSignature(RootSignature* rootSignature) = 0;
    virtual void Draw(uint32_t firstVertex, uint32_t vertexCount) = 0;
    virtual void DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                               uint32_t instanceCount) = 0;
    // Vertex offset 0.
    virtual void DrawIndexed(uint32_t firstIndex, uint32_t indexCount) = 0;
    virtual void DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount, uint32_t firstInstance,
                                      uint32_t instanceCount) = 0;
    // Arguments (vertex count, instance count, first vertex, first instance; u32 each) read at offset.
    virtual void DrawInstancedIndirect(Buffer* argumentBuffer, int32_t offset) = 0;
    // Arguments (index count, instance count, first index, vertex offset (i32), first instance).
    virtual void DrawIndexedInstancedIndirect(Buffer* argumentBuffer, int32_t offset) = 0;
};

} // namespace ko::render
