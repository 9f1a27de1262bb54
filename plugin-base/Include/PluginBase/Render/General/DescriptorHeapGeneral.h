#pragma once

#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

class Buffer;
class Sampler;
class Texture;

// What a descriptor record holds.
enum class DescriptorKindGeneral : uint32_t {
    Empty = 0,
    ConstantBufferView = 1,
    ShaderResourceBufferView = 2,
    UnorderedAccessBufferView = 3,
    TextureView = 4,
    UnorderedAccessTextureView = 5,
    SamplerView = 6,
    RenderTargetView = 7,
    DepthStencilView = 8,
};

// One slot of a software descriptor range. Writing a view sets the kind and the fields of that
// kind; fields of other kinds keep what they held. Nothing is owned: the resources must stay alive
// while a record that names them can still be bound.
struct DescriptorRecordGeneral {
    DescriptorKindGeneral kind = DescriptorKindGeneral::Empty;
    Buffer* buffer = nullptr;
    int32_t constantBufferOffset = 0; // bytes
    uint32_t constantBufferSize = 0;  // bytes
    int32_t firstElement = 0;
    int32_t elementCount = 0;
    uint32_t stride = 0; // 0 for raw buffers
    Texture* texture = nullptr;
    Sampler* sampler = nullptr;
};

struct ConstantBufferViewGeneral {
    Buffer* mBuffer = nullptr;
    int32_t mOffset = 0;
    uint32_t mSize = 0;
};

struct BufferViewGeneral {
    Buffer* mBuffer = nullptr;
    int32_t mFirstElement = 0;
    int32_t mElementCount = 0;
    uint32_t mStride = 0;
};

// A descriptor heap in plain memory for APIs without shader-visible heaps: it only counts the free
// slots, and each range is an independent array of records. Used by one device thread context
// without locks; all its ranges must be gone before it is destroyed.
class DescriptorHeapGeneral : public DescriptorHeap {
public:
    DescriptorHeapGeneral(std::string name, DescriptorHeapType type, int32_t count);

    // Throws for a negative count or one above the free count, changing nothing.
    OwningPtr<DescriptorRange> GetDescriptorRange(int32_t count) override;

    DescriptorHeapType GetType() const { return mType; }
    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetFreeCount() const { return mFreeCount; }

private:
    friend class DescriptorRangeGeneral;

    const DescriptorHeapType mType;
    const int32_t mCapacity;
    int32_t mFreeCount;
};

// A range of a software heap. Setters and getters take the slot index and throw std::out_of_range
// for an index outside the range; each getter first checks the record's kind.
class DescriptorRangeGeneral : public DescriptorRange {
public:
    DescriptorRangeGeneral(DescriptorHeapGeneral& heap, int32_t count);
    // Gives the slots back to the heap.
    ~DescriptorRangeGeneral() override;

    int32_t GetSize() const { return static_cast<int32_t>(mRecords.size()); }

    void SetConstantBufferView(int32_t index, Buffer* buffer, int32_t offset, uint32_t size);
    void SetShaderResourceBufferView(int32_t index, Buffer* buffer, int32_t firstElement, int32_t elementCount,
                                     uint32_t stride);
    void SetUnorderedAccessBufferView(int32_t index, Buffer* buffer, int32_t firstElement, int32_t elementCount,
                                      uint32_t stride);
    void SetTextureView(int32_t index, Texture* texture);
    void SetUnorderedAccessTextureView(int32_t index, Texture* texture);
    void SetSamplerView(int32_t index, Sampler* sampler);
    void SetRenderTargetView(int32_t index, Texture* texture);
    void SetDepthStencilView(int32_t index, Texture* texture);

    DescriptorKindGeneral GetDescriptorKind(int32_t index) const;
    ConstantBufferViewGeneral GetConstantBufferView(int32_t index) const;
    BufferViewGeneral GetShaderResourceBufferView(int32_t index) const;
    BufferViewGeneral GetUnorderedAccessBufferView(int32_t index) const;
    Texture* GetTextureView(int32_t index) const;
    Texture* GetUnorderedAccessTextureView(int32_t index) const;
    Texture* GetRenderTargetView(int32_t index) const;
    Texture* GetDepthStencilView(int32_t index) const;
    Sampler* GetSamplerView(int32_t index) const;

private:
    DescriptorRecordGeneral& At(int32_t index);
    // The record at index, which must be of the kind.
    const DescriptorRecordGeneral& At(int32_t index, DescriptorKindGeneral kind) const;
    void SetBufferView(int32_t index, DescriptorKindGeneral kind, Buffer* buffer, int32_t firstElement,
                       int32_t elementCount, uint32_t stride);
    void SetTexture(int32_t index, DescriptorKindGeneral kind, Texture* texture);
    BufferViewGeneral GetBufferView(int32_t index, DescriptorKindGeneral kind) const;

    DescriptorHeapGeneral& mHeap;
    std::vector<DescriptorRecordGeneral> mRecords;
};

} // namespace ko::render
