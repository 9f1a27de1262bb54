#pragma once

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

} // namespace ko::render
