/*
 * Implements the VMA-style calls with one dedicated VkDeviceMemory per buffer or image, bound at
 * offset 0. Creation makes the resource, reads its memory requirements, tries the candidate memory
 * types in order, binds, and counts the bytes against the heap, the total and the peak. Mapping is
 * reference-counted per allocation: the first map covers the whole object and the last unmap
 * releases it. Flush and invalidate act on non-coherent memory only, widened to the atom size.
 * Destroying unmaps memory that is still mapped, frees it and subtracts its bytes. The allocator
 * mutex guards the counters and the mapping state.
 */
#include <PluginBase/Render/Vulkan/Allocator/MemoryAllocator.h>

#include "Render/Vulkan/Allocator/AllocatorState.h"
#include "Render/Vulkan/Allocator/MappedRange.h"
#include "Render/Vulkan/Allocator/MemoryTypeChoice.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

using ko::render::allocator::AlignMappedRange;
using ko::render::allocator::GetMemoryTypeCandidates;

// Looks up the memory type in the properties read when the allocator was created.
uint32_t HeapOf(const VmaAllocator_T& allocator, uint32_t memoryType)
{
    return allocator.memoryProperties.memoryTypes[memoryType].heapIndex;
}

VkMemoryPropertyFlags FlagsOf(const VmaAllocator_T& allocator, uint32_t memoryType)
{
    return allocator.memoryProperties.memoryTypes[memoryType].propertyFlags;
}

// One memory object for the requirements, from the first candidate type that has room for it.
VkResult AllocateMemory(VmaAllocator allocator, const VkMemoryRequirements& requirements, VmaMemoryUsage usage,
                        std::unique_ptr<VmaAllocation_T>& allocation)
{
    // Returned as is when there is no candidate type at all.
    VkResult result = VK_ERROR_FEATURE_NOT_PRESENT;
    // Types are tried in the order the candidate list gives, so earlier types are preferred.
    for (uint32_t type : GetMemoryTypeCandidates(allocator->memoryProperties, requirements.memoryTypeBits, usage)) {
        const VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr, requirements.size, type};
        VkDeviceMemory memory = VK_NULL_HANDLE;
        result = allocator->functions.vkAllocateMemory(allocator->device, &info, nullptr, &memory);
        if (result == VK_SUCCESS) {
            // The allocation object is made only after the memory exists.
            allocation = std::make_unique<VmaAllocation_T>();
            allocation->memory = memory;
            allocation->memoryType = type;
            allocation->size = requirements.size;
            return VK_SUCCESS;
        }
        // Only running out of memory moves on to the next type. Any other error stops the search.
        // When every candidate is out of memory, the last such result is returned.
        if (result != VK_ERROR_OUT_OF_DEVICE_MEMORY && result != VK_ERROR_OUT_OF_HOST_MEMORY) {
            return result;
        }
    }
    return result;
}

void FreeMemory(VmaAllocator allocator, VmaAllocation allocation)
{
    // Memory still mapped is unmapped once, whatever the count.
    if (allocation->mapCount > 0) {
        allocator->functions.vkUnmapMemory(allocator->device, allocation->memory);
    }
    allocator->functions.vkFreeMemory(allocator->device, allocation->memory, nullptr);
    // The lock covers only the counters; the Vulkan calls above run outside it.
    std::lock_guard lock(allocator->mutex);
    allocator->heapUsage[HeapOf(*allocator, allocation->memoryType)] -= allocation->size;
    allocator->totalUsage -= allocation->size;
    // The handle is invalid from here on.
    delete allocation;
}

void CountAllocation(VmaAllocator allocator, const VmaAllocation_T& allocation)
{
    std::lock_guard lock(allocator->mutex);
    allocator->heapUsage[HeapOf(*allocator, allocation.memoryType)] += allocation.size;
    allocator->totalUsage += allocation.size;
    // The peak only rises here; vmaResetPeakUsage is the one call that lowers it.
    allocator->peakUsage = std::max(allocator->peakUsage, allocator->totalUsage);
}

void FillAllocationInfo(const VmaAllocation_T& allocation, VmaAllocationInfo* info)
{
    // A null info pointer is allowed and skipped.
    if (info) {
        *info = VmaAllocationInfo{allocation.memoryType, allocation.memory, 0, allocation.size};
    }
}

// The resource-specific steps of creating a buffer or an image with its memory.
template <typename Handle, typename CreateInfo>
struct ResourceFunctions {
    // Captureless lambdas convert to these pointers, so one CreateResource serves both buffers and
    // images.
    VkResult (*create)(VmaAllocator, const CreateInfo*, Handle*);
    void (*destroy)(VmaAllocator, Handle);
    void (*getRequirements)(VmaAllocator, Handle, VkMemoryRequirements*);
    VkResult (*bind)(VmaAllocator, Handle, VkDeviceMemory);
};

