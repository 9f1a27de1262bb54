#pragma once

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/DX12/CommandListDX12.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>

namespace ko::render {

class DeviceDX12;

// Whether a buffer moving to the state needs a barrier. Upload buffers stay in GenericRead and need
// none; in any other state they throw "Upload buffer must be in GenericRead state.".
bool IsBufferTransitionNeededDX12(MemoryType memoryType, BufferState current, BufferState next);
// Every subresource, no flags.
D3D12_RESOURCE_BARRIER GetTransitionBarrierDX12(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                                D3D12_RESOURCE_STATES after);
D3D12_RESOURCE_BARRIER GetUnorderedAccessBarrierDX12(ID3D12Resource* resource);
// The bytes [offset, offset + size) as unsigned values; throws unless they lie inside the buffer.
uint64_t CheckBufferRegionDX12(const char* what, int64_t offset, int64_t size, uint64_t bufferSize);

// Records barriers on the native list and keeps the resources' stored states in step; shared by the
// three encoders. The native list is the command list's, or a stand-in in tests.
class CommandEncoderCommonDX12 {
public:
    CommandEncoderCommonDX12(DeviceDX12& device, CommandListDX12& commandList,
                             ID3D12GraphicsCommandList& nativeList);

    // Nothing is recorded when the state is unchanged, or when it changes between two framework
    // states of the same native state (Common and Present), which Direct3D 12 would reject.
    void TextureTransitionBarrier(Texture* texture, TextureState newState);
    void BufferTransitionBarrier(Buffer* buffer, BufferState newState);
    void TextureUnorderedAccessBarrier(Texture* texture);
    void BufferUnorderedAccessBarrier(Buffer* buffer);

    DeviceDX12& GetDevice() const { return mDevice; }
    CommandListDX12& GetCommandList() const { return mCommandList; }
    ID3D12GraphicsCommandList& GetNativeList() const { return mNativeList; }

private:
    DeviceDX12& mDevice;
    CommandListDX12& mCommandList;
    ID3D12GraphicsCommandList& mNativeList;
};

// The barrier slots of every encoder.
template <typename Interface>
class CommandEncoderDX12 : public Interface {
public:
    CommandEncoderDX12(DeviceDX12& device, CommandListDX12& commandList, ID3D12GraphicsCommandList& nativeList)
        : mCommon(device, commandList, nativeList)
    {
    }

    void TextureTransitionBarrier(Texture* texture, TextureState newState) override
    {
        mCommon.TextureTransitionBarrier(texture, newState);
    }
    // Direct3D 12 has no pipeline stages in its barriers.
    void BufferTransitionBarrier(Buffer* buffer, BufferState newState, PipelineStage, PipelineStage) override
    {
        mCommon.BufferTransitionBarrier(buffer, newState);
    }
    void TextureUnorderedAccessBarrier(Texture* texture) override { mCommon.TextureUnorderedAccessBarrier(texture); }
    void BufferUnorderedAccessBarrier(Buffer* buffer) override { mCommon.BufferUnorderedAccessBarrier(buffer); }
    // Targets stay bound until another graphics encoder binds its own.
    void EndEncoding() override {}

protected:
    ID3D12GraphicsCommandList& NativeList() const { return mCommon.GetNativeList(); }

    CommandEncoderCommonDX12 mCommon;
};

// Binds root arguments with the graphics or the compute root calls.
class RootArgumentsDX12 {
public:
    RootArgumentsDX12(CommandEncoderCommonDX12& common, bool graphics);

    void SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex);
    // The buffer must be unmapped and the offset inside it.
    void SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset);
    void SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset);
    void SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset);

private:
    D3D12_GPU_VIRTUAL_ADDRESS GetRootViewAddress(Buffer* buffer, int32_t offset) const;

    CommandEncoderCommonDX12& mCommon;
    const bool mGraphics;
};

// The slots graphics and compute encoders share.
template <typename Interface, bool Graphics>
class GraphicsAndComputeCommandEncoderDX12 : public CommandEncoderDX12<Interface> {
public:
    GraphicsAndComputeCommandEncoderDX12(DeviceDX12& device, CommandListDX12& commandList,
                                         ID3D12GraphicsCommandList& nativeList)
        : CommandEncoderDX12<Interface>(device, commandList, nativeList)
        , mRootArguments(this->mCommon, Graphics)
    {
    }

    void SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex) override
    {
        mRootArguments.SetRootDescriptorTable(rootIndex, range, firstIndex);
    }
    void SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) override
    {
        mRootArguments.SetRootConstantBufferView(rootIndex, buffer, offset);
    }
    void SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) override
    {
        mRootArguments.SetRootShaderResourceBufferView(rootIndex, buffer, offset);
    }
    void SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) override
    {
        mRootArguments.SetRootUnorderedAccessBufferView(rootIndex, buffer, offset);
    }
    void SetDescriptorHeaps(DescriptorHeap* resourceHeap, DescriptorHeap* samplerHeap) override
    {
        this->mCommon.GetCommandList().SetDescriptorHeaps(resourceHeap, samplerHeap);
    }
    CommandList& GetCommandList() const override { return this->mCommon.GetCommandList(); }

private:
    RootArgumentsDX12 mRootArguments;
};

} // namespace ko::render
