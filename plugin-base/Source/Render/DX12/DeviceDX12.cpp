/*
 * Wraps a native D3D12 device and its DXGI adapter. At construction it reads the adapter's
 * dedicated memory and queries features: root signature version, largest buffer size and wave-op
 * support. The factory methods then pass these on. Create* methods turn abstract descriptions into
 * DX12 objects. The view methods cast abstract ranges and resources to their DX12 types and write
 * one descriptor at an index of the range. Command signatures for indirect draw and dispatch are
 * created on first use under a mutex and then shared. Destruction releases the thread contexts
 * before the native device.
 */
#include <PluginBase/Render/DX12/DeviceDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/RenderDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderLibraryDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/Render/DX12/ViewsDX12.h>
#include <PluginBase/Render/Sampler.h>

#include <limits>
#include <utility>

namespace ko::render {
namespace {

using Microsoft::WRL::ComPtr;

// Assigned to mMaxTextureSize as is; no device query changes it.
constexpr uint32_t kMaxTextureSize = 16384;
// Largest buffer size used when the device does not report its virtual address bits.
constexpr uint64_t kFallbackMaxBufferSize = 128ull * 1024 * 1024;

} // namespace

// With n address bits the largest size is 2^n - 1, e.g. 40 bits gives 1099511627775. For 63 bits
// or more it returns the largest uint64, which also keeps the shift below the type's width. No
// value at all falls back to 128 MiB.
uint64_t GetMaxBufferSizeDX12(std::optional<uint32_t> virtualAddressBitsPerResource)
{
    if (!virtualAddressBitsPerResource) {
        return kFallbackMaxBufferSize;
    }
    const uint32_t bits = *virtualAddressBitsPerResource;
    return bits < 63 ? (uint64_t{1} << bits) - 1 : std::numeric_limits<uint64_t>::max();
}

VideoMemoryInfo GetVideoMemoryInfoDX12(const DXGI_QUERY_VIDEO_MEMORY_INFO& memory, uint64_t dedicatedVideoMemory)
{
    // The OS budget is preferred and dedicated memory is the fallback. If both are zero the result
    // is left default, i.e. not valid.
    const uint64_t total = memory.Budget != 0 ? memory.Budget : dedicatedVideoMemory;
    if (total == 0) {
        return {};
    }
    VideoMemoryInfo info;
    info.totalBytes = total;
    // Clamped so usage above the total gives 0 instead of wrapping, e.g. total 8 GiB and usage 3
    // GiB gives 5 GiB available.
    info.availableBytes = memory.CurrentUsage < total ? total - memory.CurrentUsage : 0;
    info.valid = true;
    return info;
}

DeviceDX12::DeviceDX12(const std::string& name, RenderDX12& render, ComPtr<ID3D12Device> device,
                       ComPtr<IDXGIAdapter1> adapter)
    : Device(name, &render)
    , mRender(render)
    , mDevice(std::move(device))
{
    // Without IDXGIAdapter3 the device reports no video memory.
    adapter.As(&mAdapter);
    DXGI_ADAPTER_DESC1 desc{};
    // The dedicated size is only used by GetVideoMemoryInfoDX12 when the budget reads zero.
    if (SUCCEEDED(adapter->GetDesc1(&desc))) {
        mDedicatedVideoMemory = desc.DedicatedVideoMemory;
    }
    // Must run after mDevice is set, since every query goes through it.
    QueryFeatures();
}

DeviceDX12::~DeviceDX12()
{
    // Queues, heaps and caches of the contexts hold native objects of the device.
    ReleaseThreadContexts();
    mDevice.Reset();
}

void DeviceDX12::QueryFeatures()
{
    // D3D12 takes HighestVersion as the newest version the caller knows and returns the newest one
    // supported up to it. On failure the member keeps its prior value.
    D3D12_FEATURE_DATA_ROOT_SIGNATURE rootSignature{D3D_ROOT_SIGNATURE_VERSION_1_1};
    if (SUCCEEDED(mDevice->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &rootSignature, sizeof(rootSignature)))) {
        mHighestRootSignatureVersion = rootSignature.HighestVersion;
    }

    mMaxTextureSize = kMaxTextureSize;

    D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT addressSupport{};
    std::optional<uint32_t> addressBits;
    // If this query fails, addressBits stays empty and the buffer limit falls back to the fixed
    // size.
    if (SUCCEEDED(mDevice->CheckFeatureSupport(D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT, &addressSupport,
                                               sizeof(addressSupport)))) {
        addressBits = addressSupport.MaxGPUVirtualAddressBitsPerResource;
    }
    mMaxBufferSize = GetMaxBufferSizeDX12(addressBits);

    D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1{};
    // Wave-op support is only updated when the query succeeds.
    if (SUCCEEDED(mDevice->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS1, &options1, sizeof(options1)))) {
        mWaveOpsSupported = options1.WaveOps != FALSE;
    }
}

std::string DeviceDX12::GetErrorText(HRESULT result) const
{
    return GetDX12ErrorText(mDevice.Get(), result);
}

