/*
 * Creates a native descriptor heap of a given type and capacity and hands out sub-ranges of it.
 * CBV/SRV/UAV and sampler heaps are made shader-visible, and only those record a GPU start handle
 * next to the CPU start. Slots are tracked by mRanges. Each DescriptorRangeDX12 it returns holds a
 * reference to this heap and gives its slots back through ReleaseRange when destroyed, so the heap
 * must outlive every range taken from it.
 */
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>

#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace ko::render {
namespace {

bool IsShaderVisible(D3D12_DESCRIPTOR_HEAP_TYPE type)
{
    return type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
}

} // namespace

DescriptorHeapDX12::DescriptorHeapDX12(ID3D12Device& device, const std::string& name, DescriptorHeapType type,
                                       int32_t capacity)
    : DescriptorHeap(name)
    , mType(type)
    , mCapacity(capacity)
    , mNativeType(GetDescriptorHeapTypeDX12(type))
    , mHandleIncrement(device.GetDescriptorHandleIncrementSize(mNativeType))
    , mRanges(capacity)
{
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = mNativeType;
    desc.NumDescriptors = static_cast<UINT>(capacity);
    desc.Flags = IsShaderVisible(mNativeType) ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    KO_CHECK_DX12(&device, device.CreateDescriptorHeap(&desc, IID_PPV_ARGS(&mHeap)),
                  "mDevice.CreateDescriptorHeap(&desc, IID_PPV_ARGS(&mHeap))");
    platform::SetDebugName(mHeap.Get(), Utf8ToWide(GetName()).c_str());
    mCPUStart = platform::CallReturningStruct<D3D12_CPU_DESCRIPTOR_HANDLE>(
        mHeap.Get(), &ID3D12DescriptorHeap::GetCPUDescriptorHandleForHeapStart);
    // D3D12 gives GPU handles only for shader-visible heaps, so other heap types skip the query.
    if (IsShaderVisible(mNativeType)) {
        mGPUStart = platform::CallReturningStruct<D3D12_GPU_DESCRIPTOR_HANDLE>(
            mHeap.Get(), &ID3D12DescriptorHeap::GetGPUDescriptorHandleForHeapStart);
    }
}

OwningPtr<DescriptorRange> DescriptorHeapDX12::GetDescriptorRange(int32_t count)
{
    // The slots [first, first + count) stay taken until the returned range is destroyed.
    const int32_t first = mRanges.GetRange(count);
    return MakeOwningAs<DescriptorRange, DescriptorRangeDX12>(*this, first, count);
}

void DescriptorHeapDX12::ReleaseRange(int32_t first, int32_t count)
{
    mRanges.ReleaseRange(first, count);
}

} // namespace ko::render
