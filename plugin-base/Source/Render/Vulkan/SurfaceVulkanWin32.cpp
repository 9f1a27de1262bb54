// Win32 windows, with the module of the process's executable as the surface's instance.
#include "Render/Vulkan/SurfaceVulkan.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <windows.h>

#include <vulkan/vulkan_win32.h>

namespace ko::render {

const char* GetWindowSurfaceExtensionVulkan()
{
    return "VK_KHR_win32_surface";
}

UniqueSurface CreateWindowSurfaceVulkan(VkInstance instance, const SwapChainPlatformDescription& platform)
{
    if (!platform.mHWnd) {
        KO_FAIL("A Win32 swap chain needs a window");
    }
    // The loader gives the function only to an instance that enabled the extension.
    const auto createSurface =
        reinterpret_cast<PFN_vkCreateWin32SurfaceKHR>(vkGetInstanceProcAddr(instance, "vkCreateWin32SurfaceKHR"));
    if (!createSurface) {
        KO_FAIL("The Vulkan instance cannot present to Win32 windows: {} is not enabled",
                GetWindowSurfaceExtensionVulkan());
    }
    VkWin32SurfaceCreateInfoKHR surfaceInfo{VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR};
    surfaceInfo.hinstance = GetModuleHandleW(nullptr);
    surfaceInfo.hwnd = static_cast<HWND>(platform.mHWnd);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(createSurface(instance, &surfaceInfo, nullptr, &surface),
                    "vkCreateWin32SurfaceKHR(instance, &surfaceInfo, nullptr, &mSurface)");
    return UniqueSurface(surface, SurfaceDestroyer{instance});
}

} // namespace ko::render
