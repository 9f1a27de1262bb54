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

#include <limits>
#include <utility>

namespace ko::render {

Device::Device(std::string name, Render* render)
    : ObjectWithName(std::move(name))
    , mRender(render)
    , mThreadContexts(MakeOwning<ThreadContextPool>(
          [this](int32_t index, int32_t kind) { return MakeThreadContext(index, kind); }))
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

std::string Device::GetDescription()
{
    const std::size_t contextCount = mThreadContexts->GetContextCount();
    constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
    constexpr uint64_t kMiB = 1024 * 1024;
    const VideoMemoryInfo memory = GetVideoMemoryInfo();
    const std::string memoryLine = memory.valid && memory.totalBytes != 0
                                       ? fmt::format("\n  Available Video Memory: {:.1f}Gb/{:.1f}Gb",
                                                     static_cast<double>(memory.availableBytes) / kGiB,
                                                     static_cast<double>(memory.totalBytes) / kGiB)
                                       : std::string();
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

void Device::ValidateBufferSizeOrThrow(const std::string& name, uint64_t size) const
{
    if (size == 0 || size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        KO_FAIL("Failed to create buffer \"{}\" with size {}.", name, size);
    }
    if (mMaxBufferSize != 0 && size > mMaxBufferSize) {
        KO_FAIL("Failed to create buffer \"{}\" with size {}. Max supported buffer size is {}.", name, size,
                mMaxBufferSize);
    }
}

void Device::ReleaseThreadContexts()
{
    mThreadContexts->ReleaseThreadContexts();
}

Device::ThreadContext Device::MakeThreadContext(int32_t index, int32_t kind)
{
    ThreadContext context;
    context.mIndex = index;
    context.mKind = kind;
    context.mCommandQueue = CreateCommandQueue(fmt::format("Context {}", index));
    context.mResourceHeap =
        CreateDescriptorHeap("PluginBase_CB_SR_UA_Heap", DescriptorHeapType::CbvSrvUav, mDescriptorHeapSizes.cbvSrvUav);
    context.mRenderTargetHeap = CreateDescriptorHeap("PluginBaseRenderTargetHeap", DescriptorHeapType::RenderTarget,
                                                     mDescriptorHeapSizes.renderTarget);
    context.mDepthStencilHeap = CreateDescriptorHeap("PluginBaseDepthStencilHeap", DescriptorHeapType::DepthStencil,
                                                     mDescriptorHeapSizes.depthStencil);
    context.mSamplerHeap =
        CreateDescriptorHeap("PluginBaseSamplerHeap", DescriptorHeapType::Sampler, mDescriptorHeapSizes.sampler);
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
    try {
        mDevice.EndUsingContextByCurrentThread();
    } catch (...) {
        LogCurrentException(true);
    }
}

} // namespace ko::render
