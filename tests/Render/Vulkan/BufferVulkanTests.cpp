/*
 * Exercises the Vulkan buffers of the device that the VulkanTest fixture provides. The tests cover
 * bytes that travel up through GPU copies and come back, nested mapping counts, the checks made
 * before anything is created, the description and state a buffer keeps, the device's memory
 * accounting, and buffer views written into a general descriptor range. Most tests create buffers
 * through Create, which fixes the initial state to Common, and reach Vulkan-only members through
 * AsVulkan.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>

#include "Render/Fake/FakeResources.h"
#include "Render/Vulkan/GpuCommands.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::BufferFlags;
using render::BufferState;
using render::BufferUsage;
using render::BufferVulkan;
using render::MemoryType;

class BufferVulkanTest : public VulkanTest {
protected:
    OwningPtr<render::Buffer> Create(const std::string& name, uint64_t size, MemoryType memoryType,
                                     std::set<BufferUsage> usages = {}, BufferFlags flags = BufferFlags::None)
    {
        // Every buffer made here starts in BufferState::Common; a test that needs another starting
        // state calls CreateBuffer directly.
        return GetDevice().CreateBuffer(name, size, memoryType, usages, BufferState::Common, flags);
    }

    // A dynamic_cast to a reference throws std::bad_cast when the buffer is not a BufferVulkan,
    // instead of handing back a wrong pointer.
    static BufferVulkan& AsVulkan(const OwningPtr<render::Buffer>& buffer) { return dynamic_cast<BufferVulkan&>(*buffer); }
};

TEST_F(BufferVulkanTest, DataGoesUpThroughTheGpuAndComesBack)
{
    constexpr uint64_t kSize = 4096;
    auto upload = Create("Upload", kSize, MemoryType::Upload);
    auto gpu = Create("Gpu", kSize, MemoryType::GpuOnly, {BufferUsage::Storage});
    auto readBack = Create("ReadBack", kSize, MemoryType::ReadBack);

    std::vector<uint8_t> pattern(kSize);
    // Counting up from 7 in bytes wraps at 256, so the pattern runs 7 to 255, then 0, 1 and so on,
    // repeating every 256 bytes; a shifted copy would not match.
    std::iota(pattern.begin(), pattern.end(), uint8_t{7});
    std::memcpy(upload->Map(0, 0), pattern.data(), kSize);
    upload->Unmap();

    GpuCommands commands(GetDevice());
    // Nothing is written to the read-back buffer except through the GpuOnly buffer, so matching
    // bytes show that both GPU copies ran in order.
    commands.CopyBuffer(AsVulkan(upload).GetNativeBuffer(), AsVulkan(gpu).GetNativeBuffer(), kSize);
    commands.CopyBuffer(AsVulkan(gpu).GetNativeBuffer(), AsVulkan(readBack).GetNativeBuffer(), kSize);

    const auto* data = static_cast<const uint8_t*>(readBack->Map(0, 0));
    EXPECT_EQ(std::vector<uint8_t>(data, data + kSize), pattern);
    // A partial read range still maps the buffer from its first byte.
    EXPECT_EQ(readBack->Map(256, 64), data);
    // Two Unmaps, one for each Map above: the mappings nest and are counted, as the next test
    // shows.
    readBack->Unmap();
    readBack->Unmap();
}

TEST_F(BufferVulkanTest, MappingsNestAndEveryUnmapNeedsAMap)
{
    auto buffer = Create("Nested", 1024, MemoryType::ReadBack);
    auto& vulkan = AsVulkan(buffer);
    void* first = buffer->Map(0, 0);
    // A second Map returns the same pointer and raises the count to 2 instead of mapping again.
    EXPECT_EQ(buffer->Map(256, 64), first);
    EXPECT_EQ(vulkan.GetMapCount(), 2);
    buffer->Unmap();
    // With one mapping still open, CheckUnmapped throws, and the message names the buffer.
    EXPECT_THAT([&] { vulkan.CheckUnmapped(); },
                ThrowsMessage<Exception>(HasSubstr("\"The buffer Nested must be unmapped.\"")));
    buffer->Unmap();
    EXPECT_NO_THROW(vulkan.CheckUnmapped());
    // An Unmap with no Map left throws, and the count stays at 0 instead of going below it.
    EXPECT_THAT([&] { buffer->Unmap(); }, ThrowsMessage<Exception>(HasSubstr("\"The buffer Nested is not mapped.\"")));
    EXPECT_EQ(vulkan.GetMapCount(), 0);
}

TEST_F(BufferVulkanTest, SizesAndFlagsAreCheckedBeforeAnythingIsCreated)
{
    EXPECT_THAT([&] { Create("Empty", 0, MemoryType::ReadBack); },
                ThrowsMessage<Exception>(HasSubstr("Failed to create buffer \"Empty\" with size 0.")));
    // One byte more than the device's limit.
    const uint64_t tooBig = GetDevice().mMaxBufferSize + 1;
    EXPECT_THAT([&] { Create("Huge", tooBig, MemoryType::GpuOnly); },
                ThrowsMessage<Exception>(HasSubstr("Max supported buffer size is")));
    // The flags value 5 fails the conversion to Vulkan flags, and the message carries the number.
    EXPECT_THAT([&] { Create("Odd", 64, MemoryType::GpuOnly, {}, static_cast<BufferFlags>(5)); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get the Vulkan resource flags for the value of 5\"")));
    // The failed ReadBack create of "Empty" did not count; only the ReadBack buffer created below
    // raises the counter, to 1.
    EXPECT_EQ(GetDevice().mReadBackBufferCount.load(), 0u);
    auto readBack = Create("Counted", 64, MemoryType::ReadBack);
    EXPECT_EQ(GetDevice().mReadBackBufferCount.load(), 1u);
}

TEST_F(BufferVulkanTest, BuffersKeepTheirDescriptionAndState)
{
    auto buffer = GetDevice().CreateBuffer("Vertices", 96, MemoryType::GpuOnly, {BufferUsage::Vertex},
                                           BufferState::CopyDest, BufferFlags::AllowUnorderedAccess);
    EXPECT_EQ(buffer->GetName(), "Vertices");
    EXPECT_EQ(buffer->mSize, 96u);
    EXPECT_EQ(buffer->mCurrentState, BufferState::CopyDest);
    // The view carries the stride it is asked for, 12 bytes here, which gives 8 vertices over the
    // 96 bytes.
    EXPECT_EQ(buffer->GetVertexBufferView(12).mStride, 12);
    EXPECT_NE(AsVulkan(buffer).GetNativeBuffer(), VK_NULL_HANDLE);
}

TEST_F(BufferVulkanTest, TheDeviceCountsTheMemoryOfItsBuffersAndKeepsThePeak)
{
    render::Device& device = GetDevice();
    // After the reset the peak equals the current figure, which the next check relies on.
    device.ResetPeakMemoryUsage();
    const render::MemoryUsage before = device.GetMemoryUsage();
    ASSERT_TRUE(before.valid);
    EXPECT_EQ(before.peakBytes, before.currentBytes);
    constexpr uint64_t kSize = 1 << 20;
    {
        auto storage = Create("Storage", kSize, MemoryType::GpuOnly, {BufferUsage::Storage});
        auto readBack = Create("ReadBack", kSize, MemoryType::ReadBack);
        const render::MemoryUsage held = device.GetMemoryUsage();
        // The check is at least, not exactly, the 2 MiB requested, so counting more than the
        // requested size for a buffer still passes.
        EXPECT_GE(held.currentBytes, before.currentBytes + 2 * kSize);
        EXPECT_EQ(held.peakBytes, held.currentBytes);
    }
    // Both buffers were destroyed at the end of the block, so the current figure falls back
    // exactly while the peak keeps the high mark.
    const render::MemoryUsage after = device.GetMemoryUsage();
    EXPECT_EQ(after.currentBytes, before.currentBytes);
    EXPECT_GE(after.peakBytes, before.currentBytes + 2 * kSize);
    device.ResetPeakMemoryUsage();
    // A second reset brings the peak down to the current figure again.
    EXPECT_EQ(device.GetMemoryUsage().peakBytes, before.currentBytes);
}

// Derives only from DescriptorRange and not from DescriptorRangeGeneral, so the device's
// conversion of it to a general range fails.
class FakeRange : public render::DescriptorRange {};

TEST_F(BufferVulkanTest, BufferViewsBecomeCheckedDescriptorRecords)
{
    auto heap = GetDevice().CreateDescriptorHeap("Heap", render::DescriptorHeapType::CbvSrvUav, 8);
    // Takes 4 of the heap's 8 slots: slots 0 to 2 get valid views, and slot 3 gets only writes
    // that fail.
    auto range = heap->GetDescriptorRange(4);
    auto& general = dynamic_cast<render::DescriptorRangeGeneral&>(*range);
    auto buffer = Create("Constants", 1024, MemoryType::Upload, {BufferUsage::Uniform, BufferUsage::Storage});

    // Each view is recorded in the range and read back through the typed getters of the general
    // range.
    GetDevice().CreateConstantBufferView(range.get(), 0, buffer.get(), 256, 0);
    GetDevice().CreateShaderResourceBufferView(range.get(), 1, buffer.get(), 8, 16, 0);
    GetDevice().CreateUnorderedAccessBufferView(range.get(), 2, buffer.get(), 1, 3, 16);
    EXPECT_EQ(general.GetConstantBufferView(0).mOffset, 256);
    EXPECT_EQ(general.GetShaderResourceBufferView(1).mElementCount, 16);
    EXPECT_EQ(general.GetUnorderedAccessBufferView(2).mStride, 16u);

    const auto outside = ThrowsMessage<Exception>(HasSubstr("lies outside its 1024 bytes"));
    // An offset of 1024 starts exactly at the end of the 1024-byte buffer, so even an empty view
    // lies outside it.
    EXPECT_THAT([&] { GetDevice().CreateConstantBufferView(range.get(), 3, buffer.get(), 1024, 0); }, outside);
    // A value of 1 << 30 reaches far beyond the buffer's 1024 bytes.
    EXPECT_THAT([&] { GetDevice().CreateShaderResourceBufferView(range.get(), 3, buffer.get(), 1 << 30, 1, 4); },
                outside);
    // The failed writes left slot 3 untouched, so it still reads as Empty.
    EXPECT_EQ(general.GetDescriptorKind(3), render::DescriptorKindGeneral::Empty);

    FakeRange foreign;
    EXPECT_THAT([&] { GetDevice().CreateConstantBufferView(&foreign, 0, buffer.get(), 0, 0); },
                ThrowsMessage<Exception>(HasSubstr(
                    "Failed to convert \"dstRange\" of type \"DescriptorRange\" to type "
                    "\"DescriptorRangeGeneral\".")));
    // The range is rejected even though the texture is null, and the message names the argument
    // descriptorRange.
    EXPECT_THAT([&] { GetDevice().CreateTextureView(&foreign, 0, nullptr); },
                ThrowsMessage<Exception>(HasSubstr("\"descriptorRange\" of type \"DescriptorRange\"")));
}

} // namespace
} // namespace ko::test
