/*
 * Provides test helpers that record one-off command buffers, submit them on the device queue and
 * block until the GPU has finished. Run is the core: it allocates a primary buffer from a pool on
 * the graphics queue family, lets the caller record into it, submits under the device's queue
 * mutex, waits for the queue to go idle, then frees the buffer. CopyBuffer and RoundTripImage are
 * wrappers around Run. Each ends with a transfer-to-host barrier so the destination buffer can be
 * mapped and read as soon as the call returns.
 */
#include "Render/Vulkan/GpuCommands.h"

#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <mutex>
#include <stdexcept>

namespace ko::test {
namespace {

// Turns any result other than VK_SUCCESS into a std::runtime_error whose message names the failing
// call.
void Check(VkResult result, const char* call)
{
    if (result != VK_SUCCESS) {
        throw std::runtime_error(render::FormatVulkanCallError(render::VkResultToString(result), call));
    }
}

// Offset is zero-initialised and size is VK_WHOLE_SIZE, so the barrier covers the whole buffer.
// Ignored queue families mean no ownership transfer takes place.
VkBufferMemoryBarrier HostReadBarrier(VkBuffer buffer)
{
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer;
    barrier.size = VK_WHOLE_SIZE;
    return barrier;
}

// The barrier covers only mip level 0 and array layers 0 through layers-1.
VkImageMemoryBarrier LayoutBarrier(VkImage image, VkImageAspectFlags aspect, uint32_t layers, VkImageLayout from,
                                   VkImageLayout to, VkAccessFlags srcAccess, VkAccessFlags dstAccess)
{
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, 1, 0, layers};
    return barrier;
}

} // namespace

GpuCommands::GpuCommands(render::DeviceVulkan& device)
    : mDevice(device)
{
    VkCommandPoolCreateInfo info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    info.queueFamilyIndex = device.GetGraphicsQueueFamilyIndex();
    Check(vkCreateCommandPool(device.GetNativeDevice(), &info, nullptr, &mPool), "vkCreateCommandPool");
}

GpuCommands::~GpuCommands()
{
    vkDestroyCommandPool(mDevice.GetNativeDevice(), mPool, nullptr);
}

void GpuCommands::Run(const std::function<void(VkCommandBuffer)>& record)
{
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = mPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    Check(vkAllocateCommandBuffers(mDevice.GetNativeDevice(), &allocateInfo, &commands), "vkAllocateCommandBuffers");
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each buffer is submitted once and then freed, so the one-time-submit hint holds.
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    Check(vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");
    record(commands);
    Check(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    {
        // vkQueueSubmit needs external synchronisation of the queue. The lock is held through the
        // wait so other threads cannot interleave submissions.
        std::lock_guard lock(mDevice.GetQueueMutex());
        // No fence is used, so completion comes from vkQueueWaitIdle. That call waits for all work
        // on the queue, not only this buffer.
        Check(vkQueueSubmit(mDevice.GetQueue(), 1, &submit, VK_NULL_HANDLE), "vkQueueSubmit");
        Check(vkQueueWaitIdle(mDevice.GetQueue()), "vkQueueWaitIdle");
    }
    // Freeing is only valid once the buffer is no longer pending, which the idle wait above
    // guarantees.
    vkFreeCommandBuffers(mDevice.GetNativeDevice(), mPool, 1, &commands);
}

void GpuCommands::CopyBuffer(VkBuffer source, VkBuffer destination, VkDeviceSize size)
{
    // Capturing by reference is fine because Run invokes the callback synchronously, before this
    // function returns.
    Run([&](VkCommandBuffer commands) {
        const VkBufferCopy region{0, 0, size};
        vkCmdCopyBuffer(commands, source, destination, 1, &region);
        const VkBufferMemoryBarrier barrier = HostReadBarrier(destination);
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                             &barrier, 0, nullptr);
    });
}

void GpuCommands::RoundTripImage(VkBuffer source, VkImage image, VkImageAspectFlags aspect, uint32_t width,
                                 uint32_t height, uint32_t layers, VkBuffer destination)
{
    Run([&](VkCommandBuffer commands) {
        // UNDEFINED as the old layout lets previous contents be discarded. The source access is 0
        // at TOP_OF_PIPE because no earlier work needs to be waited on.
        const VkImageMemoryBarrier toDestination =
            LayoutBarrier(image, aspect, layers, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                          VK_ACCESS_TRANSFER_WRITE_BIT);
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &toDestination);
        // A zero row length and image height mean tightly packed data. For example, width 4,
        // height 2, three layers and 4-byte texels give 32 bytes per layer and 96 in all, starting
        // at buffer offset 0.
        VkBufferImageCopy region{};
        region.imageSubresource = {aspect, 0, 0, layers};
        region.imageExtent = {width, height, 1};
        vkCmdCopyBufferToImage(commands, source, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        // The write-to-read barrier makes the upload visible to the readback, and it moves the
        // image into the layout vkCmdCopyImageToBuffer requires.
        const VkImageMemoryBarrier toSource =
            LayoutBarrier(image, aspect, layers, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr,
                             0, nullptr, 1, &toSource);
        // Reusing the same region gives the destination buffer exactly the packing of the source
        // buffer, so the two can be compared byte for byte.
        vkCmdCopyImageToBuffer(commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination, 1, &region);
        const VkBufferMemoryBarrier barrier = HostReadBarrier(destination);
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                             &barrier, 0, nullptr);
    });
}

} // namespace ko::test
