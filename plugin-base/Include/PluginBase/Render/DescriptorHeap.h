#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/ObjectWithName.h>

#include <cstdint>

namespace ko::render {

// A contiguous run of descriptor slots taken from one heap; destroying it gives the slots back, so
// the heap must outlive its ranges. Descriptors are written into it by the device's view operations.
class DescriptorRange {
public:
    DescriptorRange() = default;
    virtual ~DescriptorRange() = default;
    DescriptorRange(const DescriptorRange&) = delete;
    DescriptorRange& operator=(const DescriptorRange&) = delete;
};

// A fixed number of descriptor slots of one type, handed out in contiguous ranges.
class DescriptorHeap : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;

    // Throws when the heap has fewer free slots than count.
    virtual OwningPtr<DescriptorRange> GetDescriptorRange(int32_t count) = 0;
};

} // namespace ko::render