const ResourceFunctions<VkBuffer, VkBufferCreateInfo> kBufferFunctions{
    [](VmaAllocator a, const VkBufferCreateInfo* info, VkBuffer* buffer) {
        return a->functions.vkCreateBuffer(a->device, info, nullptr, buffer);
    },
    [](VmaAllocator a, VkBuffer buffer) { a->functions.vkDestroyBuffer(a->device, buffer, nullptr); },
    [](VmaAllocator a, VkBuffer buffer, VkMemoryRequirements* requirements) {
        a->functions.vkGetBufferMemoryRequirements(a->device, buffer, requirements);
    },
    [](VmaAllocator a, VkBuffer buffer, VkDeviceMemory memory) {
        // Offset 0, since the memory object holds only this resource.
        return a->functions.vkBindBufferMemory(a->device, buffer, memory, 0);
    },
};

const ResourceFunctions<VkImage, VkImageCreateInfo> kImageFunctions{
    [](VmaAllocator a, const VkImageCreateInfo* info, VkImage* image) {
        return a->functions.vkCreateImage(a->device, info, nullptr, image);
    },
    [](VmaAllocator a, VkImage image) { a->functions.vkDestroyImage(a->device, image, nullptr); },
    [](VmaAllocator a, VkImage image, VkMemoryRequirements* requirements) {
        a->functions.vkGetImageMemoryRequirements(a->device, image, requirements);
    },
    [](VmaAllocator a, VkImage image, VkDeviceMemory memory) {
        // Offset 0, since the memory object holds only this image.
        return a->functions.vkBindImageMemory(a->device, image, memory, 0);
    },
};

template <typename Handle, typename CreateInfo>
VkResult CreateResource(const ResourceFunctions<Handle, CreateInfo>& functions, VmaAllocator allocator,
                        const CreateInfo* createInfo, const VmaAllocationCreateInfo* allocationCreateInfo,
                        Handle* resource, VmaAllocation* allocationOut, VmaAllocationInfo* allocationInfo)
{
    *resource = VK_NULL_HANDLE;
    *allocationOut = nullptr;
    Handle handle = VK_NULL_HANDLE;
    VkResult result = functions.create(allocator, createInfo, &handle);
    if (result != VK_SUCCESS) {
        return result;
    }
    VkMemoryRequirements requirements{};
    functions.getRequirements(allocator, handle, &requirements);
    std::unique_ptr<VmaAllocation_T> allocation;
    // allocationCreateInfo must not be null; only its usage is read.
    result = AllocateMemory(allocator, requirements, allocationCreateInfo->usage, allocation);
    if (result == VK_SUCCESS) {
        result = functions.bind(allocator, handle, allocation->memory);
        if (result != VK_SUCCESS) {
            // The memory was never counted, so it is freed directly instead of through FreeMemory.
            // The unique_ptr deletes the allocation object.
            allocator->functions.vkFreeMemory(allocator->device, allocation->memory, nullptr);
        }
    }
    if (result != VK_SUCCESS) {
        // Any failure after creation destroys the resource, so nothing is returned half made.
        functions.destroy(allocator, handle);
        return result;
    }
    // Counted only after full success, which matches the subtraction in FreeMemory.
    CountAllocation(allocator, *allocation);
    FillAllocationInfo(*allocation, allocationInfo);
    *resource = handle;
    *allocationOut = allocation.release();
    return VK_SUCCESS;
}

using RangeFunction = PFN_vkFlushMappedMemoryRanges;

VkResult MaintainMappedRange(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                             VkDeviceSize size, RangeFunction function)
{
    // The lock is held through the Vulkan call, so an unmap cannot happen in the middle of it.
    std::lock_guard lock(allocator->mutex);
    // Unmapped memory, or an offset at or past the end, reports a map failure.
    if (allocation->mapCount == 0 || offset >= allocation->size) {
        return VK_ERROR_MEMORY_MAP_FAILED;
    }
    // A size of 0, or coherent memory, needs no call and succeeds.
    if (size == 0 || (FlagsOf(*allocator, allocation->memoryType) & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0) {
        return VK_SUCCESS;
    }
    const auto range = AlignMappedRange(offset, size, allocation->size, allocator->nonCoherentAtomSize);
    const VkMappedMemoryRange mappedRange{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, allocation->memory,
                                          range.offset, range.size};
    return function(allocator->device, 1, &mappedRange);
}

} // namespace

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator)
{
    *pAllocator = nullptr;
    auto allocator = std::make_unique<VmaAllocator_T>();
    allocator->physicalDevice = pCreateInfo->physicalDevice;
    allocator->device = pCreateInfo->device;
    // A missing function set or any unresolved function fails creation; the unique_ptr frees the
    // partly filled allocator.
    if (!pCreateInfo->pVulkanFunctions ||
        !ko::render::allocator::LoadAllocatorFunctions(*pCreateInfo->pVulkanFunctions, pCreateInfo->instance,
                                                        pCreateInfo->device, allocator->functions)) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    VkPhysicalDeviceProperties properties{};
    allocator->functions.vkGetPhysicalDeviceProperties(allocator->physicalDevice, &properties);
    // Clamped to at least 1 so that aligning never divides by zero.
    allocator->nonCoherentAtomSize = std::max<VkDeviceSize>(properties.limits.nonCoherentAtomSize, 1);
    allocator->functions.vkGetPhysicalDeviceMemoryProperties(allocator->physicalDevice, &allocator->memoryProperties);
    *pAllocator = allocator.release();
    return VK_SUCCESS;
}

