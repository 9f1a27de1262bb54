/*
 * Checks the DX12 device helpers that need no device. It covers the largest buffer size derived
 * from the adapter's virtual address bits and the available and total video memory taken from a
 * DXGI memory query or the dedicated memory. It also covers turning an adapter's fixed
 * wide-character description into a string. Each test feeds hand-built inputs and compares exact
 * results.
 */
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/RenderDX12.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ko::render {
namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

TEST(DeviceDX12UnitTest, MaxBufferSizeFollowsTheVirtualAddressBits)
{
    // Below 63 bits the limit is 2^bits - 1, so 40 bits give 1099511627775. From 63 bits up it is
    // the full 64-bit maximum, and with no bit count it is 134217728 (128 MiB).
    EXPECT_EQ(GetMaxBufferSizeDX12(40), 1099511627775ull);
    EXPECT_EQ(GetMaxBufferSizeDX12(62), 4611686018427387903ull);
    EXPECT_EQ(GetMaxBufferSizeDX12(63), 18446744073709551615ull);
    EXPECT_EQ(GetMaxBufferSizeDX12(64), 18446744073709551615ull);
    EXPECT_EQ(GetMaxBufferSizeDX12(std::nullopt), 134217728ull);
}

TEST(DeviceDX12UnitTest, VideoMemoryFallsBackFromTheBudgetToTheDedicatedMemory)
{
    struct Case {
        uint64_t budget;
        uint64_t usage;
        uint64_t dedicated;
        VideoMemoryInfo expected;
    };
    // A zero budget leaves 0 available and takes the dedicated 8 GiB as total. A 4 GiB budget with
    // 1 GiB used gives 3 GiB free of 4. With no dedicated memory the budget still gives the total,
    // and all zeros mark the result invalid.
    const std::vector<Case> cases{
        {0, 9 * kGiB, 8 * kGiB, {0, 8 * kGiB, true}},
        {4 * kGiB, 1 * kGiB, 8 * kGiB, {3 * kGiB, 4 * kGiB, true}},
        {4 * kGiB, 4 * kGiB, 0, {0, 4 * kGiB, true}},
        {0, 0, 0, {0, 0, false}},
    };
    for (const Case& c : cases) {
        DXGI_QUERY_VIDEO_MEMORY_INFO memory{};
        memory.Budget = c.budget;
        memory.CurrentUsage = c.usage;
        const VideoMemoryInfo info = GetVideoMemoryInfoDX12(memory, c.dedicated);
        EXPECT_EQ(info.availableBytes, c.expected.availableBytes) << c.budget << " " << c.usage;
        EXPECT_EQ(info.totalBytes, c.expected.totalBytes) << c.budget << " " << c.usage;
        EXPECT_EQ(info.valid, c.expected.valid) << c.budget << " " << c.usage;
    }
}

TEST(DeviceDX12UnitTest, AdapterNamesEndAtTheirTerminatorOrTheirField)
{
    DXGI_ADAPTER_DESC1 desc{};
    const std::wstring name = L"Adapter \u00e9";
    std::copy(name.begin(), name.end(), desc.Description);
    // The 'x' sits past the terminator, so the name must stop at the first null, not at the
    // field's end.
    desc.Description[name.size() + 1] = L'x';
    EXPECT_EQ(GetAdapterNameDX12(desc), "Adapter \u00e9");

    // With no terminator at all, every one of the 128 characters is kept.
    std::fill(std::begin(desc.Description), std::end(desc.Description), L'a');
    EXPECT_EQ(GetAdapterNameDX12(desc), std::string(128, 'a'));
}

} // namespace
} // namespace ko::render
