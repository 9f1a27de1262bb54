/*
 * Provides a test device whose factories log each call, build CPU-side fakes or plain base
 * objects, and can be made to throw on demand. Each logged factory goes through Call. Call runs
 * the call hook first, then, under the calls mutex, either throws for an operation marked as
 * failing or appends "<operation> <name>". View creation writes straight into software descriptor
 * ranges, and it is neither logged nor able to fail. Queues created here pass every execution to
 * the device's execute hook, which is read at execution time.
 */
#include "Render/Fake/FakeDevice.h"

#include "Render/Fake/FakeCommands.h"
#include "Render/Fake/FakeResources.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/Sampler.h>

#include <algorithm>

namespace ko::test {

using namespace render;

namespace {

// Every view method writes through this checked cast, so its range must be a software descriptor
// range like those from CreateDescriptorHeap.
DescriptorRangeGeneral& Destination(DescriptorRange* range)
{
    return *KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, range);
}

} // namespace

FakeDevice::FakeDevice(std::string name, Render* render)
    : Device(std::move(name), render)
{
    // Every fake device reports the same fixed texture size limit.
    mMaxTextureSize = 16384;
}

FakeDevice::~FakeDevice()
{
    // Called from the derived destructor body, so the fake's own members still exist while the
    // thread contexts are released.
    ReleaseThreadContexts();
}

OwningPtr<RootSignature> FakeDevice::CreateRootSignature(const std::string& name)
{
    Call("CreateRootSignature", name);
    return MakeOwningAs<RootSignature, FakeRootSignature>(name);
}

OwningPtr<Buffer> FakeDevice::CreateBuffer(const std::string& name, uint64_t size, MemoryType memoryType,
                                           const std::set<BufferUsage>& usages, BufferState initialState,
                                           BufferFlags flags)
{
    // Size validation comes before logging, so a rejected size throws without appearing in
    // Calls().
    ValidateBufferSizeOrThrow(name, size);
    Call("CreateBuffer", name);
    if (memoryType == MemoryType::ReadBack) {
        // Counted only after Call succeeds, so a forced failure leaves the read-back count
        // unchanged.
        ++mReadBackBufferCount;
    }
    return MakeOwningAs<Buffer, FakeBuffer>(name, size, memoryType, usages, initialState, flags);
}

OwningPtr<Texture> FakeDevice::CreateTexture(const std::string& name, const TextureDescription& description,
                                             MemoryType memoryType, TextureState initialState)
{
    Call("CreateTexture", name);
    return MakeOwningAs<Texture, FakeTexture>(name, memoryType, description, initialState);
}

OwningPtr<Sampler> FakeDevice::CreateSampler(const std::string& name, const SamplerDescription& description)
{
    Call("CreateSampler", name);
    // Samplers and graphics pipeline states are plain base objects; only the log entry belongs to
    // the fake.
    return MakeOwning<Sampler>(name, description);
}

OwningPtr<ShaderLibrary> FakeDevice::CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                                                   const ShaderCompileOptions& options)
{
    Call("CreateShaderLibraryFromSource", name);
    return MakeOwningAs<ShaderLibrary, FakeShaderLibraryFromSource>(name, *GetRender(), source, options);
}

OwningPtr<ShaderLibrary> FakeDevice::CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                         const std::set<std::string>& defines)
{
    Call("CreateShaderLibraryFromEmbeddedData", name);
    // The shader bytes come from the render object, looked up by library name and defines.
    return MakeOwningAs<ShaderLibrary, FakeShaderLibrary>(name, GetRender()->GetEmbeddedShaderData(name, defines));
}

OwningPtr<DescriptorHeap> FakeDevice::CreateDescriptorHeap(const std::string& name, DescriptorHeapType type,
                                                           int32_t count)
{
    Call("CreateDescriptorHeap", name);
    return MakeOwningAs<DescriptorHeap, DescriptorHeapGeneral>(name, type, count);
}

void FakeDevice::CreateConstantBufferView(DescriptorRange* range, int32_t index, Buffer* buffer, int32_t offset,
                                          int32_t size)
{
    // View methods skip Call, so they add no entry to Calls() and FailOn cannot make them throw.
    Destination(range).SetConstantBufferView(index, buffer, offset, static_cast<uint32_t>(size));
}

