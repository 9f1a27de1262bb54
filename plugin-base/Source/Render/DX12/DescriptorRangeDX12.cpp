/*
 * Represents a contiguous window of count descriptors starting at slot first of a heap. The
 * constructor turns the heap's start handles into this window's start handles. The getters check
 * the index and add index times the handle size. The destructor returns the slots to the heap.
 */
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>

namespace ko::render {

// A zero start, as for the GPU side of a non-shader-visible heap, stays zero; otherwise start
// 1000, increment 32, index 3 gives 1096.
uint64_t GetDescriptorHandleDX12(uint64_t start, uint32_t increment, int32_t index)
{
    return start == 0 ? 0 : start + static_cast<uint64_t>(index) * increment;
}

DescriptorRangeDX12::DescriptorRangeDX12(DescriptorHeapDX12& heap, int32_t first, int32_t count)
    : mHeap(heap)
    , mCPUStart{static_cast<SIZE_T>(GetDescriptorHandleDX12(heap.GetCPUStart().ptr, heap.GetHandleIncrement(), first))}
    , mGPUStart{GetDescriptorHandleDX12(heap.GetGPUStart().ptr, heap.GetHandleIncrement(), first)}
    , mHandleIncrement(heap.GetHandleIncrement())
    , mFirst(first)
    , mCount(count)
{
}

DescriptorRangeDX12::~DescriptorRangeDX12()
{
    mHeap.ReleaseRange(mFirst, mCount);
}

void DescriptorRangeDX12::CheckIndex(int32_t index) const
{
    // Valid indices are 0 to mCount - 1, so a range of zero descriptors rejects every index.
    if (index < 0 || index >= mCount) {
        KO_FAIL("Descriptor index {} lies outside the range of {} descriptors", index, mCount);
    }
}

D3D12_CPU_DESCRIPTOR_HANDLE DescriptorRangeDX12::GetCPUHandle(int32_t index) const
{
    CheckIndex(index);
    return {static_cast<SIZE_T>(GetDescriptorHandleDX12(mCPUStart.ptr, mHandleIncrement, index))};
}

D3D12_GPU_DESCRIPTOR_HANDLE DescriptorRangeDX12::GetGPUHandle(int32_t index) const
{
    CheckIndex(index);
    return {GetDescriptorHandleDX12(mGPUStart.ptr, mHandleIncrement, index)};
}

} // namespace ko::render
