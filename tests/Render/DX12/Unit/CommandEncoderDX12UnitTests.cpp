/*
 * Unit tests for the free helpers that DX12 command encoders use, called without any device. The
 * helpers decide whether a buffer needs a state transition, build barrier structures, and check
 * buffer regions, texture footprints and copy boxes against their bounds. Each helper either
 * returns a native value or throws an Exception. The tests pair accepted inputs with their exact
 * results and refused inputs with a throw.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/CommandEncoderCommonDX12.h>
#include <PluginBase/Render/DX12/CopyCommandEncoderDX12.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A transition is needed only when the state changes, and upload buffers never need one.
TEST(CommandEncoderDX12UnitTest, BufferTransitionsAreNeededExceptForUnchangedStatesAndUploadBuffers)
{
    struct Case {
        MemoryType memoryType;
        BufferState current;
        BufferState next;
        bool needed;
    };
    // The Upload case from Common to Common returns false without throwing, while Common to
    // CopySource throws below. So the equal-state answer comes before the GenericRead rule is
    // checked.
    const std::vector<Case> cases{
        {MemoryType::GpuOnly, BufferState::CopyDest, BufferState::CopyDest, false},
        {MemoryType::GpuOnly, BufferState::CopyDest, BufferState::UnorderedAccess, true},
        {MemoryType::ReadBack, BufferState::CopyDest, BufferState::Common, true},
        {MemoryType::Upload, BufferState::GenericRead, BufferState::CopySource, false},
        {MemoryType::Upload, BufferState::Common, BufferState::Common, false},
    };
    for (const Case& c : cases) {
        // The streamed numbers name the failing case, because the cases share a single EXPECT.
        EXPECT_EQ(IsBufferTransitionNeededDX12(c.memoryType, c.current, c.next), c.needed)
            << static_cast<int>(c.memoryType) << " " << static_cast<int>(c.current) << " " << static_cast<int>(c.next);
    }
    EXPECT_THAT([] { IsBufferTransitionNeededDX12(MemoryType::Upload, BufferState::Common, BufferState::CopySource); },
                ThrowsMessage<Exception>(HasSubstr("Upload buffer must be in GenericRead state.")));
    // Memory type 3 has no heap type, so the translation inside the helper throws.
    EXPECT_THAT(
        [] { IsBufferTransitionNeededDX12(static_cast<MemoryType>(3), BufferState::Common, BufferState::CopySource); },
        ThrowsMessage<Exception>(HasSubstr("Failed to get the DX12 heap type for the value of 3")));
}

TEST(CommandEncoderDX12UnitTest, BarriersCoverEverySubresource)
{
    // The pointer is only compared back and is never used as a real resource by the test.
    auto* resource = reinterpret_cast<ID3D12Resource*>(0x1000);
    const D3D12_RESOURCE_BARRIER transition =
        GetTransitionBarrierDX12(resource, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    EXPECT_EQ(transition.Type, D3D12_RESOURCE_BARRIER_TYPE_TRANSITION);
    EXPECT_EQ(transition.Flags, D3D12_RESOURCE_BARRIER_FLAG_NONE);
    EXPECT_EQ(transition.Transition.pResource, resource);
    // Transitions always name all subresources, so one barrier moves every mip and array slice.
    EXPECT_EQ(transition.Transition.Subresource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    EXPECT_EQ(transition.Transition.StateBefore, D3D12_RESOURCE_STATE_COPY_DEST);
    EXPECT_EQ(transition.Transition.StateAfter, D3D12_RESOURCE_STATE_COPY_SOURCE);
    const D3D12_RESOURCE_BARRIER access = GetUnorderedAccessBarrierDX12(resource);
    EXPECT_EQ(access.Type, D3D12_RESOURCE_BARRIER_TYPE_UAV);
    EXPECT_EQ(access.UAV.pResource, resource);
}

TEST(CommandEncoderDX12UnitTest, BufferRegionsMustLieInsideTheBuffer)
{
    // When the region fits, the helper returns its offset. The range 256 plus 768 ends exactly at
    // 1024, and an empty region at offset 1024 is still accepted.
    EXPECT_EQ(CheckBufferRegionDX12("Region", 256, 768, 1024), 256u);
    EXPECT_EQ(CheckBufferRegionDX12("Region", 1024, 0, 1024), 1024u);
    // The refused cases are a negative offset, a negative size, 1021 plus 4 reaching 1025, and
    // offset 1025 beyond the buffer even with size 0.
    for (auto [offset, size] : std::vector<std::pair<int64_t, int64_t>>{{-1, 4}, {0, -4}, {1021, 4}, {1025, 0}}) {
        EXPECT_THAT([&] { CheckBufferRegionDX12("Region", offset, size, 1024); },
                    ThrowsMessage<Exception>(HasSubstr("does not lie inside the buffer's 1024 bytes")))
            << offset << " " << size;
    }
}

TEST(CommandEncoderDX12UnitTest, PlacedFootprintsAreAlignedAndInsideTheBuffer)
{
    // The width, height, depth and row pitch are checked below through the placed footprint.
    const Footprint footprint{64, 16, 1, 256, 0};
    // 64 RGBA8 texels fill 256 bytes, exactly the pitch. 16 rows of 256 bytes starting at 512 end
    // at 4608, the buffer size, so the footprint fits with no byte to spare.
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT placed = GetPlacedFootprintDX12(Format::RGBA8Unorm, footprint, 512, 4608);
    EXPECT_EQ(placed.Offset, 512u);
    EXPECT_EQ(placed.Footprint.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(placed.Footprint.Width, 64u);
    EXPECT_EQ(placed.Footprint.Height, 16u);
    EXPECT_EQ(placed.Footprint.Depth, 1u);
    EXPECT_EQ(placed.Footprint.RowPitch, 256u);

    struct Case {
        Footprint footprint;
        int32_t offset;
        uint64_t bufferSize;
    };
    // Each case breaks one rule of the accepted footprint. Two slices need 2 × 16 × 256 = 8192
    // bytes against 8191, and 128 texels × 4 bytes = 512 is more than the 256-byte pitch.
    const std::vector<Case> refused{
        {footprint, -512, 8192},               // sign-extended
        {footprint, 256, 8192},                // offset not a multiple of 512
        {{64, 16, 1, 300, 0}, 0, 8192},        // pitch not a multiple of 256
        {{128, 16, 1, 256, 0}, 0, 8192},       // rows longer than the pitch
        {footprint, 512, 4607},                // one byte past the end
        {{64, 16, 2, 256, 0}, 0, 8191},        // two slices
        {{0, 16, 1, 256, 0}, 0, 8192},         // empty
    };
    for (const Case& c : refused) {
        EXPECT_THROW(GetPlacedFootprintDX12(Format::RGBA8Unorm, c.footprint, c.offset, c.bufferSize), Exception)
            << c.footprint.width << " " << c.footprint.rowPitch << " " << c.offset << " " << c.bufferSize;
    }
}

TEST(CommandEncoderDX12UnitTest, CopyBoxesSpanTheRegionAndStayInsideTheSubresource)
{
    const Footprint extent{32, 16, 1, 256, 0};
    // The box spans from the origin over the region's extent: 4 + 8 = 12 on the right, 2 + 6 = 8
    // at the bottom and depth 0 to 1.
    const D3D12_BOX box = GetCopyBoxDX12(4, 2, 8, 6, 1, extent);
    EXPECT_EQ(box.left, 4u);
    EXPECT_EQ(box.top, 2u);
    EXPECT_EQ(box.front, 0u);
    EXPECT_EQ(box.right, 12u);
    EXPECT_EQ(box.bottom, 8u);
    EXPECT_EQ(box.back, 1u);
    // A region covering the whole 32-texel width is accepted.
    EXPECT_EQ(GetCopyBoxDX12(0, 0, 32, 16, 1, extent).right, 32u);
    // 25 + 8 = 33 goes past the width of 32.
    EXPECT_THROW(GetCopyBoxDX12(25, 0, 8, 1, 1, extent), Exception);
    // 10 + 7 = 17 goes past the height of 16.
    EXPECT_THROW(GetCopyBoxDX12(0, 10, 1, 7, 1, extent), Exception);
    // A depth of 2 is more than the single slice.
    EXPECT_THROW(GetCopyBoxDX12(0, 0, 1, 1, 2, extent), Exception);
    // UINT32_MAX + 2 would wrap to 1 in 32-bit arithmetic, yet the box is still refused.
    EXPECT_THROW(GetCopyBoxDX12(UINT32_MAX, 0, 2, 1, 1, extent), Exception);
}

} // namespace
} // namespace ko::render