void FakeDevice::CreateShaderResourceBufferView(DescriptorRange* range, int32_t index, Buffer* buffer,
                                                int32_t firstElement, int32_t elementCount, int32_t stride)
{
    Destination(range).SetShaderResourceBufferView(index, buffer, firstElement, elementCount,
                                                   static_cast<uint32_t>(stride));
}

void FakeDevice::CreateUnorderedAccessBufferView(DescriptorRange* range, int32_t index, Buffer* buffer,
                                                 int32_t firstElement, int32_t elementCount, int32_t stride)
{
    Destination(range).SetUnorderedAccessBufferView(index, buffer, firstElement, elementCount,
                                                    static_cast<uint32_t>(stride));
}

void FakeDevice::CreateTextureView(DescriptorRange* range, int32_t index, Texture* texture)
{
    Destination(range).SetTextureView(index, texture);
}

void FakeDevice::CreateUnorderedAccessTextureView(DescriptorRange* range, int32_t index, Texture* texture)
{
    Destination(range).SetUnorderedAccessTextureView(index, texture);
}

void FakeDevice::CreateSamplerView(DescriptorRange* range, int32_t index, Sampler* sampler)
{
    Destination(range).SetSamplerView(index, sampler);
}

void FakeDevice::CreateRenderTargetView(DescriptorRange* range, int32_t index, Texture* texture)
{
    Destination(range).SetRenderTargetView(index, texture);
}

void FakeDevice::CreateDepthStencilView(DescriptorRange* range, int32_t index, Texture* texture)
{
    Destination(range).SetDepthStencilView(index, texture);
}

OwningPtr<RenderPass> FakeDevice::CreateRenderPass(const std::string& name, const RenderPassDescription& description)
{
    Call("CreateRenderPass", name);
    // Logging comes first, so a forced failure throws before the base device builds anything.
    return Device::CreateRenderPass(name, description);
}

OwningPtr<GraphicsPipelineState>
FakeDevice::CreateGraphicsPipelineState(const std::string& name, const GraphicsPipelineStateDescription& description)
{
    Call("CreateGraphicsPipelineState", name);
    return MakeOwning<GraphicsPipelineState>(name, description);
}

OwningPtr<ComputePipelineState>
FakeDevice::CreateComputePipelineState(const std::string& name, const ComputePipelineStateDescription& description)
{
    Call("CreateComputePipelineState", name);
    return MakeOwningAs<ComputePipelineState, FakeComputePipelineState>(name, description);
}

OwningPtr<CommandQueue> FakeDevice::CreateCommandQueue(const std::string& name)
{
    Call("CreateCommandQueue", name);
    // The lambda keeps this device's pointer and checks mExecuteHook on each execution. A hook set
    // after the queue exists still applies, and the device must stay alive while its queues
    // execute lists.
    return MakeOwningAs<CommandQueue, FakeCommandQueue>(name, [this](const FakeCommandList& list) {
        if (mExecuteHook) {
            mExecuteHook(list);
        }
    });
}

int FakeDevice::CountCalls(const std::string& operation) const
{
    // The trailing space stops one operation from matching a longer one: CountCalls("Create")
    // looks for "Create " and does not count "CreateBuffer a".
    const std::string prefix = operation + " ";
    return static_cast<int>(
        std::count_if(mCalls.begin(), mCalls.end(), [&](const std::string& call) { return call.starts_with(prefix); }));
}

void FakeDevice::Call(const std::string& operation, const std::string& name)
{
    if (mCallHook) {
        // The hook runs before the lock is taken, so a test can hold one call here while other
        // threads finish theirs.
        mCallHook(operation);
    }
    std::lock_guard lock(mCallsMutex);
    // The failure check and the append share the lock, and a failing operation throws before it is
    // appended, so failed calls are absent from Calls().
    if (mFailingOperations.contains(operation)) {
        KO_THROW_AS(RenderException, kErrInternalStructDamaged, "Fake failure of {}", operation);
    }
    mCalls.push_back(operation + " " + name);
}

} // namespace ko::test
