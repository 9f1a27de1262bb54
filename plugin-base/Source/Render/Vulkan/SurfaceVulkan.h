#pragma once

#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

namespace ko::render {

// The instance extension through which the platform's windows are presented.
const char* GetWindowSurfaceExtensionVulkan();

// A surface for the description's window, through the platform's window-system extension, which the
// instance must have enabled.
UniqueSurface CreateWindowSurfaceVulkan(VkInstance instance, const SwapChainPlatformDescription& platform);

} // namespace ko::render
