#pragma once

#include <volk.h>

namespace ko::render::allocator {

struct MappedRange {
    VkDeviceSize offset;
    VkDeviceSize size;
};

// The range of a memory object of allocationSize bytes that covers offset and size (VK_WHOLE_SIZE:
// to the end), widened to multiples of the non-coherent atom and cut at the end of the memory,
// which Vulkan accepts as a range end. Needs offset below allocationSize and a size above 0.
MappedRange AlignMappedRange(VkDeviceSize offset, VkDeviceSize size, VkDeviceSize allocationSize, VkDeviceSize atom);

} // namespace ko::render::allocator