void vmaDestroyAllocator(VmaAllocator allocator)
{
    // Allocations still alive are not freed by this call.
    delete allocator;
}

void vmaGetHeapBudgets(VmaAllocator allocator, VmaBudget* pBudgets)
{
    std::lock_guard lock(allocator->mutex);
    // pBudgets must have room for memoryHeapCount entries.
    for (uint32_t heap = 0; heap < allocator->memoryProperties.memoryHeapCount; ++heap) {
        // Without a budget query of the driver, the whole heap is taken as this process's budget.
        pBudgets[heap] = VmaBudget{allocator->heapUsage[heap], allocator->memoryProperties.memoryHeaps[heap].size};
    }
}

void vmaGetTotalUsage(VmaAllocator allocator, VmaTotalUsage* pUsage)
{
    std::lock_guard lock(allocator->mutex);
    *pUsage = VmaTotalUsage{allocator->totalUsage, allocator->peakUsage};
}

void vmaResetPeakUsage(VmaAllocator allocator)
{
    std::lock_guard lock(allocator->mutex);
    // The peak starts over from the current usage.
    allocator->peakUsage = allocator->totalUsage;
}

VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer,
                         VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo)
{
    return CreateResource(kBufferFunctions, allocator, pBufferCreateInfo, pAllocationCreateInfo, pBuffer, pAllocation,
                          pAllocationInfo);
}

void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation)
{
    // Either part may be null, so each is released only if present.
    if (buffer != VK_NULL_HANDLE) {
        allocator->functions.vkDestroyBuffer(allocator->device, buffer, nullptr);
    }
    if (allocation) {
        FreeMemory(allocator, allocation);
    }
}

VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo)
{
    return CreateResource(kImageFunctions, allocator, pImageCreateInfo, pAllocationCreateInfo, pImage, pAllocation,
                          pAllocationInfo);
}

void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation)
{
    if (image != VK_NULL_HANDLE) {
        allocator->functions.vkDestroyImage(allocator->device, image, nullptr);
    }
    if (allocation) {
        FreeMemory(allocator, allocation);
    }
}

VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData)
{
    std::lock_guard lock(allocator->mutex);
    // Only the first map calls vkMapMemory, for the whole object; later maps share the pointer and
    // raise the count.
    if (allocation->mapCount == 0) {
        // Memory that is not host-visible cannot be mapped, and the count stays unchanged.
        if ((FlagsOf(*allocator, allocation->memoryType) & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) {
            return VK_ERROR_MEMORY_MAP_FAILED;
        }
        void* data = nullptr;
        const VkResult result =
            allocator->functions.vkMapMemory(allocator->device, allocation->memory, 0, VK_WHOLE_SIZE, 0, &data);
        if (result != VK_SUCCESS) {
            return result;
        }
        allocation->mappedData = data;
    }
    ++allocation->mapCount;
    *ppData = allocation->mappedData;
    return VK_SUCCESS;
}

void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation)
{
    std::lock_guard lock(allocator->mutex);
    // An unmap with nothing mapped is ignored.
    if (allocation->mapCount == 0) {
        return;
    }
    // The memory is unmapped only when the last map is released.
    if (--allocation->mapCount == 0) {
        allocator->functions.vkUnmapMemory(allocator->device, allocation->memory);
        allocation->mappedData = nullptr;
    }
}

VkResult vmaFlushAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset, VkDeviceSize size)
{
    // Makes host writes in the range available to the device.
    return MaintainMappedRange(allocator, allocation, offset, size, allocator->functions.vkFlushMappedMemoryRanges);
}

VkResult vmaInvalidateAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                 VkDeviceSize size)
{
    // Makes device writes in the range visible to the host.
    return MaintainMappedRange(allocator, allocation, offset, size,
                               allocator->functions.vkInvalidateMappedMemoryRanges);
}
