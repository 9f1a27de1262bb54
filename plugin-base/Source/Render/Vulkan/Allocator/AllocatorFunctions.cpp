/*
 * Fills the allocator's Vulkan function table through the loader's vkGetInstanceProcAddr and
 * vkGetDeviceProcAddr. The two physical-device queries are fetched as instance functions and the
 * memory, buffer and image calls as device functions. Loading stops at the first name that
 * resolves to null and reports false. Entries after that name keep whatever they held before. Both
 * loader entry points must be present before any lookup is tried.
 */
#include "Render/Vulkan/Allocator/AllocatorState.h"

namespace ko::render::allocator {
namespace {

template <typename Function>
bool LoadInstanceFunction(const VmaVulkanFunctions& loader, VkInstance instance, const char* name,
                          Function& function)
{
    // Turns the generic PFN_vkVoidFunction into the typed pointer of the table entry.
    function = reinterpret_cast<Function>(loader.vkGetInstanceProcAddr(instance, name));
    return function != nullptr;
}

template <typename Function>
bool LoadDeviceFunction(const VmaVulkanFunctions& loader, VkDevice device, const char* name, Function& function)
{
    // A device-level lookup, so the pointer is for this device.
    function = reinterpret_cast<Function>(loader.vkGetDeviceProcAddr(device, name));
    return function != nullptr;
}

} // namespace

bool LoadAllocatorFunctions(const VmaVulkanFunctions& loader, VkInstance instance, VkDevice device,
                            AllocatorFunctions& f)
{
    // Without either entry point nothing can be loaded, and the table is left untouched.
    if (!loader.vkGetInstanceProcAddr || !loader.vkGetDeviceProcAddr) {
        return false;
    }
    // The && chain short-circuits, so the first missing function ends the loading.
    return LoadInstanceFunction(loader, instance, "vkGetPhysicalDeviceProperties", f.vkGetPhysicalDeviceProperties) &&
           LoadInstanceFunction(loader, instance, "vkGetPhysicalDeviceMemoryProperties",
                                f.vkGetPhysicalDeviceMemoryProperties) &&
           LoadDeviceFunction(loader, device, "vkAllocateMemory", f.vkAllocateMemory) &&
           LoadDeviceFunction(loader, device, "vkFreeMemory", f.vkFreeMemory) &&
           LoadDeviceFunction(loader, device, "vkMapMemory", f.vkMapMemory) &&
           LoadDeviceFunction(loader, device, "vkUnmapMemory", f.vkUnmapMemory) &&
           LoadDeviceFunction(loader, device, "vkFlushMappedMemoryRanges", f.vkFlushMappedMemoryRanges) &&
           LoadDeviceFunction(loader, device, "vkInvalidateMappedMemoryRanges", f.vkInvalidateMappedMemoryRanges) &&
           LoadDeviceFunction(loader, device, "vkCreateBuffer", f.vkCreateBuffer) &&
           LoadDeviceFunction(loader, device, "vkDestroyBuffer", f.vkDestroyBuffer) &&
           LoadDeviceFunction(loader, device, "vkGetBufferMemoryRequirements", f.vkGetBufferMemoryRequirements) &&
           LoadDeviceFunction(loader, device, "vkBindBufferMemory", f.vkBindBufferMemory) &&
           LoadDeviceFunction(loader, device, "vkCreateImage", f.vkCreateImage) &&
           LoadDeviceFunction(loader, device, "vkDestroyImage", f.vkDestroyImage) &&
           LoadDeviceFunction(loader, device, "vkGetImageMemoryRequirements", f.vkGetImageMemoryRequirements) &&
           LoadDeviceFunction(loader, device, "vkBindImageMemory", f.vkBindImageMemory);
}

} // namespace ko::render::allocator
