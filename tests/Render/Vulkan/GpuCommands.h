#pragma once

#include <PluginBase/Render/Vulkan/DeviceVulkan.h>

#include <functional>

namespace ko::test {

// Records commands into a fresh command buffer of the device's graphics queue family, submits them
// and waits until the device has run them. The copies below leave the buffers ready for host reads.
class GpuCommands {
public:
    explicit GpuCommands(render::DeviceVulkan& device);
    ~GpuCommands();
    GpuCommands(const GpuCommands&) = delete;
    GpuCommands& operator=(const GpuCommands&) = delete;

    void Run(const std::function<void(VkCommandBuffer)>& record);

    void CopyBuffer(VkBuffer source, VkBuffer destination, VkDeviceSize size);
    // Fills every layer of mip 0 of a new (undefined) image from the tightly packed buffer, then
    // copies it back into the second buffer.
    void RoundTripImage(VkBuffer source, VkImage image, VkImageAspectFlags aspect, uint32_t width, uint32_t height,
                        uint32_t layers, VkBuffer destination);

private:
    render::DeviceVulkan& mDevice;
    VkCommandPool mPool = VK_NULL_HANDLE;
};

} // namespace ko::test
