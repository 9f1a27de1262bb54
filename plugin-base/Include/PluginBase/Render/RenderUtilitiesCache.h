#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ko::render {

class DescriptorRange;
class Device;
class RenderPass;
class Sampler;

// The utility objects of one device thread context, made on first use and kept for the context's
// life. Used only by the thread holding the context.
class RenderUtilitiesCache {
public:
    RenderUtilitiesCache() = default;
    // Releases the slots in reverse order of creation, then the samplers and render passes.
    ~RenderUtilitiesCache();
    RenderUtilitiesCache(const RenderUtilitiesCache&) = delete;
    RenderUtilitiesCache& operator=(const RenderUtilitiesCache&) = delete;

    // A one-descriptor range of the calling thread's sampler heap holding the view of a sampler with
    // that description; one per distinct description.
    DescriptorRange* GetSampler(Device& device, const SamplerDescription& description);
    // The render pass "ClearRenderPass" that clears one colour attachment of the format.
    RenderPass* GetClearRenderPass(Device& device, Format format);

    // The object of type T that a utility keeps per context, made by make() (an OwningPtr<T>) on first use.
    template <typename T, typename Make>
    T& GetSlot(Make&& make)
    {
        if (void* found = FindSlot(typeid(T))) {
            return *static_cast<T*>(found);
        }
        OwningPtr<T> object = std::forward<Make>(make)();
        T& result = *object;
        mSlots.emplace_back(typeid(T), OwningPtr<void>(std::move(object)));
        return result;
    }

private:
    void* FindSlot(std::type_index type) const;

    // Sampler descriptors are released before the samplers they view.
    std::unordered_map<std::string, OwningPtr<Sampler>> mSamplers;
    std::unordered_map<std::string, OwningPtr<DescriptorRange>> mSamplerDescriptors;
    std::unordered_map<Format, OwningPtr<RenderPass>> mClearRenderPasses;
    std::vector<std::pair<std::type_index, OwningPtr<void>>> mSlots; // in order of creation
};

} // namespace ko::render
