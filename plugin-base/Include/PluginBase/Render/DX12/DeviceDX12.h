#pragma once

#include <PluginBase/Render/Device.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace ko::render {

class RenderDX12;

// The largest buffer a device addresses with the given virtual-address bits per resource; 128 MiB
// when the device could not tell.
uint64_t GetMaxBufferSizeDX12(std::optional<uint32_t> virtualAddressBitsPerResource);

// The adapter's local memory budget (its dedicated memory when the budget is 0) and what is left of
// it; not valid when neither is known.
VideoMemoryInfo GetVideoMemoryInfoDX12(const DXGI_QUERY_VIDEO_MEMORY_INFO& memory, uint64_t dedicatedVideoMemory);

// One Direct3D 12 device on one adapter: its limits, its memory information and the indirect-command
// signatures.
class DeviceDX12 : public Device {
public:
    DeviceDX12(const std::string& name, RenderDX12& render, Microsoft::WRL::ComPtr<ID3D12Device> device,
               Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter);
    // Drops every thread context while the native device still exists.
    ~DeviceDX12() override;

    OwningPtr<RootSignature> CreateRootSignature(const std::string& name) override;
    OwningPtr<Buffer> CreateBuffer(const std::string& name, uint64_t size, MemoryType memoryType,
                                   const std::set<BufferUsage>& usages, BufferState initialState,
                                   BufferFlags flags) override;
    OwningPtr<Texture> CreateTexture(const std::string& name, const TextureDescription& description,
                                     MemoryType memoryType, TextureState initialState) override;
    OwningPtr<Sampler> CreateSampler(const std::string& name, const SamplerDescription& description) override;
    OwningPtr<ShaderLibrary> CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                                           const ShaderCompileOptions& options) override;
    OwningPtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                 const std::set<std::string>& defines) override;
    OwningPtr<DescriptorHeap> CreateDescriptorHeap(const std::string& name, DescriptorHeapType type,
                                                   int32_t count) override;

    // The view operations check the index against the range and the view against the resource.
    void CreateConstantBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer, int32_t offset,
                                  int32_t size) override;
    void CreateShaderResourceBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer, int32_t firstElement,
                                        int32_t elementCount, int32_t stride) override;
    void CreateUnorderedAccessBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer,
                                         int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;
    void CreateUnorderedAccessTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;
    void CreateSamplerView(DescriptorRange* descriptorRange, int32_t index, Sampler* sampler) override;
    void CreateRenderTargetView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;
    void CreateDepthStencilView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;

    OwningPtr<GraphicsPipelineState> CreateGraphicsPipelineState(
        const std::string& name, const GraphicsPipelineStateDescription& description) override;
    OwningPtr<ComputePipelineState> CreateComputePipelineState(
        const std::string& name, const ComputePipelineStateDescription& description) override;
    VideoMemoryInfo GetVideoMemoryInfo() override;
    // No frame-capture tool attaches to this back end.
    bool IsFrameCaptureAvailable() override { return false; }
    void BeginFrameCapture() override {}
    void EndFrameCapture() override {}
    OwningPtr<CommandQueue> CreateCommandQueue(const std::string& name) override;

    // Made on first use, once, under a lock; a failed creation throws.
    ID3D12CommandSignature* GetDrawCommandSignature();
    ID3D12CommandSignature* GetDrawIndexedCommandSignature();
    ID3D12CommandSignature* GetDispatchCommandSignature();

    // GetDX12ErrorText on this device.
    std::string GetErrorText(HRESULT result) const;

    ID3D12Device* GetNativeDevice() const { return mDevice.Get(); }
    RenderDX12& GetRenderDX12() const { return mRender; }
    // 1 for root signature 1.0, 2 for 1.1.
    uint32_t GetHighestRootSignatureVersion() const { return mHighestRootSignatureVersion; }

private:
    void QueryFeatures();
    ID3D12CommandSignature* GetCommandSignature(Microsoft::WRL::ComPtr<ID3D12CommandSignature>& signature,
                                                D3D12_INDIRECT_ARGUMENT_TYPE type, UINT byteStride);

    RenderDX12& mRender;
    Microsoft::WRL::ComPtr<ID3D12Device> mDevice;
    Microsoft::WRL::ComPtr<IDXGIAdapter3> mAdapter;
    uint64_t mDedicatedVideoMemory = 0;
    uint32_t mHighestRootSignatureVersion = D3D_ROOT_SIGNATURE_VERSION_1_0;
    std::mutex mCommandSignaturesMutex;
    Microsoft::WRL::ComPtr<ID3D12CommandSignature> mDrawCommandSignature;
    Microsoft::WRL::ComPtr<ID3D12CommandSignature> mDrawIndexedCommandSignature;
    Microsoft::WRL::ComPtr<ID3D12CommandSignature> mDispatchCommandSignature;
};

} // namespace ko::render
