/*
 * Ranks the device memory types a resource may be placed in for a given VMA usage. Each usage maps
 * to flags a type must have, flags it should have and flags it should avoid. A type qualifies when
 * `typeBits` allows it and it has every required flag. The qualifying types are then stable-sorted
 * by a score that counts preferred flags minus avoided flags.
 */
#include "Render/Vulkan/Allocator/MemoryTypeChoice.h"

#include <algorithm>
#include <bit>

namespace ko::render::allocator {
namespace {

struct UsageFlags {
    VmaMemoryUsage usage;
    VkMemoryPropertyFlags required;
    VkMemoryPropertyFlags preferred;
    // Kept free for others where possible: host-visible device memory is scarce on discrete GPUs.
    VkMemoryPropertyFlags avoided;
};

// Usages without a row fall back to the first row. `CPU_TO_GPU` has nothing preferred or avoided,
// so its candidates keep the device's order.
constexpr UsageFlags kUsageFlags[] = {
    {VMA_MEMORY_USAGE_GPU_ONLY, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT},
    {VMA_MEMORY_USAGE_CPU_TO_GPU, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, 0, 0},
    {VMA_MEMORY_USAGE_GPU_TO_CPU, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 0},
};

UsageFlags GetUsageFlags(VmaMemoryUsage usage)
{
    for (const UsageFlags& flags : kUsageFlags) {
        if (flags.usage == usage) {
            return flags;
        }
    }
    // An unlisted usage is treated as `GPU_ONLY`.
    return kUsageFlags[0];
}

int Score(VkMemoryPropertyFlags flags, const UsageFlags& usage)
{
    // For `GPU_ONLY`, a `DEVICE_LOCAL` type scores 1, a `DEVICE_LOCAL|HOST_VISIBLE` type scores
    // 1-1=0, and a `HOST_VISIBLE`-only type scores -1.
    return std::popcount(flags & usage.preferred) - std::popcount(flags & usage.avoided);
}

} // namespace

std::vector<uint32_t> GetMemoryTypeCandidates(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                                              VmaMemoryUsage usage)
{
    const UsageFlags flags = GetUsageFlags(usage);
    std::vector<uint32_t> candidates;
    for (uint32_t type = 0; type < properties.memoryTypeCount; ++type) {
        const VkMemoryPropertyFlags typeFlags = properties.memoryTypes[type].propertyFlags;
        // Bit i of `typeBits` allows type i. The shift stays in range because `memoryTypeCount` is
        // at most `VK_MAX_MEMORY_TYPES` (32).
        if ((typeBits & (1u << type)) != 0 && (typeFlags & flags.required) == flags.required) {
            candidates.push_back(type);
        }
    }
    // The sort is descending by score, and stability keeps equal scores in device order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
        return Score(properties.memoryTypes[a].propertyFlags, flags) >
               Score(properties.memoryTypes[b].propertyFlags, flags);
    });
    return candidates;
}

} // namespace ko::render::allocator
