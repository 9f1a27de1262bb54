#include <PluginBase/Render/Vulkan/DescriptorBufferRangeVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>

namespace ko::render {
namespace {

constexpr int64_t kRawViewStride = 4;

// The range from offset over size bytes, or to the end for size 0, checked against the buffer.
DescriptorBufferRangeVulkan CheckRange(const Buffer* buffer, int64_t offset, int64_t size)
{
    if (!buffer) {
        KO_FAIL("A buffer view needs a buffer");
    }
    const auto bufferSize = static_cast<int64_t>(buffer->mSize);
    if (offset < 0 || size < 0 || offset >= bufferSize || size > bufferSize - offset) {
        KO_FAIL("The view of buffer \"{}\" at offset {} over {} bytes lies outside its {} bytes", buffer->GetName(),
                offset, size, bufferSize);
    }
    const int64_t range = size != 0 ? size : bufferSize - offset;
    return {static_cast<VkDeviceSize>(offset), static_cast<VkDeviceSize>(range)};
}

} // namespace

DescriptorBufferRangeVulkan GetConstantBufferRangeVulkan(const Buffer* buffer, int32_t offset, int64_t size)
{
    return CheckRange(buffer, offset, size);
}

DescriptorBufferRangeVulkan GetBufferViewRangeVulkan(const Buffer* buffer, int32_t firstElement, int32_t elementCount,
                                                     int64_t stride)
{
    if (firstElement < 0 || elementCount < 0 || stride < 0 || stride > UINT32_MAX) {
        KO_FAIL("Invalid buffer view: first element {}, element count {}, stride {}", firstElement, elementCount,
                stride);
    }
    // Element values of 32 bits and strides below 2^32: the products fit in 64 bits.
    const int64_t elementSize = stride != 0 ? stride : kRawViewStride;
    return CheckRange(buffer, firstElement * elementSize, elementCount * elementSize);
}

} // namespace ko::render
