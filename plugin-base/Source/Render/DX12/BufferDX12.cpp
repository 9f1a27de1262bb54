/*
 * Backs a Buffer with a D3D12 committed resource whose heap type follows the memory type and whose
 * starting state and flags come from the framework values. Map validates the read range, maps
 * subresource 0 and counts the mapping. Unmap needs a positive count and lowers it, and
 * CheckUnmapped lets other code refuse a buffer that is still mapped. The view helpers build
 * native vertex and index views by adding the view's offset to its buffer's GPU address.
 */
#include <PluginBase/Render/DX12/BufferDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

#include "Render/DX12/ConstantsInternalDX12.h"

namespace ko::render {

// Upload and ReadBack keep their own heaps; every other memory type, GpuOnly included, lands in
// the default heap.
D3D12_HEAP_TYPE GetBufferHeapTypeDX12(MemoryType memoryType)
{
    switch (memoryType) {
    case MemoryType::Upload:
        return D3D12_HEAP_TYPE_UPLOAD;
    case MemoryType::ReadBack:
        return D3D12_HEAP_TYPE_READBACK;
    default:
        return D3D12_HEAP_TYPE_DEFAULT;
    }
}

BufferDX12::BufferDX12(ID3D12Device& device, const std::string& name, uint64_t size, MemoryType memoryType,
                       const std::set<BufferUsage>& usages, BufferState initialState, BufferFlags flags)
    : Buffer(name, size, memoryType, usages, initialState, flags)
    , mDevice(device)
{
    // Creation happens during construction, so a failed CreateCommittedResource throws out of the
    // constructor.
    Init();
}

void BufferDX12::Init()
{
    D3D12_HEAP_PROPERTIES heapProps{};
    heapProps.Type = GetBufferHeapTypeDX12(mMemoryType);
    // Mask 1 names the first GPU node for both creation and visibility.
    heapProps.CreationNodeMask = 1;
    heapProps.VisibleNodeMask = 1;

    D3D12_RESOURCE_DESC heapDesc{};
    // D3D12 describes a buffer as a one-dimensional row-major resource of unknown format whose
    // width is its byte count.
    heapDesc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    heapDesc.Width = mSize;
    heapDesc.Height = 1;
    heapDesc.DepthOrArraySize = 1;
    heapDesc.MipLevels = 1;
    heapDesc.Format = DXGI_FORMAT_UNKNOWN;
    heapDesc.SampleDesc.Count = 1;
    heapDesc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    heapDesc.Flags = GetResourceFlagsDX12(mFlags);
    // The resource starts in the state tracked as mCurrentState, so later transitions begin from
    // the right before-state.
    const D3D12_RESOURCE_STATES state = GetResourceStateDX12(mCurrentState);

    KO_CHECK_DX12(&mDevice,
                  mDevice.CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, nullptr,
                                                  IID_PPV_ARGS(&mBuffer)),
                  "mDevice.CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, nullptr, "
                  "IID_PPV_ARGS(&mBuffer))");
    platform::SetDebugName(mBuffer.Get(), Utf8ToWide(GetName()).c_str());
}

D3D12_RANGE GetMapReadRangeDX12(uint64_t bufferSize, int32_t readOffset, int32_t readSize)
{
    // In 64 bits: past 2 GiB the end of the range no longer fits the 32-bit arguments.
    const auto begin = static_cast<uint64_t>(readOffset);
    // A zero readSize means the rest of the buffer: with 4096 bytes and offset 256, size 0 gives
    // 256 to 4096 and size 128 gives 256 to 384.
    const uint64_t end = readSize == 0 ? bufferSize : begin + static_cast<uint64_t>(readSize);
    return {static_cast<SIZE_T>(begin), static_cast<SIZE_T>(end)};
}

void BufferDX12::CheckReadRange(int32_t readOffset, int32_t readSize) const
{
    // The offset must lie strictly inside the buffer, so a zero-byte buffer can never be mapped.
    // The subtraction cannot wrap because the offset test runs first. With 1024 bytes, offset 1000
    // accepts sizes up to 24, and offset 1024 fails even with size 0.
    if (readOffset < 0 || readSize < 0 || static_cast<uint64_t>(readOffset) >= mSize ||
        static_cast<uint64_t>(readSize) > mSize - static_cast<uint64_t>(readOffset)) {
        KO_FAIL("Failed to map buffer {}: the read range at {} over {} bytes lies outside its {} bytes", GetName(),
                readOffset, readSize, mSize);
    }
}

void* BufferDX12::Map(int32_t readOffset, int32_t readSize)
{
    CheckReadRange(readOffset, readSize);
    D3D12_RANGE readRange = GetMapReadRangeDX12(mSize, readOffset, readSize);
    void* dataPtr = nullptr;
    KO_CHECK_DX12(&mDevice, mBuffer->Map(0, &readRange, &dataPtr), "mBuffer->Map(0, &readRange, &dataPtr)");
    // Counted only after Map succeeds, so a failed map leaves the balance unchanged.
    ++mMapCount;
    return dataPtr;
}

void BufferDX12::Unmap()
{
    if (mMapCount == 0) {
        KO_FAIL("The buffer {} is not mapped.", GetName());
    }
    // No written range: the whole buffer may have been written.
    mBuffer->Unmap(0, nullptr);
    --mMapCount;
}

void BufferDX12::CheckUnmapped() const
{
    if (mMapCount != 0) {
        KO_FAIL("The buffer {} must be unmapped.", GetName());
    }
}

D3D12_VERTEX_BUFFER_VIEW BufferDX12::GetNativeVertexBufferView(const VertexBufferView& view) const
{
    // Uses the view's own buffer rather than this one, checked to be a BufferDX12.
    const auto* buffer = KO_CHECKED_CAST_NAMED(BufferDX12, Buffer, "view.mBuffer", view.mBuffer);
    D3D12_VERTEX_BUFFER_VIEW native{};
    native.BufferLocation = buffer->GetGPUVirtualAddress() + static_cast<uint64_t>(view.mOffset);
    native.SizeInBytes = static_cast<UINT>(view.mSize);
    native.StrideInBytes = static_cast<UINT>(view.mStride);
    return native;
}

D3D12_INDEX_BUFFER_VIEW BufferDX12::GetNativeIndexBufferView(const IndexBufferView& view) const
{
    const auto* buffer = KO_CHECKED_CAST_NAMED(BufferDX12, Buffer, "view.mBuffer", view.mBuffer);
    D3D12_INDEX_BUFFER_VIEW native{};
    native.BufferLocation = buffer->GetGPUVirtualAddress() + static_cast<uint64_t>(view.mOffset);
    native.SizeInBytes = static_cast<UINT>(view.mSize);
    native.Format = GetIndexFormatDX12(view.mIndexFormat);
    return native;
}

} // namespace ko::render
