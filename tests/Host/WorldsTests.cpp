/*
 * Tests host image buffers and PNG loading. World stores pixels at 8-bit, 16-bit or float depth,
 * with guard padding after each row that detects writes past a row. Image::LoadPNG reads a PNG
 * file into ARGB floats.
 */
#include <GlimmerholdHost/Worlds.h>

#include <Host/HostValues.h>

#include "Support/ImageEncoders.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>

namespace host {
namespace {

TEST(WorldTest, DepthsStoreTheHostsChannelRanges)
{
    const struct {
        WorldDepth depth;
        PF_PixelFormat format;
        std::size_t pixelBytes;
        std::array<uint32_t, 4> stored; // alpha, red, green, blue as the host keeps them
    } cases[] = {
        {WorldDepth::Bits8, PF_PixelFormat_ARGB32, 4, {255, 128, 0, 64}},
        {WorldDepth::Bits16, PF_PixelFormat_ARGB64, 8, {32768, 16384, 0, 8192}},
    };
    for (const auto& entry : cases) {
        // Three by two pixels with origin 5, 6. Each row holds three pixels followed by
        // kRowPadding guard bytes.
        World world(3, 2, entry.depth, 5, 6);
        EXPECT_EQ(world.GetPixelFormat(), entry.format);
        EXPECT_EQ(world.Get()->rowbytes, static_cast<A_long>(3 * entry.pixelBytes + World::kRowPadding));
        EXPECT_EQ(world.Get()->origin_x, 5);
        // Channels are given as alpha, red, green, blue. At 8 bits 0.5 becomes 128, and at 16
        // bits, where 1.0 maps to 32768, it becomes 16384.
        world.Write(2, 1, {1.0f, 0.5f, 0.0f, 0.25f});
        const auto* pixel =
            static_cast<const std::byte*>(world.Get()->data) + world.Get()->rowbytes + 2 * entry.pixelBytes;
        for (std::size_t channel = 0; channel < 4; ++channel) {
            uint32_t value = 0;
            // Each channel is a quarter of the pixel: one byte at 8 bits, two bytes at 16 bits.
            std::memcpy(&value, pixel + channel * entry.pixelBytes / 4, entry.pixelBytes / 4);
            EXPECT_EQ(value, entry.stored[channel]) << static_cast<int>(entry.depth) << " " << channel;
        }
        EXPECT_TRUE(world.Guarded());
    }
    // Float channels keep values outside 0 to 1.
    World floats(1, 1, WorldDepth::Float);
    floats.Write(0, 0, {0.5f, 2.0f, -1.0f, 0.125f});
    EXPECT_EQ(floats.Read(0, 0), (Argb{0.5f, 2.0f, -1.0f, 0.125f}));
}

TEST(WorldTest, WritesPastARowBreakTheGuards)
{
    World world(2, 3, WorldDepth::Bits8);
    auto* data = static_cast<std::byte*>(world.Get()->data);
    // The last byte of the second row lies in its padding, past the two pixels.
    data[world.Get()->rowbytes * 2 - 1] = std::byte{0};
    EXPECT_FALSE(world.Guarded());
    // An x of 2 equals the width, so the read is out of range.
    EXPECT_THROW(world.Read(2, 0), std::out_of_range);
}

TEST(WorldTest, PoisonLeavesTheGuards)
{
    World world(2, 2, WorldDepth::Bits8);
    world.Write(0, 0, {1.0f, 1.0f, 1.0f, 1.0f});
    // Only pixel content changes; the padding keeps its guard values.
    world.Poison();
    EXPECT_NE(world.Read(0, 0), (Argb{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(world.Guarded());
}

TEST(ImageTest, PngFilesLoadAsStraightColour)
{
    ko::test::PngFixture fixture;
    fixture.mWidth = 2;
    fixture.mHeight = 1;
    fixture.mColorType = PNG_COLOR_TYPE_RGBA;
    fixture.mRows = {0, 0, 0, 0, 1, 2, 3, 255};
    const ko::test::TempDir folder;
    const auto path = folder.Path() / "layer.png";
    const std::vector<std::uint8_t> bytes = ko::test::EncodePng(fixture);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const Image image = Image::LoadPNG(path);
    ASSERT_EQ(image.mWidth, 2);
    ASSERT_EQ(image.mHeight, 1);
    // Alpha comes first and each channel is divided by 255, with colour not multiplied by alpha.
    EXPECT_EQ(image.At(1, 0), (Argb{1.0f, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f}));
    EXPECT_EQ(image.At(0, 0)[0], 0.0f);
    EXPECT_THROW(Image::LoadPNG(folder.Path() / "missing.png"), std::runtime_error);
}

} // namespace
} // namespace host