ID3D12CommandSignature* DeviceDX12::GetDrawCommandSignature()
{
    return GetCommandSignature(mDrawCommandSignature, D3D12_INDIRECT_ARGUMENT_TYPE_DRAW,
                               sizeof(D3D12_DRAW_ARGUMENTS));
}

ID3D12CommandSignature* DeviceDX12::GetDrawIndexedCommandSignature()
{
    return GetCommandSignature(mDrawIndexedCommandSignature, D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED,
                               sizeof(D3D12_DRAW_INDEXED_ARGUMENTS));
}

ID3D12CommandSignature* DeviceDX12::GetDispatchCommandSignature()
{
    return GetCommandSignature(mDispatchCommandSignature, D3D12_INDIRECT_ARGUMENT_TYPE_DISPATCH,
                               sizeof(D3D12_DISPATCH_ARGUMENTS));
}

// Creates the signature once, on first request for its kind. The lock covers both the check and
// the creation, so concurrent callers get the same object. The new signature goes into the shared
// slot only after KO_CHECK_DX12, so the slot never holds an unchecked result.
ID3D12CommandSignature* DeviceDX12::GetCommandSignature(ComPtr<ID3D12CommandSignature>& signature,
                                                        D3D12_INDIRECT_ARGUMENT_TYPE type, UINT byteStride)
{
    std::lock_guard lock(mCommandSignaturesMutex);
    if (!signature) {
        D3D12_INDIRECT_ARGUMENT_DESC argument{};
        argument.Type = type;
        D3D12_COMMAND_SIGNATURE_DESC desc{};
        // Each signature has one argument, so the stride is the size of that argument struct.
        desc.ByteStride = byteStride;
        desc.NumArgumentDescs = 1;
        desc.pArgumentDescs = &argument;
        ComPtr<ID3D12CommandSignature> created;
        // No root signature is passed; D3D12 needs one only when the arguments change root
        // parameters, and draw and dispatch arguments do not.
        KO_CHECK_DX12(mDevice.Get(), mDevice->CreateCommandSignature(&desc, nullptr, IID_PPV_ARGS(&created)),
                      "mDevice->CreateCommandSignature(&desc, nullptr, IID_PPV_ARGS(&signature))");
        signature = std::move(created);
    }
    return signature.Get();
}

OwningPtr<RootSignature> DeviceDX12::CreateRootSignature(const std::string& name)
{
    return MakeOwningAs<RootSignature, RootSignatureDX12>(*mDevice.Get(), mHighestRootSignatureVersion, name);
}

OwningPtr<Buffer> DeviceDX12::CreateBuffer(const std::string& name, uint64_t size, MemoryType memoryType,
                                           const std::set<BufferUsage>& usages, BufferState initialState,
                                           BufferFlags flags)
{
    // Invalid sizes are rejected before any native allocation.
    ValidateBufferSizeOrThrow(name, size);
    OwningPtr<Buffer> buffer =
        MakeOwningAs<Buffer, BufferDX12>(*mDevice.Get(), name, size, memoryType, usages, initialState, flags);
    // Counted once made, so that failed creations do not count.
    if (memoryType == MemoryType::ReadBack) {
        mReadBackBufferCount.fetch_add(1);
    }
    return buffer;
}

OwningPtr<Texture> DeviceDX12::CreateTexture(const std::string& name, const TextureDescription& description,
                                             MemoryType memoryType, TextureState initialState)
{
    ValidateTextureDescriptionOrThrow(name, description);
    return MakeOwningAs<Texture, TextureDX12>(*mDevice.Get(), name, memoryType, description, initialState);
}

OwningPtr<Sampler> DeviceDX12::CreateSampler(const std::string& name, const SamplerDescription& description)
{
    // A sampler has no native object of its own. Its D3D12 sampler descriptor is only written from
    // mDescription when CreateSamplerView is called.
    return MakeOwning<Sampler>(name, description);
}

OwningPtr<ShaderLibrary> DeviceDX12::CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                                                   const ShaderCompileOptions& options)
{
    return MakeOwningAs<ShaderLibrary, ShaderLibraryFromSourceDX12>(mRender, name, source, options);
}

OwningPtr<ShaderLibrary> DeviceDX12::CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                         const std::set<std::string>& defines)
{
    // The embedded shader data is looked up by both name and the set of defines.
    return MakeOwningAs<ShaderLibrary, ShaderLibraryFromEmbeddedDataDX12>(
        name, mRender.GetEmbeddedShaderData(name, defines));
}

OwningPtr<DescriptorHeap> DeviceDX12::CreateDescriptorHeap(const std::string& name, DescriptorHeapType type,
                                                           int32_t count)
{
    // count becomes the heap's capacity in descriptors.
    return MakeOwningAs<DescriptorHeap, DescriptorHeapDX12>(*mDevice.Get(), name, type, count);
}

