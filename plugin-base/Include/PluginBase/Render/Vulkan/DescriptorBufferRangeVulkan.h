#pragma once

#include <volk.h>

#include <cstdint>

namespace ko::render {

class Buffer;

// The bytes of a buffer that one buffer descriptor covers.
struct DescriptorBufferRangeVulkan {
    VkDeviceSize offset = 0;
    VkDeviceSize range = 0;
};

// A constant-buffer view: size 0 runs from the offset to the end of the buffer. Computed in 64 bits;
// a null buffer, a negative value or a range that leaves the buffer throws.
DescriptorBufferRangeVulkan GetConstantBufferRangeVulkan(const Buffer* buffer, int32_t offset, int64_t size);

// A buffer view of elements of stride bytes, 4 for a raw view (stride 0); an element count of 0 runs
// to the end of the buffer. Checked as above.
DescriptorBufferRangeVulkan GetBufferViewRangeVulkan(const Buffer* buffer, int32_t firstElement, int32_t elementCount,
                                                     int64_t stride);

} // namespace ko::render
