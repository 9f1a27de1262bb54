#pragma once

#include <PluginBase/Render/Buffer.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <set>
#include <string>

namespace ko::render {

// The heap a buffer of the memory type lives in: unknown types are GPU-only, without an error.
D3D12_HEAP_TYPE GetBufferHeapTypeDX12(MemoryType memoryType);
// The bytes a map reads, from the offset over the size, or to the end of the buffer for size 0.
D3D12_RANGE GetMapReadRangeDX12(uint64_t bufferSize, int32_t readOffset, int32_t readSize);

// A buffer in a committed resource of its own, with nested CPU mappings.
class BufferDX12 : public Buffer {
public:
    BufferDX12(ID3D12Device& device, const std::string& name, uint64_t size, MemoryType memoryType,
               const std::set<BufferUsage>& usages, BufferState initialState, BufferFlags flags);

    // The range [readOffset, readOffset + readSize) must lie inside the buffer; size 0 reads to the
    // end. A mapping counts once the native map succeeded.
    void* Map(int32_t readOffset, int32_t readSize) override;
    // Throws "The buffer {} is not mapped." without a mapping, changing nothing.
    void Unmap() override;
    // Throws "The buffer {} must be unmapped." while mapped; copies and bindings call it.
    void CheckUnmapped() const;

    D3D12_GPU_VIRTUAL_ADDRESS GetGPUVirtualAddress() const { return mBuffer->GetGPUVirtualAddress(); }
    D3D12_VERTEX_BUFFER_VIEW GetNativeVertexBufferView(const VertexBufferView& view) const;
    D3D12_INDEX_BUFFER_VIEW GetNativeIndexBufferView(const IndexBufferView& view) const;

    ID3D12Resource* GetNativeResource() const { return mBuffer.Get(); }
    int32_t GetMapCount() const { return mMapCount; }

private:
    void Init();
    void CheckReadRange(int32_t readOffset, int32_t readSize) const;

    ID3D12Device& mDevice;
    Microsoft::WRL::ComPtr<ID3D12Resource> mBuffer;
    int32_t mMapCount = 0;
};

} // namespace ko::render
