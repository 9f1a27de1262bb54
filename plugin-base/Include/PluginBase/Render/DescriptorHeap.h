#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/DescriptorRange.h>
#include <PluginBase/Render/ObjectWithName.h>

#include <cstdint>

namespace ko::render {

// A fixed number of descriptor slots of one type, handed out in contiguous ranges.
class DescriptorHeap : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;

    // Throws when the heap has fewer free slots than count.
    virtual OwningPtr<DescriptorRange> GetDescriptorRange(int32_t count) = 0;
};

} // namespace ko::render
