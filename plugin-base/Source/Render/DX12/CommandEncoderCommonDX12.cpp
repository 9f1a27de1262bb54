/*
 * Holds the DX12 recording helpers that encoders share: transition and unordered-access barriers
 * for textures and buffers, and root-argument setters. The setters bind descriptor tables and
 * buffer root views to the graphics or compute slots of the native list. A transition compares the
 * resource's tracked framework state with the requested one, records a barrier only when one is
 * needed and then stores the new state. The tracked state must therefore match what the GPU sees
 * at that point in the list. Root views are checked for mapping and offset before their GPU
 * address is bound.
 */
#include <PluginBase/Render/DX12/CommandEncoderCommonDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

namespace ko::render {

// The same state never needs a barrier. GpuOnly and ReadBack buffers always get one. Upload
// buffers must already be GenericRead and never get one, so a request to move them elsewhere
// records nothing and leaves the tracked state alone.
bool IsBufferTransitionNeededDX12(MemoryType memoryType, BufferState current, BufferState next)
{
    if (current == next) {
        return false;
    }
    switch (memoryType) {
    case MemoryType::GpuOnly:
    case MemoryType::ReadBack:
        return true;
    case MemoryType::Upload:
        if (current != BufferState::GenericRead) {
            // D3D12 keeps upload-heap resources in GENERIC_READ for their whole life.
            KO_FAIL("Upload buffer must be in GenericRead state.");
        }
        return false;
    default:
        GetHeapTypeDX12(memoryType);
        return false;
    }
}

D3D12_RESOURCE_BARRIER GetTransitionBarrierDX12(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                                D3D12_RESOURCE_STATES after)
{
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.Transition.pResource = resource;
    // One barrier covers every subresource, matching the single state tracked per resource.
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    return barrier;
}

// Orders unordered-access work on the resource across the barrier without changing its state.
D3D12_RESOURCE_BARRIER GetUnorderedAccessBarrierDX12(ID3D12Resource* resource)
{
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.UAV.pResource = resource;
    return barrier;
}

uint64_t CheckBufferRegionDX12(const char* what, int64_t offset, int64_t size, uint64_t bufferSize)
{
    // An offset equal to the buffer size passes as an empty region, and the subtraction cannot
    // wrap because the offset is checked first. With 256 bytes, offset 256 with size 0 passes and
    // offset 200 with size 57 fails.
    if (offset < 0 || size < 0 || static_cast<uint64_t>(offset) > bufferSize ||
        static_cast<uint64_t>(size) > bufferSize - static_cast<uint64_t>(offset)) {
        KO_FAIL("{} of {} bytes at offset {} does not lie inside the buffer's {} bytes", what, size, offset,
                bufferSize);
    }
    return static_cast<uint64_t>(offset);
}

CommandEncoderCommonDX12::CommandEncoderCommonDX12(DeviceDX12& device, CommandListDX12& commandList,
                                                   ID3D12GraphicsCommandList& nativeList)
    : mDevice(device)
    , mCommandList(commandList)
    , mNativeList(nativeList)
{
}

void CommandEncoderCommonDX12::TextureTransitionBarrier(Texture* texture, TextureState newState)
{
    auto* textureDX12 = KO_CHECKED_CAST(TextureDX12, Texture, texture);
    if (textureDX12->mCurrentState == newState) {
        return;
    }
    const D3D12_RESOURCE_STATES before = GetResourceStateDX12(textureDX12->mCurrentState);
    const D3D12_RESOURCE_STATES after = GetResourceStateDX12(newState);
    // Distinct framework states can share one D3D12 state; then no barrier is recorded, but the
    // tracked state still moves to newState.
    if (before != after) {
        const D3D12_RESOURCE_BARRIER barrier =
            GetTransitionBarrierDX12(textureDX12->GetNativeResource(), before, after);
        mNativeList.ResourceBarrier(1, &barrier);
    }
    textureDX12->mCurrentState = newState;
}

void CommandEncoderCommonDX12::BufferTransitionBarrier(Buffer* buffer, BufferState newState)
{
    auto* bufferDX12 = KO_CHECKED_CAST(BufferDX12, Buffer, buffer);
    if (!IsBufferTransitionNeededDX12(bufferDX12->mMemoryType, bufferDX12->mCurrentState, newState)) {
        return;
    }
    const D3D12_RESOURCE_BARRIER barrier =
        GetTransitionBarrierDX12(bufferDX12->GetNativeResource(), GetResourceStateDX12(bufferDX12->mCurrentState),
                                 GetResourceStateDX12(newState));
    mNativeList.ResourceBarrier(1, &barrier);
    bufferDX12->mCurrentState = newState;
}

void CommandEncoderCommonDX12::TextureUnorderedAccessBarrier(Texture* texture)
{
    const auto* textureDX12 = KO_CHECKED_CAST(TextureDX12, Texture, texture);
    const D3D12_RESOURCE_BARRIER barrier = GetUnorderedAccessBarrierDX12(textureDX12->GetNativeResource());
    mNativeList.ResourceBarrier(1, &barrier);
}

void CommandEncoderCommonDX12::BufferUnorderedAccessBarrier(Buffer* buffer)
{
    const auto* bufferDX12 = KO_CHECKED_CAST(BufferDX12, Buffer, buffer);
    const D3D12_RESOURCE_BARRIER barrier = GetUnorderedAccessBarrierDX12(bufferDX12->GetNativeResource());
    mNativeList.ResourceBarrier(1, &barrier);
}

// graphics picks, for every setter, either the graphics or the compute root slots of the native
// list.
RootArgumentsDX12::RootArgumentsDX12(CommandEncoderCommonDX12& common, bool graphics)
    : mCommon(common)
    , mGraphics(graphics)
{
}

void RootArgumentsDX12::SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex)
{
    const auto* rangeDX12 = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, range);
    // The table starts at the handle the range gives for firstIndex.
    const D3D12_GPU_DESCRIPTOR_HANDLE handle = rangeDX12->GetGPUHandle(firstIndex);
    const auto index = static_cast<UINT>(rootIndex);
    if (mGraphics) {
        mCommon.GetNativeList().SetGraphicsRootDescriptorTable(index, handle);
    } else {
        mCommon.GetNativeList().SetComputeRootDescriptorTable(index, handle);
    }
}

