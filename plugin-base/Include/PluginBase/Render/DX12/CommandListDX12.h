#pragma once

#include <PluginBase/Render/CommandList.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <string>

namespace ko::render {

class CommandQueueDX12;
class DeviceDX12;

// A direct command list recording into an allocator borrowed from its queue, open from its creation
// until it is executed. Destroying it returns the allocator to the queue tagged with the list's last
// submission, so the allocator is reset only once the GPU has finished with it.
class CommandListDX12 : public CommandList {
public:
    CommandListDX12(DeviceDX12& device, CommandQueueDX12& queue, const std::string& name);
    ~CommandListDX12() override;

    // The encoders record only while the list is open.
    OwningPtr<GraphicsCommandEncoder>
    CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription& description) override;
    OwningPtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override;
    OwningPtr<CopyCommandEncoder> CreateCopyCommandEncoder() override;
    // Binds the resource heap and, when given, the sampler heap; both stay bound across
    // ExecuteAndWaitAndContinue.
    void SetDescriptorHeaps(DescriptorHeap* heap, DescriptorHeap* samplerHeap) override;
    bool SupportsBlockingSubmission() const override { return true; }
    // Finished functions and callbacks stay pending; pipeline, root arguments and targets must be set
    // again. A list already executed is only waited for and reopened.
    void ExecuteAndWaitAndContinue() override;

    // Ends recording; the queue calls it when executing the list.
    void Close();
    void OnSubmitted(uint64_t fenceValue) { mLastSubmittedFenceValue = fenceValue; }

    ID3D12GraphicsCommandList* GetNativeCommandList() const { return mCommandList.Get(); }
    ID3D12CommandAllocator* GetCommandAllocator() const { return mCommandAllocator.Get(); }
    DeviceDX12& GetDevice() const { return mDevice; }
    bool IsOpen() const { return mOpen; }

private:
    void Init();
    void ResetAllocator();
    void CheckOpen() const;

    DeviceDX12& mDevice;
    CommandQueueDX12& mQueue;
    Microsoft::WRL::ComPtr<ID3D12GraphicsCommandList> mCommandList;
    Microsoft::WRL::ComPtr<ID3D12CommandAllocator> mCommandAllocator;
    DescriptorHeap* mResourceHeap = nullptr;
    DescriptorHeap* mSamplerHeap = nullptr;
    bool mOpen = false;
    uint64_t mLastSubmittedFenceValue = 0;
};

} // namespace ko::render
