/*
 * Records into one DX12 direct command list backed by an allocator borrowed from the queue's pool,
 * and hands that allocator back on destruction tagged with mLastSubmittedFenceValue. mOpen says
 * whether the native list is recording. Init and ExecuteAndWaitAndContinue open it, Close (called
 * by the queue's Execute) shuts it, and encoders can be created only while it is open. Descriptor
 * heaps set on the list are remembered and bound again after each reset, since a reset list loses
 * its heap bindings.
 */
#include <PluginBase/Render/DX12/CommandListDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/ComputeCommandEncoderDX12.h>
#include <PluginBase/Render/DX12/CopyCommandEncoderDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/GraphicsCommandEncoderDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>

#include <utility>

namespace ko::render {
CommandListDX12::CommandListDX12(DeviceDX12& device, CommandQueueDX12& queue, const std::string& name)
    : CommandList(name)
    , mDevice(device)
    , mQueue(queue)
{
    Init();
}

CommandListDX12::~CommandListDX12()
{
    // Starts true so that a list already closed by an execution still gives its allocator back.
    bool closed = true;
    if (mOpen) {
        closed = SUCCEEDED(mCommandList->Close());
    }
    // This list's reference is dropped before the allocator is pooled.
    mCommandList.Reset();
    // An allocator whose list failed to close may hold a broken recording: it is not reused.
    if (closed && mCommandAllocator) {
        // The queue hands the allocator out again only once its fence has reached this value.
        mQueue.ReturnAllocatorToCache(std::move(mCommandAllocator), mLastSubmittedFenceValue);
    }
}

void CommandListDX12::Init()
{
    mCommandAllocator = mQueue.GetAllocatorFromCache();
    // Reset before the list is created on it; the pool only hands out allocators whose fence value
    // has completed.
    ResetAllocator();
    ID3D12Device* device = mDevice.GetNativeDevice();
    KO_CHECK_DX12(device,
                  device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, mCommandAllocator.Get(), nullptr,
                                            IID_PPV_ARGS(mCommandList.ReleaseAndGetAddressOf())),
                  "mDevice.GetNativeDevice()->CreateCommandList( 0, D3D12_COMMAND_LIST_TYPE_DIRECT, "
                  "mCommandAllocator.Get(), nullptr, IID_PPV_ARGS(mCommandList.ReleaseAndGetAddressOf()))");
    platform::SetDebugName(mCommandList.Get(), Utf8ToWide(GetName()).c_str());
    // CreateCommandList returns a list that is already recording.
    mOpen = true;
}

void CommandListDX12::ResetAllocator()
{
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mCommandAllocator->Reset(), "mCommandAllocator->Reset()");
}

void CommandListDX12::CheckOpen() const
{
    if (!mOpen) {
        KO_FAIL("Command list \"{}\" has been executed: it records again only after ExecuteAndWaitAndContinue",
                GetName());
    }
}

OwningPtr<GraphicsCommandEncoder>
CommandListDX12::CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription& description)
{
    CheckOpen();
    return MakeOwningAs<GraphicsCommandEncoder, GraphicsCommandEncoderDX12>(mDevice, *this, *mCommandList.Get(),
                                                                            description);
}

OwningPtr<ComputeCommandEncoder> CommandListDX12::CreateComputeCommandEncoder()
{
    CheckOpen();
    return MakeOwningAs<ComputeCommandEncoder, ComputeCommandEncoderDX12>(mDevice, *this, *mCommandList.Get());
}

OwningPtr<CopyCommandEncoder> CommandListDX12::CreateCopyCommandEncoder()
{
    CheckOpen();
    return MakeOwningAs<CopyCommandEncoder, CopyCommandEncoderDX12>(mDevice, *this, *mCommandList.Get());
}

void CommandListDX12::SetDescriptorHeaps(DescriptorHeap* heap, DescriptorHeap* samplerHeap)
{
    // Converted before anything is remembered, so a refused heap is never bound again later.
    ID3D12DescriptorHeap* const heaps[] = {
        KO_CHECKED_CAST(DescriptorHeapDX12, DescriptorHeap, heap)->GetNativeHeap(),
        samplerHeap ? KO_CHECKED_CAST_NAMED(DescriptorHeapDX12, DescriptorHeap, "*samplerHeap", samplerHeap)
                          ->GetNativeHeap()
                    : nullptr,
    };
    mResourceHeap = heap;
    mSamplerHeap = samplerHeap;
    // The heap count is 2 with a sampler heap and 1 without, so the null second slot is never
    // passed.
    mCommandList->SetDescriptorHeaps(samplerHeap ? 2 : 1, heaps);
}

void CommandListDX12::ExecuteAndWaitAndContinue()
{
    // A list already executed has nothing new to submit; its allocator is reset only once the GPU
    // has finished with it.
    if (mOpen) {
        mQueue.ExecuteAndWait(this);
    } else {
        mQueue.WaitForFenceValue(mLastSubmittedFenceValue);
    }
    // The allocator is reset before the list, which is then reset onto it; both happen only after
    // the GPU has finished the previous recording.
    ResetAllocator();
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mCommandList->Reset(mCommandAllocator.Get(), nullptr),
                  "mCommandList->Reset(mCommandAllocator.Get(), nullptr)");
    mOpen = true;
    if (mResourceHeap) {
        SetDescriptorHeaps(mResourceHeap, mSamplerHeap);
    }
}

void CommandListDX12::Close()
{
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mCommandList->Close(), "mCommandList->Close()");
    // A failed Close throws before mOpen changes, so the list still counts as open and the
    // destructor tries to close it again.
    mOpen = false;
}

} // namespace ko::render
