/*
 * Implements the test encoders. Each encoder call appends one text line to its FakeCommandList,
 * naming objects, printing enumerations as integers and expanding software descriptor ranges
 * record by record. Barrier and binding calls are shared through two class templates that the
 * concrete encoders derive from. Barriers and the end of a render pass change resource states at
 * once. Buffer copies only queue GPU work on the list, and that work moves the bytes when the
 * queue completes the submission. Every copy that touches a buffer first requires that buffer to
 * be unmapped, checked when the copy is recorded.
 */
#include "Render/Fake/FakeEncoders.h"

#include "Render/Fake/FakeCommands.h"
#include "Render/Fake/FakeResources.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Texture.h>

#include <cstring>
#include <string>

namespace ko::test {
namespace {

using namespace render;

// A null object prints as "null", so a cleared binding still gives a readable line.
std::string NameOf(const ObjectWithName* object)
{
    return object ? object->GetName() : "null";
}

// Enumerations print by underlying value, so a state whose value is 3 appears as "3".
template <typename Enum>
int64_t Number(Enum value)
{
    return static_cast<int64_t>(value);
}

// Formats one record of a software range according to its kind. For example, a constant buffer
// view of "cb" at offset 256 with size 64 prints "ConstantBufferView:cb@256+64".
std::string DescribeRecord(const DescriptorRangeGeneral& range, int32_t index)
{
    switch (range.GetDescriptorKind(index)) {
    case DescriptorKindGeneral::Empty:
        return "Empty";
    case DescriptorKindGeneral::ConstantBufferView: {
        const ConstantBufferViewGeneral view = range.GetConstantBufferView(index);
        return fmt::format("ConstantBufferView:{}@{}+{}", NameOf(view.mBuffer), view.mOffset, view.mSize);
    }
    case DescriptorKindGeneral::ShaderResourceBufferView:
    case DescriptorKindGeneral::UnorderedAccessBufferView: {
        // Both buffer view kinds share one format, and only the label and the getter depend on the
        // kind. Buffer "b" from element 0, with 16 elements of stride 4, prints
        // "ShaderResourceBufferView:b@0x16*4".
        const bool readOnly = range.GetDescriptorKind(index) == DescriptorKindGeneral::ShaderResourceBufferView;
        const BufferViewGeneral view =
            readOnly ? range.GetShaderResourceBufferView(index) : range.GetUnorderedAccessBufferView(index);
        return fmt::format("{}:{}@{}x{}*{}", readOnly ? "ShaderResourceBufferView" : "UnorderedAccessBufferView",
                           NameOf(view.mBuffer), view.mFirstElement, view.mElementCount, view.mStride);
    }
    case DescriptorKindGeneral::TextureView:
        return "TextureView:" + NameOf(range.GetTextureView(index));
    case DescriptorKindGeneral::UnorderedAccessTextureView:
        return "UnorderedAccessTextureView:" + NameOf(range.GetUnorderedAccessTextureView(index));
    case DescriptorKindGeneral::SamplerView:
        return "SamplerView:" + NameOf(range.GetSamplerView(index));
    case DescriptorKindGeneral::RenderTargetView:
        return "RenderTargetView:" + NameOf(range.GetRenderTargetView(index));
    case DescriptorKindGeneral::DepthStencilView:
        return "DepthStencilView:" + NameOf(range.GetDepthStencilView(index));
    }
    // Reached only for a kind value outside the listed cases.
    return "Unknown";
}

// "[record,record,...]" from the first index on.
std::string DescribeRange(DescriptorRange* range, int32_t firstIndex)
{
    // Records of other range types can't be read, so such a range prints as "range" and a null one
    // as "null".
    const auto* general = dynamic_cast<const DescriptorRangeGeneral*>(range);
    if (!general) {
        return range ? "range" : "null";
    }
    std::string records;
    // The list starts at firstIndex. A three-record range read from index 1 gives "[rec1,rec2]",
    // and a firstIndex at or past the size gives "[]".
    for (int32_t index = firstIndex; index < general->GetSize(); ++index) {
        records += (records.empty() ? "" : ",") + DescribeRecord(*general, index);
    }
    return "[" + records + "]";
}

FakeBuffer& UnmappedBuffer(Buffer* buffer)
{
    // Every copy that reads or writes a buffer passes through here, so a buffer that is mapped at
    // record time makes the copy throw with the buffer's name.
    FakeBuffer& fake = *KO_CHECKED_CAST(FakeBuffer, Buffer, buffer);
    if (fake.GetMapCount() != 0) {
        KO_FAIL("Buffer \"{}\" is mapped", fake.GetName());
    }
    return fake;
}

Texture* AttachmentTexture(DescriptorRange* range, int32_t index, bool depth)
{
    // Attachments must sit in a software range. Depth reads the depth-stencil record at index;
    // otherwise the render-target record at index is read.
    auto& general = *KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, range);
    return depth ? general.GetDepthStencilView(index) : general.GetRenderTargetView(index);
}

} // namespace

