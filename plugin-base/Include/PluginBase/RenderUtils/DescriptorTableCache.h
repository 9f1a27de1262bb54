#pragma once

#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ko::render {
class DescriptorHeap;
class DescriptorRange;
class Device;
class ObjectWithName;
} // namespace ko::render

namespace ko {

// What the descriptors of a table view; each kind takes its ranges from one heap of the calling
// thread's device context.
enum class DescriptorTableKind : int32_t {
    TextureShaderResource = 0,  // resource heap
    TextureUnorderedAccess = 1, // resource heap
    Sampler = 2,                // sampler heap
    RenderTarget = 3,           // render-target heap
    DepthStencil = 4,           // depth-stencil heap
};

// The heap of the calling thread's device context that tables of the kind come from.
render::DescriptorHeap& GetDescriptorTableHeap(render::Device& device, DescriptorTableKind kind);

// The descriptor tables one shader pass has built for one command list, kept until that list has
// finished so that a list of resources bound again reuses its written descriptors. Resources are
// told apart by identity, never by content.
class DescriptorTableCache {
public:
    struct Table {
        render::DescriptorRange* range; // owned by the cache
        bool fromCache;                 // false: the caller writes the descriptors before use
    };

    explicit DescriptorTableCache(render::Device& device);
    DescriptorTableCache(const DescriptorTableCache&) = delete;
    DescriptorTableCache& operator=(const DescriptorTableCache&) = delete;

    // The range of one descriptor per resource, in list order. An empty list, or a heap without
    // room, throws and adds nothing.
    Table GetTable(DescriptorTableKind kind, const std::vector<const render::ObjectWithName*>& resources);

private:
    struct Entry {
        OwningPtr<render::DescriptorRange> mRange;
        std::vector<const render::ObjectWithName*> mRemainingResources; // all but the first, in order
    };
    using EntriesByFirstResource = std::unordered_map<const render::ObjectWithName*, std::vector<Entry>>;

    render::Device& mDevice;
    std::unordered_map<DescriptorTableKind, EntriesByFirstResource> mTables;
};

} // namespace ko
