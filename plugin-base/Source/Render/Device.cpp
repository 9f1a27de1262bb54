/*
 * Holds the state shared by every device: a name, the Render pointer, a pool of per-thread
 * contexts and a FreeType font manager. A thread claims a context through
 * BeginUsingContextByCurrentThread, or a CurrentThreadContextGuard, before calling
 * GetCurrentThreadContext or GetRenderUtilities, and ends its use afterwards. The pool builds each
 * context through MakeThreadContext, which asks for a command queue and four descriptor heaps
 * sized from the mutex-guarded heap sizes. The memory and marker-timing methods here return empty
 * values, and the validation helpers reject bad buffer sizes and texture shapes by throwing.
 */
#include <PluginBase/Render/Device.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/Font.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>

#include "Render/ThreadContextPool.h"

#include <fmt/format.h>

#include <bit>
#include <limits>
#include <utility>

namespace ko::render {
namespace {

// What makes the description no texture on any back end; null when a back end may make one. How the
// depth or array size and the mip levels are read differs between the back ends, which check them.
const char* FindTextureShapeProblem(const TextureDescription& d)
{
    // All three are counts, so zero and negatives are rejected first; this also makes the uint32_t
    // cast below exact for every value that reaches it.
    if (d.width < 1 || d.height < 1 || d.sampleCount < 1) {
        return "the width, height and sample count start at 1";
    }
    if (d.dimension == TextureDimension::Texture1D && d.height != 1) {
        return "a 1D texture has a height of 1";
    }
    // Sample counts of 1, 2, 4, 8 and so on pass; 3 or 6 are rejected.
    if (!std::has_single_bit(static_cast<uint32_t>(d.sampleCount))) {
        return "the sample count is a power of two";
    }
    return nullptr;
}

} // namespace

Device::Device(std::string name, Render* render)
    : ObjectWithName(std::move(name))
    , mRender(render)
    , mThreadContexts(MakeOwning<ThreadContextPool>(
          [this](int32_t index, int32_t kind) { return MakeThreadContext(index, kind, GetDescriptorHeapSizes()); }))
    , mFontManager(MakeOwning<FontManager>())
{
}

Device::~Device() = default;

OwningPtr<RenderPass> Device::CreateRenderPass(const std::string& name, const RenderPassDescription& description)
{
    return MakeOwning<RenderPass>(name, description);
}

VideoMemoryInfo Device::GetVideoMemoryInfo()
{
    return {};
}

MemoryUsage Device::GetMemoryUsage()
{
    return {};
}

void Device::ResetPeakMemoryUsage() {}

void Device::SetMarkerTimingEnabled(bool enabled)
{
    if (enabled) {
        // Enabling always throws, while disabling is accepted and does nothing, since timing is
        // never on here.
        KO_FAIL("Device \"{}\" cannot time debug markers", GetName());
    }
}

bool Device::IsMarkerTimingEnabled() const
{
    return false;
}

std::vector<MarkerTiming> Device::TakeMarkerTimings()
{
    return {};
}

std::string Device::GetDescription()
{
    const std::size_t contextCount = mThreadContexts->GetContextCount();
    constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
    constexpr uint64_t kMiB = 1024 * 1024;
    const VideoMemoryInfo memory = GetVideoMemoryInfo();
    // Shown only when memory info is valid with a nonzero total; a total of 8589934592 bytes
    // prints as 8.0Gb.
    const std::string memoryLine = memory.valid && memory.totalBytes != 0
                                       ? fmt::format("\n  Available Video Memory: {:.1f}Gb/{:.1f}Gb",
                                                     static_cast<double>(memory.availableBytes) / kGiB,
                                                     static_cast<double>(memory.totalBytes) / kGiB)
                                       : std::string();
    // The buffer size is divided as an integer, so a 1.5 MiB limit prints as 1Mb.
    return fmt::format(
        "{}:\n  Max Texture Size: {}\n  Max Buffer Size: {}Mb\n  Features: {}\n  Thread Contexts Count: {}{}",
        GetName(), mMaxTextureSize, mMaxBufferSize / kMiB, mWaveOpsSupported ? "+WaveOps" : "-WaveOps", contextCount,
        memoryLine);
}

bool Device::BeginUsingContextByCurrentThread(int32_t kind)
{
    return mThreadContexts->BeginUsingContextByCurrentThread(kind);
}

void Device::EndUsingContextByCurrentThread()
{
    mThreadContexts->EndUsingContextByCurrentThread();
}

Device::ThreadContext& Device::GetCurrentThreadContext()
{
    return mThreadContexts->GetCurrentThreadContext();
}

RenderUtilitiesCache& Device::GetRenderUtilities()
{
    ThreadContext& context = GetCurrentThreadContext();
    // Created on first use and stored in the calling thread's context, so threads using different
    // contexts never share a cache.
    if (!context.mRenderUtilities) {
        context.mRenderUtilities = MakeOwning<RenderUtilitiesCache>();
    }
    return *context.mRenderUtilities;
}

void Device::SetMaxContextsPerKind(int32_t highQuality, int32_t draft)
{
    mThreadContexts->SetMaxContextsPerKind(highQuality, draft);
}

std::array<int32_t, 2> Device::GetMaxContextsPerKind()
{
    return mThreadContexts->GetMaxContextsPerKind();
}

int32_t Device::GetWaitingThreadCount()
{
    return mThreadContexts->GetWaitingThreadCount();
}

void Device::SetDescriptorHeapSizes(const DescriptorHeapSizes& sizes)
{
    // Guarded because the pool's factory lambda reads these sizes through GetDescriptorHeapSizes
    // whenever it builds a context.
    std::lock_guard lock(mDescriptorHeapSizesMutex);
    mDescriptorHeapSizes = sizes;
}

DescriptorHeapSizes Device::GetDescriptorHeapSizes()
{
    std::lock_guard lock(mDescriptorHeapSizesMutex);
    return mDescriptorHeapSizes;
}

void Device::ValidateBufferSizeOrThrow(const std::string& name, uint64_t size) const
{
    // Zero bytes and sizes beyond the int64_t maximum are refused outright, before any device
    // limit is considered.
    if (size == 0 || size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        KO_FAIL("Failed to create buffer \"{}\" with size {}.", name, size);
    }
    // A mMaxBufferSize of zero means no limit is known, so only the first check applies.
    if (mMaxBufferSize != 0 && size > mMaxBufferSize) {
        KO_FAIL("Failed to create buffer \"{}\" with size {}. Max supported buffer size is {}.", name, size,
                mMaxBufferSize);
    }
}

void Device::ValidateTextureDescriptionOrThrow(const std::string& name, const TextureDescription& description) const
{
    if (description.format == Format::Unknown) {
        KO_FAIL("Texture \"{}\" cannot have the format Unknown", name);
    }
    if (const char* problem = FindTextureShapeProblem(description)) {
        KO_FAIL("Texture \"{}\" cannot be {}x{}x{} with {} mip levels and {} samples of quality {}: {}", name,
                description.width, description.height, description.depthOrArraySize, description.mipLevels,
                description.sampleCount, description.sampleQuality, problem);
    }
}

void Device::ReleaseThreadContexts()
{
    mThreadContexts->ReleaseThreadContexts();
}

Device::ThreadContext Device::MakeThreadContext(int32_t index, int32_t kind, const DescriptorHeapSizes& sizes)
{
    ThreadContext context;
    context.mIndex = index;
    context.mKind = kind;
    // Each context gets its own command queue, named after its index, and one heap of each
    // descriptor heap type, each sized from the sizes passed in.
    context.mCommandQueue = CreateCommandQueue(fmt::format("Context {}", index));
    context.mResourceHeap =
        CreateDescriptorHeap("PluginBase_CB_SR_UA_Heap", DescriptorHeapType::CbvSrvUav, sizes.cbvSrvUav);
    context.mRenderTargetHeap =
        CreateDescriptorHeap("PluginBaseRenderTargetHeap", DescriptorHeapType::RenderTarget, sizes.renderTarget);
    context.mDepthStencilHeap =
        CreateDescriptorHeap("PluginBaseDepthStencilHeap", DescriptorHeapType::DepthStencil, sizes.depthStencil);
    context.mSamplerHeap = CreateDescriptorHeap("PluginBaseSamplerHeap", DescriptorHeapType::Sampler, sizes.sampler);
    return context;
}

CurrentThreadContextGuard::CurrentThreadContextGuard(Device& device, int32_t kind)
    : mDevice(device)
    , mAlreadyHadContext(!device.BeginUsingContextByCurrentThread(kind))
{
}

CurrentThreadContextGuard::~CurrentThreadContextGuard()
{
    if (mAlreadyHadContext) {
        return;
    }
    // Exceptions are logged rather than rethrown, since an exception escaping a destructor during
    // unwinding terminates the program.
    try {
        mDevice.EndUsingContextByCurrentThread();
    } catch (...) {
        LogCurrentException(true);
    }
}

} // namespace ko::render