template <typename Interface>
void FakeEncoderBase<Interface>::TextureTransitionBarrier(Texture* texture, TextureState newState)
{
    // The old state is printed before it is overwritten, so the line shows both ends of the
    // transition. The texture must be non-null, because its state is read.
    mList.Record("TextureTransitionBarrier {} {} {}", NameOf(texture), Number(texture->mCurrentState),
                 Number(newState));
    // The state changes when the barrier is recorded, not when the queue completes the submission.
    texture->mCurrentState = newState;
}

template <typename Interface>
void FakeEncoderBase<Interface>::BufferTransitionBarrier(Buffer* buffer, BufferState newState,
                                                         PipelineStage sourceStage, PipelineStage destinationStage)
{
    // As with textures, the new state applies at record time, and the line also carries both
    // pipeline stages as numbers.
    mList.Record("BufferTransitionBarrier {} {} {} {} {}", NameOf(buffer), Number(buffer->mCurrentState),
                 Number(newState), Number(sourceStage), Number(destinationStage));
    buffer->mCurrentState = newState;
}

template <typename Interface>
void FakeEncoderBase<Interface>::TextureUnorderedAccessBarrier(Texture* texture)
{
    // Unordered-access barriers change no state; they are only recorded.
    mList.Record("TextureUnorderedAccessBarrier {}", NameOf(texture));
}

template <typename Interface>
void FakeEncoderBase<Interface>::BufferUnorderedAccessBarrier(Buffer* buffer)
{
    mList.Record("BufferUnorderedAccessBarrier {}", NameOf(buffer));
}

template <typename Interface>
void FakeEncoderBase<Interface>::EndEncoding()
{
    // The graphics encoder overrides this and records "EndRenderPass" instead.
    mList.Record("EndEncoding");
}

template <typename Interface>
void FakeBindingEncoderBase<Interface>::SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range,
                                                               int32_t firstIndex)
{
    // The range is described at record time, so later writes into the range do not alter this
    // line.
    this->mList.Record("SetRootDescriptorTable {} {} {}", rootIndex, firstIndex, DescribeRange(range, firstIndex));
}

template <typename Interface>
void FakeBindingEncoderBase<Interface>::SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset)
{
    this->mList.Record("SetRootConstantBufferView {} {} {}", rootIndex, NameOf(buffer), offset);
}

template <typename Interface>
void FakeBindingEncoderBase<Interface>::SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer,
                                                                        int32_t offset)
{
    this->mList.Record("SetRootShaderResourceBufferView {} {} {}", rootIndex, NameOf(buffer), offset);
}

template <typename Interface>
void FakeBindingEncoderBase<Interface>::SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer,
                                                                         int32_t offset)
{
    this->mList.Record("SetRootUnorderedAccessBufferView {} {} {}", rootIndex, NameOf(buffer), offset);
}

template <typename Interface>
void FakeBindingEncoderBase<Interface>::SetDescriptorHeaps(DescriptorHeap* resourceHeap, DescriptorHeap* samplerHeap)
{
    // Forwarding to the list records the heaps there and keeps them readable through
    // GetResourceHeap and GetSamplerHeap.
    this->mList.SetDescriptorHeaps(resourceHeap, samplerHeap);
}

template <typename Interface>
CommandList& FakeBindingEncoderBase<Interface>::GetCommandList() const
{
    return this->mList;
}

FakeGraphicsCommandEncoder::FakeGraphicsCommandEncoder(FakeCommandList& list,
                                                       const GraphicsCommandEncoderDescription& description)
    : FakeBindingEncoderBase(list)
    , mDescription(description)
{
    // The pass begins when the encoder is built; compute and copy encoders get their begin line
    // from the list instead. The description is copied because EndEncoding needs its pass and
    // attachment ranges.
    mList.Record("BeginRenderPass {} {}x{} {} {}", NameOf(description.mRenderPass), description.width,
                 description.height, DescribeRange(description.mColorAttachments, 0),
                 DescribeRange(description.mDepthAttachment, 0));
}

void FakeGraphicsCommandEncoder::SetVertexBuffer(const VertexBufferView& view, uint32_t inputSlot)
{
    // Fields print in this order: buffer, offset, size, stride and input slot.
    mList.Record("SetVertexBuffer {} {} {} {} {}", NameOf(view.mBuffer), view.mOffset, view.mSize, view.mStride,
                 inputSlot);
}

void FakeGraphicsCommandEncoder::SetIndexBuffer(const IndexBufferView& view)
{
    mList.Record("SetIndexBuffer {} {} {} {}", NameOf(view.mBuffer), view.mOffset, view.mSize,
                 Number(view.mIndexFormat));
}

