#pragma once

#include <PluginBase/Misc/RangesManager.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderTypes.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <string>

namespace ko::render {

// One native descriptor heap whose slots are handed out in ranges by a best-fit allocator. CBV/SRV/UAV
// and sampler heaps are shader-visible; render-target and depth-stencil heaps are not and have no GPU
// handles. Not thread-safe: a heap belongs to one device thread context.
class DescriptorHeapDX12 : public DescriptorHeap {
public:
    DescriptorHeapDX12(ID3D12Device& device, const std::string& name, DescriptorHeapType type, int32_t capacity);

    // Throws the allocator's "Failed to get range of size {}" when no slots of that count are free.
    OwningPtr<DescriptorRange> GetDescriptorRange(int32_t count) override;
    // Returns a range's slots; called by the range's destructor.
    void ReleaseRange(int32_t first, int32_t count);

    ID3D12DescriptorHeap* GetNativeHeap() const { return mHeap.Get(); }
    DescriptorHeapType GetType() const { return mType; }
    int32_t GetCapacity() const { return mCapacity; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUStart() const { return mCPUStart; }
    // 0 for heaps that are not shader-visible.
    D3D12_GPU_DESCRIPTOR_HANDLE GetGPUStart() const { return mGPUStart; }
    uint32_t GetHandleIncrement() const { return mHandleIncrement; }

private:
    const DescriptorHeapType mType;
    const int32_t mCapacity;
    Microsoft::WRL::ComPtr<ID3D12DescriptorHeap> mHeap;
    const D3D12_DESCRIPTOR_HEAP_TYPE mNativeType;
    D3D12_CPU_DESCRIPTOR_HANDLE mCPUStart{};
    D3D12_GPU_DESCRIPTOR_HANDLE mGPUStart{};
    const uint32_t mHandleIncrement;
    RangesManager mRanges;
};

} // namespace ko::render
