// X11 windows. Kept apart because Xlib's headers define macros (None, Bool, Always, ...) that clash
// with the render vocabulary.
#include "Render/Vulkan/SurfaceVulkan.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

#include <cstdint>

namespace ko::render {

const char* GetWindowSurfaceExtensionVulkan()
{
    return "VK_KHR_xlib_surface";
}

UniqueSurface CreateWindowSurfaceVulkan(VkInstance instance, const SwapChainPlatformDescription& platform)
{
    if (!platform.mDisplay || !platform.mHWnd) {
        KO_FAIL("An X11 swap chain needs the window and its display");
    }
    // The loader gives the function only to an instance that enabled the extension.
    const auto createSurface =
        reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(vkGetInstanceProcAddr(instance, "vkCreateXlibSurfaceKHR"));
    if (!createSurface) {
        KO_FAIL("The Vulkan instance cannot present to X11 windows: {} is not enabled",
                GetWindowSurfaceExtensionVulkan());
    }
    VkXlibSurfaceCreateInfoKHR surfaceInfo{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
    surfaceInfo.dpy = static_cast<Display*>(platform.mDisplay);
    surfaceInfo.window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(platform.mHWnd));
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(createSurface(instance, &surfaceInfo, nullptr, &surface),
                    "vkCreateXlibSurfaceKHR(instance, &surfaceInfo, nullptr, &mSurface)");
    return UniqueSurface(surface, SurfaceDestroyer{instance});
}

} // namespace ko::render