void FakeGraphicsCommandEncoder::SetViewport(const Viewport& viewport)
{
    mList.Record("SetViewport {} {} {} {} {} {}", viewport.x, viewport.y, viewport.width, viewport.height,
                 viewport.minDepth, viewport.maxDepth);
}

void FakeGraphicsCommandEncoder::SetScissorRect(const ScissorRect& rect)
{
    mList.Record("SetScissorRect {} {} {} {}", rect.left, rect.top, rect.right, rect.bottom);
}

void FakeGraphicsCommandEncoder::SetPipelineState(GraphicsPipelineState* pipelineState)
{
    mList.Record("SetPipelineState {}", NameOf(pipelineState));
}

void FakeGraphicsCommandEncoder::SetRootSignature(RootSignature* rootSignature)
{
    mList.Record("SetRootSignature {}", NameOf(rootSignature));
}

void FakeGraphicsCommandEncoder::Draw(uint32_t firstVertex, uint32_t vertexCount)
{
    mList.Record("Draw {} {}", firstVertex, vertexCount);
}

void FakeGraphicsCommandEncoder::DrawInstanced(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstInstance,
                                               uint32_t instanceCount)
{
    mList.Record("DrawInstanced {} {} {} {}", firstVertex, vertexCount, firstInstance, instanceCount);
}

void FakeGraphicsCommandEncoder::DrawIndexed(uint32_t firstIndex, uint32_t indexCount)
{
    mList.Record("DrawIndexed {} {}", firstIndex, indexCount);
}

void FakeGraphicsCommandEncoder::DrawIndexedInstanced(uint32_t firstIndex, uint32_t indexCount, uint32_t firstInstance,
                                                      uint32_t instanceCount)
{
    mList.Record("DrawIndexedInstanced {} {} {} {}", firstIndex, indexCount, firstInstance, instanceCount);
}

void FakeGraphicsCommandEncoder::DrawInstancedIndirect(Buffer* argumentBuffer, int32_t offset)
{
    mList.Record("DrawInstancedIndirect {} {}", NameOf(argumentBuffer), offset);
}

void FakeGraphicsCommandEncoder::DrawIndexedInstancedIndirect(Buffer* argumentBuffer, int32_t offset)
{
    mList.Record("DrawIndexedInstancedIndirect {} {}", NameOf(argumentBuffer), offset);
}

void FakeGraphicsCommandEncoder::EndEncoding()
{
    // Applies the pass's final states. Color attachment i takes its state from render-target
    // record i of the color range, so a pass with two color attachments updates records 0 and 1.
    const RenderPassDescription& pass = mDescription.mRenderPass->mDescription;
    for (int32_t index = 0; index < pass.colorAttachmentsCount; ++index) {
        AttachmentTexture(mDescription.mColorAttachments, index, false)->mCurrentState =
            pass.colorAttachments[index].finalState;
    }
    // A depth format of Unknown means the pass has no depth attachment, so the depth range is not
    // read and may be null.
    if (pass.depthAttachment.format != Format::Unknown) {
        AttachmentTexture(mDescription.mDepthAttachment, 0, true)->mCurrentState = pass.depthAttachment.finalState;
    }
    mList.Record("EndRenderPass");
}

void FakeComputeCommandEncoder::SetPipelineState(ComputePipelineState* pipelineState)
{
    mList.Record("SetPipelineState {}", NameOf(pipelineState));
}

void FakeComputeCommandEncoder::SetRootSignature(RootSignature* rootSignature)
{
    mList.Record("SetRootSignature {}", NameOf(rootSignature));
}

void FakeComputeCommandEncoder::Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ,
                                         uint32_t threadGroupSizeX, uint32_t threadGroupSizeY,
                                         uint32_t threadGroupSizeZ)
{
    // Group counts come first, then thread group sizes.
    mList.Record("Dispatch {} {} {} {} {} {}", groupCountX, groupCountY, groupCountZ, threadGroupSizeX,
                 threadGroupSizeY, threadGroupSizeZ);
}

void FakeComputeCommandEncoder::DispatchIndirect(Buffer* argumentBuffer, int32_t offset)
{
    mList.Record("DispatchIndirect {} {}", NameOf(argumentBuffer), offset);
}

void FakeCopyCommandEncoder::CopyToTextureFromBuffer(Texture* destination, Subresource destinationSubresource,
                                                     uint32_t destinationX, uint32_t destinationY, Buffer* source,
                                                     const Footprint& sourceFootprint, int32_t sourceOffset)
{
    // Only the source buffer is checked; copies into textures record a line but move no data.
    UnmappedBuffer(source);
    mList.Record("CopyToTextureFromBuffer {} {} {} {} {} {} {}x{}x{} {} {}", NameOf(destination),
                 destinationSubresource.mipLevel, destinationSubresource.arraySlice, destinationX, destinationY,
                 NameOf(source), sourceFootprint.width, sourceFootprint.height, sourceFootprint.depth,
                 sourceFootprint.rowPitch, sourceOffset);
}

