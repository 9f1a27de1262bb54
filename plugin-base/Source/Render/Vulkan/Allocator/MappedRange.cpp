/*
 * Computes the atom-aligned range for a flush or invalidate of mapped memory.
 */
#include "Render/Vulkan/Allocator/MappedRange.h"

#include <algorithm>

namespace ko::render::allocator {

MappedRange AlignMappedRange(VkDeviceSize offset, VkDeviceSize size, VkDeviceSize allocationSize, VkDeviceSize atom)
{
    // Comparing size with the bytes left avoids overflow of offset + size, so VK_WHOLE_SIZE
    // reaches the end. Example: offset 100, size 50, memory 1000, atom 64 gives the range {64,
    // 128}.
    const VkDeviceSize end = size > allocationSize - offset ? allocationSize : offset + size;
    const VkDeviceSize alignedBegin = offset / atom * atom;
    const VkDeviceSize alignedEnd = std::min((end + atom - 1) / atom * atom, allocationSize);
    return MappedRange{alignedBegin, alignedEnd - alignedBegin};
}

} // namespace ko::render::allocator
