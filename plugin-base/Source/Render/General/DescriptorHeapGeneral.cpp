/*
 * Keeps descriptors as plain records instead of device objects: a heap only counts free slots, and
 * each range it hands out holds one record per descriptor. A range takes its count from the heap
 * when built and gives it back when destroyed, so the heap must outlive its ranges. Setters
 * overwrite a record's kind and the fields that kind uses; getters check the stored kind and throw
 * when it differs, so a slot reads back only as what was last written. Indexes outside a range
 * throw std::out_of_range from vector::at.
 */
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>

#include <PluginBase/Exception.h>

#include <array>
#include <utility>

namespace ko::render {
namespace {

// Indexed by DescriptorKindGeneral.
constexpr std::array<const char*, 9> kKindNames{
    "Empty",
    "ConstantBufferView",
    "ShaderResourceBufferView",
    "UnorderedAccessBufferView",
    "TextureView",
    "UnorderedAccessTextureView",
    "SamplerView",
    "RenderTargetView",
    "DepthStencilView",
};

} // namespace

// The heap starts with every slot free; the type is only stored.
DescriptorHeapGeneral::DescriptorHeapGeneral(std::string name, DescriptorHeapType type, int32_t count)
    : DescriptorHeap(std::move(name))
    , mType(type)
    , mCapacity(count)
    , mFreeCount(count)
{
}

OwningPtr<DescriptorRange> DescriptorHeapGeneral::GetDescriptorRange(int32_t count)
{
    // With capacity 8 and a range of 5 outstanding, 3 are free, so asking for 4 throws while 3
    // succeeds and leaves 0; a count of zero always succeeds.
    if (count < 0 || mFreeCount < count) {
        KO_FAIL("Failed to get a range of {} descriptors ({} free descriptors)", count, mFreeCount);
    }
    return MakeOwningAs<DescriptorRange, DescriptorRangeGeneral>(*this, count);
}

DescriptorRangeGeneral::DescriptorRangeGeneral(DescriptorHeapGeneral& heap, int32_t count)
    : mHeap(heap)
    , mRecords(static_cast<std::size_t>(count))
{
    // Subtracted here and added back through GetSize in the destructor, so the free count stays at
    // capacity minus the sizes of live ranges.
    mHeap.mFreeCount -= count;
}

DescriptorRangeGeneral::~DescriptorRangeGeneral()
{
    mHeap.mFreeCount += GetSize();
}

void DescriptorRangeGeneral::SetConstantBufferView(int32_t index, Buffer* buffer, int32_t offset, uint32_t size)
{
    DescriptorRecordGeneral& record = At(index);
    record.kind = DescriptorKindGeneral::ConstantBufferView;
    record.buffer = buffer;
    // Stored as given; the offset and size are not checked against the buffer here.
    record.constantBufferOffset = offset;
    record.constantBufferSize = size;
}

void DescriptorRangeGeneral::SetShaderResourceBufferView(int32_t index, Buffer* buffer, int32_t firstElement,
                                                         int32_t elementCount, uint32_t stride)
{
    SetBufferView(index, DescriptorKindGeneral::ShaderResourceBufferView, buffer, firstElement, elementCount, stride);
}

void DescriptorRangeGeneral::SetUnorderedAccessBufferView(int32_t index, Buffer* buffer, int32_t firstElement,
                                                          int32_t elementCount, uint32_t stride)
{
    SetBufferView(index, DescriptorKindGeneral::UnorderedAccessBufferView, buffer, firstElement, elementCount, stride);
}

void DescriptorRangeGeneral::SetTextureView(int32_t index, Texture* texture)
{
    SetTexture(index, DescriptorKindGeneral::TextureView, texture);
}

void DescriptorRangeGeneral::SetUnorderedAccessTextureView(int32_t index, Texture* texture)
{
    SetTexture(index, DescriptorKindGeneral::UnorderedAccessTextureView, texture);
}

void DescriptorRangeGeneral::SetSamplerView(int32_t index, Sampler* sampler)
{
    DescriptorRecordGeneral& record = At(index);
    record.kind = DescriptorKindGeneral::SamplerView;
    record.sampler = sampler;
}

void DescriptorRangeGeneral::SetRenderTargetView(int32_t index, Texture* texture)
{
    SetTexture(index, DescriptorKindGeneral::RenderTargetView, texture);
}

void DescriptorRangeGeneral::SetDepthStencilView(int32_t index, Texture* texture)
{
    SetTexture(index, DescriptorKindGeneral::DepthStencilView, texture);
}

DescriptorKindGeneral DescriptorRangeGeneral::GetDescriptorKind(int32_t index) const
{
    // Unlike the typed getters this reads any kind, so callers can check the kind before choosing
    // a getter.
    return mRecords.at(static_cast<std::size_t>(index)).kind;
}

ConstantBufferViewGeneral DescriptorRangeGeneral::GetConstantBufferView(int32_t index) const
{
    const DescriptorRecordGeneral& record = At(index, DescriptorKindGeneral::ConstantBufferView);
    return {record.buffer, record.constantBufferOffset, record.constantBufferSize};
}

BufferViewGeneral DescriptorRangeGeneral::GetShaderResourceBufferView(int32_t index) const
{
    return GetBufferView(index, DescriptorKindGeneral::ShaderResourceBufferView);
}

BufferViewGeneral DescriptorRangeGeneral::GetUnorderedAccessBufferView(int32_t index) const
{
    return GetBufferView(index, DescriptorKindGeneral::UnorderedAccessBufferView);
}

Texture* DescriptorRangeGeneral::GetTextureView(int32_t index) const
{
    return At(index, DescriptorKindGeneral::TextureView).texture;
}

Texture* DescriptorRangeGeneral::GetUnorderedAccessTextureView(int32_t index) const
{
    return At(index, DescriptorKindGeneral::UnorderedAccessTextureView).texture;
}

Texture* DescriptorRangeGeneral::GetRenderTargetView(int32_t index) const
{
    return At(index, DescriptorKindGeneral::RenderTargetView).texture;
}

Texture* DescriptorRangeGeneral::GetDepthStencilView(int32_t index) const
{
    return At(index, DescriptorKindGeneral::DepthStencilView).texture;
}

Sampler* DescriptorRangeGeneral::GetSamplerView(int32_t index) const
{
    return At(index, DescriptorKindGeneral::SamplerView).sampler;
}

DescriptorRecordGeneral& DescriptorRangeGeneral::At(int32_t index)
{
    // A negative index becomes a huge size_t and is rejected by at() like any index past the end.
    return mRecords.at(static_cast<std::size_t>(index));
}

const DescriptorRecordGeneral& DescriptorRangeGeneral::At(int32_t index, DescriptorKindGeneral kind) const
{
    const DescriptorRecordGeneral& record = mRecords.at(static_cast<std::size_t>(index));
    if (record.kind != kind) {
        // Fields written for an earlier kind stay in the record, but this check keeps a getter
        // from returning them under another kind.
        KO_FAIL("Expected a descriptor of type {}", kKindNames[static_cast<std::size_t>(kind)]);
    }
    return record;
}

void DescriptorRangeGeneral::SetBufferView(int32_t index, DescriptorKindGeneral kind, Buffer* buffer,
                                           int32_t firstElement, int32_t elementCount, uint32_t stride)
{
    DescriptorRecordGeneral& record = At(index);
    record.kind = kind;
    record.buffer = buffer;
    record.firstElement = firstElement;
    record.elementCount = elementCount;
    record.stride = stride;
}

void DescriptorRangeGeneral::SetTexture(int32_t index, DescriptorKindGeneral kind, Texture* texture)
{
    DescriptorRecordGeneral& record = At(index);
    record.kind = kind;
    // Only the texture pointer is replaced; buffer and sampler fields from earlier writes remain
    // but the texture getters never read them.
    record.texture = texture;
}

BufferViewGeneral DescriptorRangeGeneral::GetBufferView(int32_t index, DescriptorKindGeneral kind) const
{
    const DescriptorRecordGeneral& record = At(index, kind);
    return {record.buffer, record.firstElement, record.elementCount, record.stride};
}

} // namespace ko::render
