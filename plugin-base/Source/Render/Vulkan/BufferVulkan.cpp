/*
 * Wraps a Vulkan buffer whose memory VMA allocates in the constructor, with usage flags and memory
 * usage derived from the generic buffer settings. `Map` and `Unmap` keep host and device views
 * coherent: readback buffers are invalidated over the requested range after mapping, and upload
 * buffers are flushed whole before unmapping. `mMapCount` tracks outstanding maps, so `Unmap`
 * rejects an unmapped buffer and `CheckUnmapped` rejects a still-mapped one.
 */
#include <PluginBase/Render/Vulkan/BufferVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <utility>

namespace ko::render {

BufferVulkan::BufferVulkan(DeviceVulkan& device, std::string name, uint64_t size, MemoryType memoryType,
                           std::set<BufferUsage> usages, BufferState initialState, BufferFlags flags)
    : Buffer(std::move(name), size, memoryType, std::move(usages), initialState, flags)
    , mDevice(device)
{
    Init();
}

void BufferVulkan::Init()
{
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = mSize;
    // The Vulkan usage bits depend on the memory type and flags as well as the requested usages.
    bufferInfo.usage = GetBufferUsageFlagsVulkan(mMemoryType, mUsages, mFlags);
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo allocInfo{};
    allocInfo.usage = GetMemoryUsageVulkan(mMemoryType);
    AllocatedResource<VkBuffer> buffer;
    KO_CHECK_VULKAN(vmaCreateBuffer(mDevice.GetAllocator(), &bufferInfo, &allocInfo, &buffer.resource,
                                    &buffer.allocation, nullptr),
                    "vmaCreateBuffer(mDevice.GetAllocator(), &bufferInfo, &allocInfo, &mBuffer, &mAllocation, nullptr)");
    // Ownership of the buffer and its allocation passes to `mBuffer`, together with a destroyer
    // bound to the device's allocator.
    mBuffer = UniqueAllocatedBuffer(buffer, AllocatedBufferDestroyer{mDevice.GetAllocator()});
}

void BufferVulkan::CheckReadRange(int32_t readOffset, int32_t readSize) const
{
    // The offset must lie inside the buffer and the size must fit in what remains. The subtraction
    // runs only after `offset < mSize` has passed, so it cannot wrap. With `mSize` 256 and offset
    // 200, a size of 56 passes and 57 fails. A size of 0 passes.
    if (readOffset < 0 || readSize < 0 || static_cast<uint64_t>(readOffset) >= mSize ||
        static_cast<uint64_t>(readSize) > mSize - static_cast<uint64_t>(readOffset)) {
        KO_FAIL("Failed to map buffer {}: the read range at {} over {} bytes lies outside its {} bytes", GetName(),
                readOffset, readSize, mSize);
    }
}

void* BufferVulkan::Map(int32_t readOffset, int32_t readSize)
{
    // Only readback maps check the range; upload maps ignore both arguments.
    if (mMemoryType == MemoryType::ReadBack) {
        CheckReadRange(readOffset, readSize);
    }
    void* dataPtr = nullptr;
    KO_CHECK_VULKAN(vmaMapMemory(mDevice.GetAllocator(), GetAllocation(), &dataPtr),
                    "vmaMapMemory(mDevice.GetAllocator(), mAllocation, &dataPtr)");
    if (mMemoryType == MemoryType::ReadBack) {
        // Invalidation needs the memory mapped, so it follows the map.
        const VkDeviceSize size = readSize == 0 ? VK_WHOLE_SIZE : static_cast<VkDeviceSize>(readSize);
        const VkResult result = vmaInvalidateAllocation(mDevice.GetAllocator(), GetAllocation(),
                                                        static_cast<VkDeviceSize>(readOffset), size);
        // Unmapping before reporting keeps VMA's mapping balanced, since `mMapCount` is not raised
        // for a failed map.
        if (result != VK_SUCCESS) {
            vmaUnmapMemory(mDevice.GetAllocator(), GetAllocation());
            KO_CHECK_VULKAN(result, "vmaInvalidateAllocation(mDevice.GetAllocator(), mAllocation, readOffset, size)");
        }
    }
    // The count rises only once mapping and any invalidation have succeeded.
    ++mMapCount;
    return dataPtr;
}

void BufferVulkan::Unmap()
{
    if (mMapCount == 0) {
        KO_FAIL("The buffer {} is not mapped.", GetName());
    }
    VkResult flushResult = VK_SUCCESS;
    if (mMemoryType == MemoryType::Upload) {
        // The whole buffer is flushed, whatever range was written, so host writes reach the device
        // before it reads.
        flushResult = vmaFlushAllocation(mDevice.GetAllocator(), GetAllocation(), 0, mSize);
    }
    // Unmap and decrement run even when the flush failed, and the error is reported afterwards, so
    // the count stays matched to VMA's mappings.
    vmaUnmapMemory(mDevice.GetAllocator(), GetAllocation());
    --mMapCount;
    KO_CHECK_VULKAN(flushResult, "vmaFlushAllocation(mDevice.GetAllocator(), mAllocation, 0, GetSize())");
}

void BufferVulkan::CheckUnmapped() const
{
    if (mMapCount != 0) {
        KO_FAIL("The buffer {} must be unmapped.", GetName());
    }
}

} // namespace ko::render
