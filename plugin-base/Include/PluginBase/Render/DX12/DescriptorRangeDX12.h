#pragma once

#include <PluginBase/Render/DescriptorHeap.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>

namespace ko::render {

class DescriptorHeapDX12;

// The handle of descriptor index of a run starting at start, increment apart; 0 stays 0 (no GPU handle).
uint64_t GetDescriptorHandleDX12(uint64_t start, uint32_t increment, int32_t index);

// A contiguous run of one heap's descriptors; destroying it returns them to the heap at once.
class DescriptorRangeDX12 : public DescriptorRange {
public:
    DescriptorRangeDX12(DescriptorHeapDX12& heap, int32_t first, int32_t count);
    ~DescriptorRangeDX12() override;

    // Both throw unless 0 <= index < the range's count, so that no other range's descriptors are
    // reached. The GPU handle is 0 for heaps that are not shader-visible.
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUHandle(int32_t index) const;
    D3D12_GPU_DESCRIPTOR_HANDLE GetGPUHandle(int32_t index) const;

    DescriptorHeapDX12& GetHeap() const { return mHeap; }
    int32_t GetFirst() const { return mFirst; }
    int32_t GetCount() const { return mCount; }

private:
    void CheckIndex(int32_t index) const;

    DescriptorHeapDX12& mHeap;
    const D3D12_CPU_DESCRIPTOR_HANDLE mCPUStart;
    const D3D12_GPU_DESCRIPTOR_HANDLE mGPUStart;
    const uint32_t mHandleIncrement;
    const int32_t mFirst;
    const int32_t mCount;
};

} // namespace ko::render
