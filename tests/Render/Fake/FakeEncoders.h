/*
 * Declares fake command encoders that record calls into a FakeCommandList instead of driving a
 * GPU. The classes are layered templates. FakeEncoderBase<Interface> implements the barrier and
 * end operations for whichever encoder interface it is given. FakeBindingEncoderBase adds
 * root-parameter binding on top of it for the graphics and compute encoders, and the copy encoder
 * derives straight from the first layer. Every encoder keeps only a reference to its list, so the
 * list must outlive any encoder made from it. The tests read the recorded commands back as
 * strings, such as "Draw 0 4" or "EndEncoding".
 */
#pragma once

#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RenderTypes.h>

namespace ko::test {

// Only a reference to the list is held in these declarations, so a forward declaration is enough
// here; the method bodies that record into the list need the full type.
class FakeCommandList;

// The barrier operations every encoder records.
template <typename Interface>
class FakeEncoderBase : public Interface {
public:
    // Stores the list by reference without taking ownership; nothing here keeps the list alive.
    explicit FakeEncoderBase(FakeCommandList& list)
        : mList(list)
    {
    }

    // The tests expect a transition barrier to update the resource's mCurrentState to the new
    // state, even when it is recorded through a copy encoder.
    void TextureTransitionBarrier(render::Texture* texture, render::TextureState newState) override;
    // Takes both pipeline stages along with the new state; the tests expect all of them to appear
    // in the logged line after the buffer's name.
    void BufferTransitionBarrier(render::Buffer* buffer, render::BufferState newState,
                                 render::PipelineStage sourceStage, render::PipelineStage destinationStage) override;
    void TextureUnorderedAccessBarrier(render::Texture* texture) override;
    void BufferUnorderedAccessBarrier(render::Buffer* buffer) override;
    // Virtual in the interface, so the graphics encoder can replace it to close its render pass.
    void EndEncoding() override;

protected:
    // A reference member makes the encoders non-assignable; derived classes record through it.
    FakeCommandList& mList;
};

// The root-parameter operations of graphics and compute encoders.
template <typename Interface>
class FakeBindingEncoderBase : public FakeEncoderBase<Interface> {
public:
    using FakeEncoderBase<Interface>::FakeEncoderBase;

    // The tests expect the log line to hold the root index, the first index and the views in the
    // range, as in "SetRootDescriptorTable 1 0 [RenderTargetView:Target]".
    void SetRootDescriptorTable(int32_t rootIndex, render::DescriptorRange* range, int32_t firstIndex) override;
    void SetRootConstantBufferView(int32_t rootIndex, render::Buffer* buffer, int32_t offset) override;
    void SetRootShaderResourceBufferView(int32_t rootIndex, render::Buffer* buffer, int32_t offset) override;
    void SetRootUnorderedAccessBufferView(int32_t rootIndex, render::Buffer* buffer, int32_t offset) override;
    void SetDescriptorHeaps(render::DescriptorHeap* resourceHeap, render::DescriptorHeap* samplerHeap) override;
    // Returns the list this encoder was made from, typed as the interface's command list.
    render::CommandList& GetCommandList() const override;
};

// Begins its render pass when made; ending it moves the attachments to the pass's final states.
class FakeGraphicsCommandEncoder : public FakeBindingEncoderBase<render::GraphicsCommandEncoder> {
public:
    // The description is copied into mDescription, so the caller's description need not outlive
    // the encoder.
    FakeGraphicsCommandEncoder(FakeCommandList& list, const render::GraphicsCommandEncoderDescription& description);

    void SetVertexBuffer(const render::VertexBufferView& view, uint32_t inputSlot) override;
    void SetIndexBuffer(const render::IndexBufferView& view) override;
    void SetViewport(const render::Viewport& viewport) override;
    void SetScissorRect(const render::ScissorRect& rect) override;
    void SetPipelineState(render::GraphicsPipelineState* pipelineState) override;
    void SetRootSignature(render::RootSignature* rootSignature) override;
    void Draw(uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                       uint32_t instanceCount) override;
    void DrawIndexed(uint32_t firstIndex, uint32_t indexCount) override;
    void DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount, uint32_t firstInstance,
                              uint32_t instanceCount) override;
    void DrawInstancedIndirect(render::Buffer* argumentBuffer, int32_t offset) override;
    void DrawIndexedInstancedIndirect(render::Buffer* argumentBuffer, int32_t offset) override;
    // Replaces the base ending; the tests expect "EndRenderPass" to be logged here instead of
    // "EndEncoding".
    void EndEncoding() override;

private:
    // Held so that ending the encoder knows the pass and its attachments. Being const, it also
    // makes the encoder non-assignable.
    const render::GraphicsCommandEncoderDescription mDescription;
};

// Adds only pipeline, signature and dispatch calls to the binding base; the tests expect its log
// to open with "BeginCompute".
class FakeComputeCommandEncoder : public FakeBindingEncoderBase<render::ComputeCommandEncoder> {
public:
    using FakeBindingEncoderBase::FakeBindingEncoderBase;

    void SetPipelineState(render::ComputePipelineState* pipelineState) override;
    void SetRootSignature(render::RootSignature* rootSignature) override;
    // Takes the group counts followed by the thread-group sizes, and the tests expect all six to
    // be logged in that order.
    void Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t threadGroupSizeX,
                  uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;
    void DispatchIndirect(render::Buffer* argumentBuffer, int32_t offset) override;
};

// Records copies. Buffer-to-buffer copies also move the bytes when the GPU finishes the submission,
// since they need no GPU arithmetic; like the back ends, it refuses buffers that are mapped.
class FakeCopyCommandEncoder : public FakeEncoderBase<render::CopyCommandEncoder> {
public:
    using FakeEncoderBase::FakeEncoderBase;

    // Two overloads exist: one with an explicit footprint and position, and one for a whole
    // subresource.
    void CopyToTextureFromBuffer(render::Texture* destination, render::Subresource destinationSubresource,
                                 uint32_t destinationX, uint32_t destinationY, render::Buffer* source,
                                 const render::Footprint& sourceFootprint, int32_t sourceOffset) override;
    void CopyToTextureFromBuffer(render::Texture* destination, render::Subresource destinationSubresource,
                                 render::Buffer* source, int32_t sourceOffset) override;
    void CopyToBufferFromTexture(render::Buffer* destination, const render::Footprint& destinationFootprint,
                                 int32_t destinationOffset, uint32_t destinationX, uint32_t destinationY,
                                 render::Texture* source, render::Subresource sourceSubresource, uint32_t sourceX,
                                 uint32_t sourceY, uint32_t width, uint32_t height) override;
    void CopyToBufferFromTexture(render::Buffer* destination, int32_t destinationOffset, render::Texture* source,
                                 render::Subresource sourceSubresource) override;
    void CopyTexture(render::Texture* destination, render::Subresource destinationSubresource, render::Texture* source,
                     render::Subresource sourceSubresource) override;
    // The tests expect a mapped source to be refused with a message naming the buffer, as in
    // "Buffer \"Source\" is mapped".
    void CopyBuffer(render::Buffer* destination, render::Buffer* source) override;
    // The tests expect a throw when the range leaves a buffer (destination offset 12 + size 8 = 20
    // > 16) or when the size is negative. A valid copy lands in the destination's bytes only once
    // the submission completes.
    void CopyBufferRegion(render::Buffer* destination, int32_t destinationOffset, render::Buffer* source,
                          int32_t sourceOffset, int32_t size) override;
};

} // namespace ko::test
