#pragma once

#include <volk.h>

// Device memory for the buffers and images of the Vulkan back end. Every resource gets a memory
// object of its own, taken from the memory type that suits its usage. The allocator needs only
// Vulkan 1.0, loads the functions it calls itself and guards its own state, so any thread may call it.

typedef struct VmaAllocator_T* VmaAllocator;
typedef struct VmaAllocation_T* VmaAllocation;

// Where a resource is accessed from; decides its memory type.
typedef enum VmaMemoryUsage {
    // Device-local memory where the device has it, otherwise any memory.
    VMA_MEMORY_USAGE_GPU_ONLY = 1,
    // Host-visible memory written by the CPU and read by the GPU.
    VMA_MEMORY_USAGE_CPU_TO_GPU = 3,
    // Host-visible memory written by the GPU and read by the CPU, cached where the device has it.
    VMA_MEMORY_USAGE_GPU_TO_CPU = 4,
} VmaMemoryUsage;

// The two loader entry points from which the allocator fetches every other function.
typedef struct VmaVulkanFunctions {
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr;
    PFN_vkGetDeviceProcAddr vkGetDeviceProcAddr;
} VmaVulkanFunctions;

typedef struct VmaAllocatorCreateInfo {
    VkPhysicalDevice physicalDevice;
    VkDevice device;
    const VmaVulkanFunctions* pVulkanFunctions;
    VkInstance instance;
} VmaAllocatorCreateInfo;

typedef struct VmaAllocationCreateInfo {
    VmaMemoryUsage usage;
} VmaAllocationCreateInfo;

typedef struct VmaAllocationInfo {
    uint32_t memoryType;
    VkDeviceMemory deviceMemory;
    VkDeviceSize offset;
    VkDeviceSize size;
} VmaAllocationInfo;

// One memory heap: the bytes of the allocator's allocations in it and the bytes it may use.
typedef struct VmaBudget {
    VkDeviceSize usage;
    VkDeviceSize budget;
} VmaBudget;

// The bytes of all the allocator's allocations together: now, and the most they came to at once
// since the allocator was made or its peak was last reset.
typedef struct VmaTotalUsage {
    VkDeviceSize usage;
    VkDeviceSize peak;
} VmaTotalUsage;

// VK_ERROR_INITIALIZATION_FAILED when a needed function cannot be loaded.
VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator);
// Every allocation must have been freed before.
void vmaDestroyAllocator(VmaAllocator allocator);

// Fills one entry per memory heap of the physical device.
void vmaGetHeapBudgets(VmaAllocator allocator, VmaBudget* pBudgets);
void vmaGetTotalUsage(VmaAllocator allocator, VmaTotalUsage* pUsage);
// Starts the peak again from the bytes allocated now.
void vmaResetPeakUsage(VmaAllocator allocator);

// Creates the resource, allocates its memory and binds it; on failure nothing is left behind and
// the outputs are null. pAllocationInfo may be null.
VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer,
                         VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);
void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation);
VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);
void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation);

// Mappings nest: the first maps the whole memory, later ones return the same address, and the
// memory stays mapped until as many unmaps have followed. A failed map changes nothing; memory
// that is not host-visible fails with VK_ERROR_MEMORY_MAP_FAILED.
VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData);
// Ends one mapping; does nothing for an allocation that is not mapped.
void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation);

// Make host writes visible to the device (flush) or device writes visible to the host (invalidate)
// over a byte range of a mapped allocation, widened to the device's non-coherent atom; VK_WHOLE_SIZE
// runs to the end. Nothing to do for host-coherent memory or an empty range. An allocation that is
// not mapped, or a range that starts at or beyond its end, fails with VK_ERROR_MEMORY_MAP_FAILED.
VkResult vmaFlushAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                            VkDeviceSize size);
VkResult vmaInvalidateAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                 VkDeviceSize size);