D3D12_GPU_VIRTUAL_ADDRESS RootArgumentsDX12::GetRootViewAddress(Buffer* buffer, int32_t offset) const
{
    const auto* bufferDX12 = KO_CHECKED_CAST(BufferDX12, Buffer, buffer);
    // A buffer that is still mapped is refused before its address is bound.
    bufferDX12->CheckUnmapped();
    // Only the start is checked, because a root view binds a bare address with no size: with 256
    // bytes, offset 255 passes and 256 fails.
    if (offset < 0 || static_cast<uint64_t>(offset) >= bufferDX12->mSize) {
        KO_FAIL("A root view of buffer {} cannot start at byte {} of its {}", bufferDX12->GetName(), offset,
                bufferDX12->mSize);
    }
    return bufferDX12->GetGPUVirtualAddress() + static_cast<uint64_t>(offset);
}

// Each of the three root-view setters gets its address from GetRootViewAddress, so all share the
// mapping and offset checks.
void RootArgumentsDX12::SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset)
{
    const D3D12_GPU_VIRTUAL_ADDRESS address = GetRootViewAddress(buffer, offset);
    const auto index = static_cast<UINT>(rootIndex);
    if (mGraphics) {
        mCommon.GetNativeList().SetGraphicsRootConstantBufferView(index, address);
    } else {
        mCommon.GetNativeList().SetComputeRootConstantBufferView(index, address);
    }
}

void RootArgumentsDX12::SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset)
{
    const D3D12_GPU_VIRTUAL_ADDRESS address = GetRootViewAddress(buffer, offset);
    const auto index = static_cast<UINT>(rootIndex);
    if (mGraphics) {
        mCommon.GetNativeList().SetGraphicsRootShaderResourceView(index, address);
    } else {
        mCommon.GetNativeList().SetComputeRootShaderResourceView(index, address);
    }
}

void RootArgumentsDX12::SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset)
{
    const D3D12_GPU_VIRTUAL_ADDRESS address = GetRootViewAddress(buffer, offset);
    const auto index = static_cast<UINT>(rootIndex);
    if (mGraphics) {
        mCommon.GetNativeList().SetGraphicsRootUnorderedAccessView(index, address);
    } else {
        mCommon.GetNativeList().SetComputeRootUnorderedAccessView(index, address);
    }
}

} // namespace ko::render