void FakeCopyCommandEncoder::CopyToTextureFromBuffer(Texture* destination, Subresource destinationSubresource,
                                                     Buffer* source, int32_t sourceOffset)
{
    UnmappedBuffer(source);
    mList.Record("CopyToTextureFromBuffer {} {} {} {} {}", NameOf(destination), destinationSubresource.mipLevel,
                 destinationSubresource.arraySlice, NameOf(source), sourceOffset);
}

void FakeCopyCommandEncoder::CopyToBufferFromTexture(Buffer* destination, const Footprint& destinationFootprint,
                                                     int32_t destinationOffset, uint32_t destinationX,
                                                     uint32_t destinationY, Texture* source,
                                                     Subresource sourceSubresource, uint32_t sourceX, uint32_t sourceY,
                                                     uint32_t width, uint32_t height)
{
    // Here the buffer is the destination, so that buffer is the one checked for mapping.
    UnmappedBuffer(destination);
    mList.Record("CopyToBufferFromTexture {} {}x{}x{} {} {} {} {} {} {} {} {} {} {}", NameOf(destination),
                 destinationFootprint.width, destinationFootprint.height, destinationFootprint.depth,
                 destinationFootprint.rowPitch, destinationOffset, destinationX, destinationY, NameOf(source),
                 sourceSubresource.mipLevel, sourceSubresource.arraySlice, sourceX, sourceY, width, height);
}

void FakeCopyCommandEncoder::CopyToBufferFromTexture(Buffer* destination, int32_t destinationOffset, Texture* source,
                                                     Subresource sourceSubresource)
{
    UnmappedBuffer(destination);
    mList.Record("CopyToBufferFromTexture {} {} {} {} {}", NameOf(destination), destinationOffset, NameOf(source),
                 sourceSubresource.mipLevel, sourceSubresource.arraySlice);
}

void FakeCopyCommandEncoder::CopyTexture(Texture* destination, Subresource destinationSubresource, Texture* source,
                                         Subresource sourceSubresource)
{
    // No buffer is involved in a texture-to-texture copy, so nothing is checked for mapping.
    mList.Record("CopyTexture {} {} {} {} {} {}", NameOf(destination), destinationSubresource.mipLevel,
                 destinationSubresource.arraySlice, NameOf(source), sourceSubresource.mipLevel,
                 sourceSubresource.arraySlice);
}

void FakeCopyCommandEncoder::CopyBuffer(Buffer* destination, Buffer* source)
{
    FakeBuffer& to = UnmappedBuffer(destination);
    FakeBuffer& from = UnmappedBuffer(source);
    // A whole-buffer copy needs equal sizes, because the GPU work copies the destination's full
    // length.
    if (to.mSize != from.mSize) {
        KO_FAIL("Buffers \"{}\" and \"{}\" differ in size", to.GetName(), from.GetName());
    }
    mList.Record("CopyBuffer {} {}", to.GetName(), from.GetName());
    // The work holds references to both fakes, so both buffers must outlive the list's completion.
    mList.AddGpuWork([&to, &from] { std::memcpy(to.Bytes().data(), from.Bytes().data(), to.Bytes().size()); });
}

void FakeCopyCommandEncoder::CopyBufferRegion(Buffer* destination, int32_t destinationOffset, Buffer* source,
                                              int32_t sourceOffset, int32_t size)
{
    FakeBuffer& to = UnmappedBuffer(destination);
    FakeBuffer& from = UnmappedBuffer(source);
    const auto inside = [size](const FakeBuffer& buffer, int32_t offset) {
        // The sum is done in 64 bits so offset plus size cannot overflow int32. For a 256-byte
        // buffer, offset 200 with size 64 gives 264 and fails, while offset 192 gives 256 and
        // passes.
        return offset >= 0 && size >= 0 && static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) <= buffer.mSize;
    };
    if (!inside(to, destinationOffset) || !inside(from, sourceOffset)) {
        KO_FAIL("Copy of {} bytes from \"{}\" at {} to \"{}\" at {} leaves a buffer", size, from.GetName(),
                sourceOffset, to.GetName(), destinationOffset);
    }
    mList.Record("CopyBufferRegion {} {} {} {} {}", to.GetName(), destinationOffset, from.GetName(), sourceOffset,
                 size);
    mList.AddGpuWork([&to, &from, destinationOffset, sourceOffset, size] {
        // memmove allows the source and destination to be the same buffer with overlapping
        // regions.
        std::memmove(to.Bytes().data() + destinationOffset, from.Bytes().data() + sourceOffset,
                     static_cast<std::size_t>(size));
    });
}

} // namespace ko::test
