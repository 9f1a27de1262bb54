/*
 * State shared by the allocator's source files. It holds the table of Vulkan functions the
 * allocator calls, the allocator object behind a VmaAllocator handle, and the allocation object
 * behind a VmaAllocation handle. The allocator holds the device, its memory properties, the
 * non-coherent atom size and usage counters. One mutex guards the counters and every allocation's
 * mapping state. Each allocation records its own memory object, memory type, size and map
 * reference count.
 */
#pragma once

#include <PluginBase/Render/Vulkan/Allocator/MemoryAllocator.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace ko::render::allocator {

// The Vulkan functions the allocator calls, fetched through the two loader entry points.
struct AllocatorFunctions {
    // Each entry stays null until LoadAllocatorFunctions resolves it.
    PFN_vkGetPhysicalDeviceProperties vkGetPhysicalDeviceProperties = nullptr;
    PFN_vkGetPhysicalDeviceMemoryProperties vkGetPhysicalDeviceMemoryProperties = nullptr;
    PFN_vkAllocateMemory vkAllocateMemory = nullptr;
    PFN_vkFreeMemory vkFreeMemory = nullptr;
    PFN_vkMapMemory vkMapMemory = nullptr;
    PFN_vkUnmapMemory vkUnmapMemory = nullptr;
    PFN_vkFlushMappedMemoryRanges vkFlushMappedMemoryRanges = nullptr;
    PFN_vkInvalidateMappedMemoryRanges vkInvalidateMappedMemoryRanges = nullptr;
    PFN_vkCreateBuffer vkCreateBuffer = nullptr;
    PFN_vkDestroyBuffer vkDestroyBuffer = nullptr;
    PFN_vkGetBufferMemoryRequirements vkGetBufferMemoryRequirements = nullptr;
    PFN_vkBindBufferMemory vkBindBufferMemory = nullptr;
    PFN_vkCreateImage vkCreateImage = nullptr;
    PFN_vkDestroyImage vkDestroyImage = nullptr;
    PFN_vkGetImageMemoryRequirements vkGetImageMemoryRequirements = nullptr;
    PFN_vkBindImageMemory vkBindImageMemory = nullptr;
};

// False, leaving the table partly filled, when a function is missing.
bool LoadAllocatorFunctions(const VmaVulkanFunctions& loader, VkInstance instance, VkDevice device,
                            AllocatorFunctions& functions);

} // namespace ko::render::allocator

// The object behind a VmaAllocator handle, made by vmaCreateAllocator and deleted by
// vmaDestroyAllocator.
struct VmaAllocator_T {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    ko::render::allocator::AllocatorFunctions functions;
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    // Holds 1 until creation reads the device limit, and is kept at 1 or more so that alignment
    // division never divides by zero.
    VkDeviceSize nonCoherentAtomSize = 1;
    // Guards the usage counts and the mapping state of every allocation.
    std::mutex mutex;
    // Bytes of live allocations per heap index.
    std::array<VkDeviceSize, VK_MAX_MEMORY_HEAPS> heapUsage{};
    VkDeviceSize totalUsage = 0;
    // The highest totalUsage since creation or the last vmaResetPeakUsage.
    VkDeviceSize peakUsage = 0;
};

// A whole memory object per allocation; the resource is bound at offset 0.
struct VmaAllocation_T {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint32_t memoryType = 0;
    VkDeviceSize size = 0;
    // Outstanding maps: the memory stays mapped while this is above 0, and mappedData is the
    // pointer to the whole object.
    int32_t mapCount = 0;
    void* mappedData = nullptr;
};