void DeviceDX12::CreateConstantBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer, int32_t offset,
                                          int32_t size)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, dstRange);
    const auto* bufferDX12 = KO_CHECKED_CAST(BufferDX12, Buffer, buffer);
    const D3D12_CONSTANT_BUFFER_VIEW_DESC desc =
        GetConstantBufferViewDescDX12(bufferDX12->GetGPUVirtualAddress(), bufferDX12->mSize, offset, size);
    // GetCPUHandle checks the index against the range before the native call writes the
    // descriptor.
    mDevice->CreateConstantBufferView(&desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateShaderResourceBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer,
                                                int32_t firstElement, int32_t elementCount, int32_t stride)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, dstRange);
    const auto* bufferDX12 = KO_CHECKED_CAST(BufferDX12, Buffer, buffer);
    const D3D12_SHADER_RESOURCE_VIEW_DESC desc =
        GetBufferShaderResourceViewDescDX12(bufferDX12->mSize, firstElement, elementCount, stride);
    // The view covers elementCount elements of stride bytes from firstElement, checked against the
    // buffer's size by the helper.
    mDevice->CreateShaderResourceView(bufferDX12->GetNativeResource(), &desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateUnorderedAccessBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer,
                                                 int32_t firstElement, int32_t elementCount, int32_t stride)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, dstRange);
    const auto* bufferDX12 = KO_CHECKED_CAST(BufferDX12, Buffer, buffer);
    const D3D12_UNORDERED_ACCESS_VIEW_DESC desc =
        GetBufferUnorderedAccessViewDescDX12(bufferDX12->mSize, firstElement, elementCount, stride);
    // The null counter resource means the view has no UAV counter.
    mDevice->CreateUnorderedAccessView(bufferDX12->GetNativeResource(), nullptr, &desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, descriptorRange);
    const auto* textureDX12 = KO_CHECKED_CAST(TextureDX12, Texture, texture);
    const D3D12_SHADER_RESOURCE_VIEW_DESC desc =
        GetTextureShaderResourceViewDescDX12(textureDX12->GetResourceDescription());
    mDevice->CreateShaderResourceView(textureDX12->GetNativeResource(), &desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateUnorderedAccessTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, descriptorRange);
    const auto* textureDX12 = KO_CHECKED_CAST(TextureDX12, Texture, texture);
    const D3D12_UNORDERED_ACCESS_VIEW_DESC desc =
        GetTextureUnorderedAccessViewDescDX12(textureDX12->GetResourceDescription());
    mDevice->CreateUnorderedAccessView(textureDX12->GetNativeResource(), nullptr, &desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateSamplerView(DescriptorRange* descriptorRange, int32_t index, Sampler* sampler)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, descriptorRange);
    // Unlike the other arguments, the sampler is not cast to a DX12 type, so null is checked here.
    if (!sampler) {
        KO_FAIL("Failed to create a sampler view without a sampler");
    }
    const D3D12_SAMPLER_DESC desc = GetSamplerDescDX12(sampler->mDescription);
    mDevice->CreateSampler(&desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateRenderTargetView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, descriptorRange);
    const auto* textureDX12 = KO_CHECKED_CAST(TextureDX12, Texture, texture);
    const D3D12_RENDER_TARGET_VIEW_DESC desc = GetRenderTargetViewDescDX12(textureDX12->mDescription);
    // The render-target view is derived from the texture's own description, not from a render
    // pass.
    mDevice->CreateRenderTargetView(textureDX12->GetNativeResource(), &desc, range->GetCPUHandle(index));
}

void DeviceDX12::CreateDepthStencilView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    const auto* range = KO_CHECKED_CAST(DescriptorRangeDX12, DescriptorRange, descriptorRange);
    const auto* textureDX12 = KO_CHECKED_CAST(TextureDX12, Texture, texture);
    const D3D12_DEPTH_STENCIL_VIEW_DESC desc = GetDepthStencilViewDescDX12(textureDX12->mDescription);
    mDevice->CreateDepthStencilView(textureDX12->GetNativeResource(), &desc, range->GetCPUHandle(index));
}

OwningPtr<GraphicsPipelineState>
DeviceDX12::CreateGraphicsPipelineState(const std::string& name, const GraphicsPipelineStateDescription& description)
{
    return MakeOwningAs<GraphicsPipelineState, GraphicsPipelineStateDX12>(*mDevice.Get(), name, description);
}

OwningPtr<ComputePipelineState>
DeviceDX12::CreateComputePipelineState(const std::string& name, const ComputePipelineStateDescription& description)
{
    return MakeOwningAs<ComputePipelineState, ComputePipelineStateDX12>(*mDevice.Get(), name, description);
}

VideoMemoryInfo DeviceDX12::GetVideoMemoryInfo()
{
    DXGI_QUERY_VIDEO_MEMORY_INFO memory{};
    // Node 0 and the local segment group are queried. A device without IDXGIAdapter3, or a failed
    // query, yields an invalid default result.
    if (!mAdapter || FAILED(mAdapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &memory))) {
        return {};
    }
    return GetVideoMemoryInfoDX12(memory, mDedicatedVideoMemory);
}

OwningPtr<CommandQueue> DeviceDX12::CreateCommandQueue(const std::string& name)
{
    return MakeOwningAs<CommandQueue, CommandQueueDX12>(*this, name);
}

} // namespace ko::render
