/*
 * Hands out descriptor ranges for ordered lists of resources, and reuses a range when the same
 * kind and the same resources in the same order were asked for before. GetTable looks up a bucket
 * by kind and first resource, then scans it for an equal tail. On a miss it takes a fresh range
 * from the current thread's heap for that kind and records it. Callers use the fromCache flag to
 * decide whether views must still be written into the range.
 */
#include <PluginBase/RenderUtils/DescriptorTableCache.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>

#include <algorithm>

namespace ko {

// Both texture kinds share the resource heap; a kind value outside the listed cases leaves the
// switch and fails.
render::DescriptorHeap& GetDescriptorTableHeap(render::Device& device, DescriptorTableKind kind)
{
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    switch (kind) {
    case DescriptorTableKind::TextureShaderResource:
    case DescriptorTableKind::TextureUnorderedAccess:
        return *context.mResourceHeap;
    case DescriptorTableKind::Sampler:
        return *context.mSamplerHeap;
    case DescriptorTableKind::RenderTarget:
        return *context.mRenderTargetHeap;
    case DescriptorTableKind::DepthStencil:
        return *context.mDepthStencilHeap;
    }
    KO_FAIL("Unknown descriptor table kind {}", static_cast<int32_t>(kind));
}

DescriptorTableCache::DescriptorTableCache(render::Device& device)
    : mDevice(device)
{
}

DescriptorTableCache::Table DescriptorTableCache::GetTable(DescriptorTableKind kind,
                                                          const std::vector<const render::ObjectWithName*>& resources)
{
    if (resources.empty()) {
        KO_FAIL("A descriptor table needs at least one resource");
    }
    // Entries are bucketed by the first resource and store only the rest, e.g. for {A, B, C} the
    // bucket for A holds the tail {B, C}.
    const auto remaining = resources.begin() + 1;
    std::vector<Entry>& entries = mTables[kind][resources.front()];
    const auto match = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        // The four-iterator std::equal also requires equal lengths, so a request for {A, B} does
        // not match a stored {A, B, C}.
        return std::equal(entry.mRemainingResources.begin(), entry.mRemainingResources.end(), remaining,
                          resources.end());
    });
    if (match != entries.end()) {
        return {match->mRange.get(), true};
    }
    OwningPtr<render::DescriptorRange> range =
        GetDescriptorTableHeap(mDevice, kind).GetDescriptorRange(static_cast<int32_t>(resources.size()));
    render::DescriptorRange* result = range.get();
    entries.push_back({std::move(range), {remaining, resources.end()}});
    return {result, false};
}

} // namespace ko
