/*
 * Unit tests for the helpers that turn a buffer plus an offset and size, or a first element,
 * element count and stride, into the byte offset and range of a Vulkan descriptor. Each case runs
 * against one 1024-byte fake storage buffer. The cases cover a size of zero meaning "to the end",
 * and the refusal of ranges past the end, negative starts, products that overflow and a null
 * buffer.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DescriptorBufferRangeVulkan.h>

#include "Render/Fake/FakeResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class DescriptorBufferRangeVulkanTest : public ::testing::Test {
protected:
    // The 1024-byte size is the bound that every expected range and the "outside its 1024 bytes"
    // message rely on.
    test::FakeBuffer mBuffer{"Data", 1024, MemoryType::GpuOnly, {BufferUsage::Storage}, BufferState::Common,
                             BufferFlags::None};
};

TEST_F(DescriptorBufferRangeVulkanTest, ConstantBufferRanges)
{
    auto range = GetConstantBufferRangeVulkan(&mBuffer, 256, 64);
    EXPECT_EQ(range.offset, 256u);
    EXPECT_EQ(range.range, 64u);
    // Size 0 covers the buffer from the offset to its end.
    range = GetConstantBufferRangeVulkan(&mBuffer, 256, 0);
    // 1024 - 256 = 768.
    EXPECT_EQ(range.range, 768u);
    range = GetConstantBufferRangeVulkan(&mBuffer, 0, 1024);
    EXPECT_EQ(range.range, 1024u);
}

TEST_F(DescriptorBufferRangeVulkanTest, BufferViewRangesUseFourBytesForRawViews)
{
    // A stride of 0 is a raw view counted in 4-byte elements, so element 8 starts at 8 * 4 = 32
    // and 16 elements span 64 bytes.
    auto range = GetBufferViewRangeVulkan(&mBuffer, 8, 16, 0);
    EXPECT_EQ(range.offset, 32u);
    EXPECT_EQ(range.range, 64u);
    // With stride 16, element 2 starts at 32, and a count of 0 runs to the end: 1024 - 32 = 992.
    range = GetBufferViewRangeVulkan(&mBuffer, 2, 0, 16);
    EXPECT_EQ(range.offset, 32u);
    EXPECT_EQ(range.range, 992u);
    range = GetBufferViewRangeVulkan(&mBuffer, 0, 64, 16);
    EXPECT_EQ(range.range, 1024u);
}

TEST_F(DescriptorBufferRangeVulkanTest, RangesOutsideTheBufferAreRefused)
{
    const auto outside = ThrowsMessage<Exception>(HasSubstr("lies outside its 1024 bytes"));
    // An offset equal to the size is refused even with size 0, so an empty range at the very end
    // is not allowed.
    EXPECT_THAT([&] { GetConstantBufferRangeVulkan(&mBuffer, 1024, 0); }, outside);
    EXPECT_THAT([&] { GetConstantBufferRangeVulkan(&mBuffer, 1000, 64); }, outside);
    EXPECT_THAT([&] { GetConstantBufferRangeVulkan(&mBuffer, -16, 16); }, outside);
    // 60 * 16 = 960 plus 8 * 16 = 128 ends at 1088, past 1024.
    EXPECT_THAT([&] { GetBufferViewRangeVulkan(&mBuffer, 60, 8, 16); }, outside);
    // Products that a 32-bit computation would wrap into the buffer.
    EXPECT_THAT([&] { GetBufferViewRangeVulkan(&mBuffer, 1 << 30, 1, 4); }, outside);
    // INT32_MAX elements of 2^20 bytes is far past the buffer, but the product only stays large if
    // it is computed in wider than 32 bits.
    EXPECT_THAT([&] { GetBufferViewRangeVulkan(&mBuffer, std::numeric_limits<int32_t>::max(), 1, 1 << 20); },
                outside);
    // A negative first element fails with its own message, not the "outside" one.
    EXPECT_THAT([&] { GetBufferViewRangeVulkan(&mBuffer, -1, 1, 4); },
                ThrowsMessage<Exception>(HasSubstr("Invalid buffer view: first element -1")));
    EXPECT_THAT([&] { GetConstantBufferRangeVulkan(nullptr, 0, 0); },
                ThrowsMessage<Exception>(HasSubstr("A buffer view needs a buffer")));
}

} // namespace
} // namespace ko::render
