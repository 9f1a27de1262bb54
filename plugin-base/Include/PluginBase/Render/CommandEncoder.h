#pragma once

#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>

namespace ko::render {

class Buffer;
class CommandList;
class ComputePipelineState;
class DescriptorHeap;
class DescriptorRange;
class GraphicsPipelineState;
class RootSignature;
class Texture;
struct IndexBufferView;
struct VertexBufferView;

// Records into the command list it came from, between its creation and EndEncoding.
class CommandEncoder {
public:
    CommandEncoder() = default;
    virtual ~CommandEncoder() = default;
    CommandEncoder(const CommandEncoder&) = delete;
    CommandEncoder& operator=(const CommandEncoder&) = delete;

    // Records a transition from the texture's current state and stores the new state in it.
    // Callers transition only on a change.
    virtual void TextureTransitionBarrier(Texture* texture, TextureState newState) = 0;
    // Records a transition of the buffer for the accesses of the source stage before and the
    // destination stage after (stages are used by Vulkan only) and stores the new state in it.
    virtual void BufferTransitionBarrier(Buffer* buffer, BufferState newState, PipelineStage sourceStage,
                                         PipelineStage destinationStage) = 0;
    // Orders earlier unordered-access writes before later accesses without a state change.
    virtual void TextureUnorderedAccessBarrier(Texture* texture) = 0;
    virtual void BufferUnorderedAccessBarrier(Buffer* buffer) = 0;
    // A graphics encoder ends its render pass here, and its attachments take the pass's final states.
    virtual void EndEncoding() = 0;
};

// Root parameter indices are those of the bound root signature.
class GraphicsAndComputeCommandEncoderBase : public CommandEncoder {
public:
    virtual void SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex) = 0;
    virtual void SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) = 0;
    virtual void SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) = 0;
    virtual void SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) = 0;
    // Forwards to the list's SetDescriptorHeaps.
    virtual void SetDescriptorHeaps(DescriptorHeap* resourceHeap, DescriptorHeap* samplerHeap) = 0;
    // The list the encoder records into; what a binding leaves for the GPU to finish is attached to it.
    virtual CommandList& GetCommandList() const = 0;
};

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

class ComputeCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    virtual void SetPipelineState(ComputePipelineState* pipelineState) = 0;
    virtual void SetRootSignature(RootSignature* rootSignature) = 0;
    // Dispatches the group counts; the thread-group size is informative only.
    virtual void Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) = 0;
    // Group counts x, y, z (u32 each) read from the buffer at offset.
    virtual void DispatchIndirect(Buffer* argumentBuffer, int32_t offset) = 0;
};

// The resources must already be in copy states (CopyDest, CopySource); copies change no state.
// A buffer side of a texture copy is described by a footprint's first four fields and a byte offset.
class CopyCommandEncoder : public CommandEncoder {
public:
    // The footprint's whole extent from the buffer to position (x, y) of the subresource.
    virtual void CopyToTextureFromBuffer(Texture* destination, Subresource destinationSubresource,
                                         uint32_t destinationX, uint32_t destinationY, Buffer* source,
                                         const Footprint& sourceFootprint, int32_t sourceOffset) = 0;
    // The whole subresource, the buffer laid out as the texture's GetFootprint reports.
    virtual void CopyToTextureFromBuffer(Texture* destination, Subresource destinationSubresource, Buffer* source,
                                         int32_t sourceOffset) = 0;
    // The source rectangle into the buffer region described by the footprint, at (x, y) inside it.
    virtual void CopyToBufferFromTexture(Buffer* destination, const Footprint& destinationFootprint,
                                         int32_t destinationOffset, uint32_t destinationX, uint32_t destinationY,
                                         Texture* source, Subresource sourceSubresource, uint32_t sourceX,
                                         uint32_t sourceY, uint32_t width, uint32_t height) = 0;
    // The whole subresource, laid out as GetFootprint reports.
    virtual void CopyToBufferFromTexture(Buffer* destination, int32_t destinationOffset, Texture* source,
                                         Subresource sourceSubresource) = 0;
    // One subresource into another of equal size and compatible format.
    virtual void CopyTexture(Texture* destination, Subresource destinationSubresource, Texture* source,
                             Subresource sourceSubresource) = 0;
    virtual void CopyBuffer(Buffer* destination, Buffer* source) = 0;
    virtual void CopyBufferRegion(Buffer* destination, int32_t destinationOffset, Buffer* source, int32_t sourceOffset,
                                  int32_t size) = 0;
};

} // namespace ko::render
