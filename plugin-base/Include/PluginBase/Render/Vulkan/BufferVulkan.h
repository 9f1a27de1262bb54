#pragma once

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <cstdint>
#include <set>
#include <string>

namespace ko::render {

class DeviceVulkan;

// A VkBuffer with memory of its own from the device's allocator.
class BufferVulkan : public Buffer {
public:
    BufferVulkan(DeviceVulkan& device, std::string name, uint64_t size, MemoryType memoryType,
                 std::set<BufferUsage> usages, BufferState initialState, BufferFlags flags);

    // The read range of a read-back buffer must lie inside the buffer; its CPU caches are invalidated
    // over it once mapped. A failed map changes nothing.
    void* Map(int32_t readOffset, int32_t readSize) override;
    // Flushes an upload buffer before the last unmap. Throws for a buffer that is not mapped.
    void Unmap() override;
    // Throws "The buffer {} must be unmapped." while a mapping is open.
    void CheckUnmapped() const;

    VkBuffer GetNativeBuffer() const { return mBuffer.Get().resource; }
    VmaAllocation GetAllocation() const { return mBuffer.Get().allocation; }
    int32_t GetMapCount() const { return mMapCount; }

private:
    void Init();
    void CheckReadRange(int32_t readOffset, int32_t readSize) const;

    DeviceVulkan& mDevice;
    UniqueAllocatedBuffer mBuffer;
    int32_t mMapCount = 0;
};

} // namespace ko::render
