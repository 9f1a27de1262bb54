/*
 * Per-device caches of small render objects. Samplers are keyed by a string built only from the
 * description fields that differ from a default-constructed SamplerDescription, so equal settings
 * share one sampler and one descriptor range. Clear render passes are kept per format, and
 * type-indexed slots are found by linear search. Each entry is created on first request and lives
 * until the cache is destroyed. The slots are destroyed first, in reverse order, before the other
 * members.
 */
#include <PluginBase/Render/RenderUtilitiesCache.h>

#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/Sampler.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace ko::render {
namespace {

// Each getter widens its field to int32_t, so that all fields can be compared with their defaults
// and printed the same way.
struct SamplerField {
    const char* mName;
    int32_t (*mGet)(const SamplerDescription&);
};

constexpr std::array<SamplerField, 7> kSamplerFields{{
    {"minFilter", [](const SamplerDescription& d) { return static_cast<int32_t>(d.minFilter); }},
    {"magFilter", [](const SamplerDescription& d) { return static_cast<int32_t>(d.magFilter); }},
    {"mipFilter", [](const SamplerDescription& d) { return static_cast<int32_t>(d.mipFilter); }},
    {"maxAnisotropy", [](const SamplerDescription& d) { return d.maxAnisotropy; }},
    {"addressU", [](const SamplerDescription& d) { return static_cast<int32_t>(d.addressU); }},
    {"addressV", [](const SamplerDescription& d) { return static_cast<int32_t>(d.addressV); }},
    {"addressW", [](const SamplerDescription& d) { return static_cast<int32_t>(d.addressW); }},
}};

// "{field=value,...}" over the fields that differ from their defaults; empty for all defaults.
std::string GetSamplerKey(const SamplerDescription& description)
{
    // A default-constructed description supplies the comparison values. For example, changing only
    // maxAnisotropy to 16 yields "{maxAnisotropy=16,}", trailing comma included.
    const SamplerDescription defaults;
    std::string fields;
    for (const SamplerField& field : kSamplerFields) {
        const int32_t value = field.mGet(description);
        if (value != field.mGet(defaults)) {
            fields += fmt::format("{}={},", field.mName, value);
        }
    }
    // Every all-default description maps to the same empty key.
    return fields.empty() ? fields : "{" + fields + "}";
}

} // namespace

RenderUtilitiesCache::~RenderUtilitiesCache()
{
    // Runs before the members are destroyed, so slot contents go first, from last to first, while
    // the samplers and render passes still exist.
    while (!mSlots.empty()) {
        mSlots.pop_back();
    }
}

DescriptorRange* RenderUtilitiesCache::GetSampler(Device& device, const SamplerDescription& description)
{
    const std::string key = GetSamplerKey(description);
    // Descriptions with the same non-default fields get the same range, even if they were made
    // separately.
    if (const auto found = mSamplerDescriptors.find(key); found != mSamplerDescriptors.end()) {
        return found->second.get();
    }
    // Stored only once the view is written, so that a failure leaves no range without a sampler.
    OwningPtr<DescriptorRange> range = device.GetCurrentThreadContext().mSamplerHeap->GetDescriptorRange(1);
    // The sampler takes the key as its name.
    OwningPtr<Sampler> sampler = device.CreateSampler(key, description);
    device.CreateSamplerView(range.get(), 0, sampler.get());
    // The sampler is kept alive beside the range whose view refers to it.
    mSamplers[key] = std::move(sampler);
    return (mSamplerDescriptors[key] = std::move(range)).get();
}

RenderPass* RenderUtilitiesCache::GetClearRenderPass(Device& device, Format format)
{
    if (const auto found = mClearRenderPasses.find(format); found != mClearRenderPasses.end()) {
        return found->second.get();
    }
    // One color attachment, cleared on load, that goes from Common to UnorderedAccess state.
    RenderPassDescription description;
    description.colorAttachmentsCount = 1;
    description.colorAttachments[0].format = format;
    description.colorAttachments[0].loadAction = LoadAction::Clear;
    description.colorAttachments[0].initialState = TextureState::Common;
    description.colorAttachments[0].finalState = TextureState::UnorderedAccess;
    // Built once per format on the first request; later calls return the stored pass.
    return (mClearRenderPasses[format] = device.CreateRenderPass("ClearRenderPass", description)).get();
}

void* RenderUtilitiesCache::FindSlot(std::type_index type) const
{
    const auto found = std::find_if(mSlots.begin(), mSlots.end(), [&](const auto& slot) { return slot.first == type; });
    // Null when no slot holds that type.
    return found == mSlots.end() ? nullptr : found->second.get();
}

} // namespace ko::render
