/*
 * Checks SaveTGA, which writes an in-memory image as an uncompressed TGA file: an 18-byte header
 * followed by 4 bytes per pixel in blue, green, red, alpha order, top row first. Tests describe
 * small images over byte buffers through DescribeCpuImage, save them into a temporary folder and
 * compare the file's bytes. They cover row order and padding, scaling of 16-bit and float channels
 * to bytes with saturation, the layouts and sizes that are refused, and when the file gets
 * created. HalfToFloat, used for half-float channels, is checked on its own.
 */
#include <PluginBase/Misc/ImageFiles.h>

#include <PluginBase/Exception.h>

#include "Support/CpuImage.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ko {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

template <typename T>
std::vector<std::uint8_t> RawBytesOf(const std::vector<T>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Returns the message of the thrown Exception, after checking its code. If nothing is thrown it
// returns "no error", so a missing refusal fails the substring match.
std::string SaveError(const ImageInfo& image, const std::filesystem::path& file)
{
    try {
        SaveTGA(image, file);
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        return e.what();
    }
    return "no error";
}

class TgaWriterTest : public ::testing::Test {
protected:
    // The pixel bytes of the file written for image, after checking its header.
    std::vector<std::uint8_t> SavedPixels(const ImageInfo& image)
    {
        SaveTGA(image, mFile);
        const std::vector<std::uint8_t> bytes = ReadFileBytes(mFile);
        // For example, a 2 by 1 image has 8 pixel bytes, so the file must be 26 bytes long.
        const std::size_t pixelBytes = static_cast<std::size_t>(image.mWidth) * image.mHeight * 4;
        EXPECT_EQ(bytes.size(), 18 + pixelBytes);
        if (bytes.size() != 18 + pixelBytes) {
            // An empty result makes the caller's ElementsAre fail instead of comparing a file of
            // the wrong length.
            return {};
        }
        return {bytes.begin() + 18, bytes.end()};
    }

    test::TempDir mDir;
    std::filesystem::path mFile = mDir.Path() / "image.tga";
};

TEST_F(TgaWriterTest, WritesHeaderThenBGRARowsFromTheTop)
{
    std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    SaveTGA(test::DescribeCpuImage(bytes, 2, 1, 8, PixelChannels::RGBA, ChannelFormat::U8), mFile);
    // The RGBA pixels 1,2,3,4 and 5,6,7,8 come out as 3,2,1,4 and 7,6,5,8. Width 2 and height 1
    // sit at bytes 12 to 15 as little-endian 16-bit values.
    EXPECT_THAT(ReadFileBytes(mFile), ElementsAre(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28, //
                                             3, 2, 1, 4, 7, 6, 5, 8));
}

TEST_F(TgaWriterTest, HeaderHoldsLittleEndianSize)
{
    std::vector<std::uint8_t> bytes(300 * 2 * 4);
    SaveTGA(test::DescribeCpuImage(bytes, 300, 2, 300 * 4, PixelChannels::RGBA, ChannelFormat::U8), mFile);
    const std::vector<std::uint8_t> file = ReadFileBytes(mFile);
    ASSERT_EQ(file.size(), 18u + bytes.size());
    // A width of 300 is 0x012C, stored low byte first as 0x2C, 0x01, followed by the height 2.
    EXPECT_THAT(std::vector<std::uint8_t>(file.begin() + 12, file.begin() + 16), ElementsAre(0x2C, 0x01, 2, 0));
}

TEST_F(TgaWriterTest, PaddedAndBottomUpRowsAreWrittenTopRowFirst)
{
    // Two rows of one pixel with four bytes of padding each; the top row is stored last.
    std::vector<std::uint8_t> bytes = {10, 11, 12, 13, 0xEE, 0xEE, 0xEE, 0xEE, 20, 21, 22, 23, 0xEE, 0xEE, 0xEE, 0xEE};
    // A stride of -8, with mPixels at the second stored row, makes that row the top. Rows advance
    // by 8 bytes but only 4 are pixel data, so the 0xEE padding must never reach the file.
    ImageInfo image = test::DescribeCpuImage(bytes, 1, 2, -8, PixelChannels::RGBA, ChannelFormat::U8);
    image.mPixels = bytes.data() + 8;
    EXPECT_THAT(SavedPixels(image), ElementsAre(22, 21, 20, 23, 12, 11, 10, 13));

    image = test::DescribeCpuImage(bytes, 1, 2, 8, PixelChannels::RGBA, ChannelFormat::U8);
    // With a stride of 8 from the start, the first stored row is the top.
    EXPECT_THAT(SavedPixels(image), ElementsAre(12, 11, 10, 13, 22, 21, 20, 23));
}

TEST_F(TgaWriterTest, ChannelsAreScaledToBytes)
{
    // ARGB pixels: alpha, red, green, blue in memory.
    std::vector<std::uint8_t> u16 = RawBytesOf<std::uint16_t>({65535, 32768, 0, 257});
    // Output is blue, green, red, alpha. 257 scales to 1 and 32768 to 127, which fits value * 255
    // / 65535 rounded down, and 65535 scales to 255.
    EXPECT_THAT(SavedPixels(test::DescribeCpuImage(u16, 1, 1, 8, PixelChannels::ARGB, ChannelFormat::U16)),
                ElementsAre(1, 0, 127, 255));

    std::vector<std::uint8_t> i16 = RawBytesOf<std::uint16_t>({40000, 32768, 16384, 0});
    // For I16, 32768 gives 255 and 16384 gives 127, and 40000, being above 32768, saturates to
    // 255.
    EXPECT_THAT(SavedPixels(test::DescribeCpuImage(i16, 1, 1, 8, PixelChannels::ARGB, ChannelFormat::I16)),
                ElementsAre(0, 127, 255, 255));

    std::vector<std::uint8_t> f32 = RawBytesOf<float>({0.5f, 1.0f, 0.0f, 0.25f});
    // Scaling by 255 rounds down: 0.5 gives 127 and 0.25 gives 63.
    EXPECT_THAT(SavedPixels(test::DescribeCpuImage(f32, 1, 1, 16, PixelChannels::RGBA, ChannelFormat::F32)),
                ElementsAre(0, 255, 127, 63));

    // Halves of 0.5, 1.0, 0.25 and 0.
    std::vector<std::uint8_t> f16 = RawBytesOf<std::uint16_t>({0x3800, 0x3C00, 0x3400, 0x0000});
    EXPECT_THAT(SavedPixels(test::DescribeCpuImage(f16, 1, 1, 8, PixelChannels::RGBA, ChannelFormat::F16)),
                ElementsAre(63, 255, 127, 0));
}

TEST_F(TgaWriterTest, FloatChannelsOutsideTheUnitRangeSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    std::vector<std::uint8_t> f32 = RawBytesOf<float>({1.01f, -0.5f, 1e30f, nan, -infinity, infinity, 2.0f, -1e30f});
    // Values above 1, including 1e30 and +infinity, give 255; values below 0 give 0; NaN gives 0.
    EXPECT_THAT(SavedPixels(test::DescribeCpuImage(f32, 2, 1, 32, PixelChannels::RGBA, ChannelFormat::F32)),
                ElementsAre(255, 0, 255, 0, 255, 255, 0, 0));

    // Halves of 2.0, -1.0, +infinity and NaN.
    std::vector<std::uint8_t> f16 = RawBytesOf<std::uint16_t>({0x4000, 0xBC00, 0x7C00, 0x7E00});
    EXPECT_THAT(SavedPixels(test::DescribeCpuImage(f16, 1, 1, 8, PixelChannels::RGBA, ChannelFormat::F16)),
                ElementsAre(255, 0, 255, 0));
}

TEST_F(TgaWriterTest, RGBAndAlphaImagesAreNotImplementedAndLeaveAnEmptyFile)
{
    std::vector<std::uint8_t> bytes(12);
    for (const PixelChannels channels : {PixelChannels::RGB, PixelChannels::Alpha}) {
        std::filesystem::remove(mFile);
        // The file is removed before each case so that the existence check below sees the file
        // made by this call. That file is opened before the layout is refused.
        EXPECT_THAT(SaveError(test::DescribeCpuImage(bytes, 1, 1, 3, channels, ChannelFormat::U8), mFile),
                    HasSubstr("ko::SaveTGA() with message \"Not implemented\""));
        ASSERT_TRUE(std::filesystem::exists(mFile));
        EXPECT_EQ(std::filesystem::file_size(mFile), 0u);
    }
}

TEST_F(TgaWriterTest, UnknownLayoutsFailInTheSizeFunctions)
{
    std::vector<std::uint8_t> bytes(16);
    // BGRA is not a layout the size functions know, and 9 is outside ChannelFormat.
    EXPECT_THAT(SaveError(test::DescribeCpuImage(bytes, 1, 1, 4, PixelChannels::BGRA, ChannelFormat::U8), mFile),
                HasSubstr("\"Unknown pixel channels of 4.\""));
    EXPECT_THAT(SaveError(test::DescribeCpuImage(bytes, 1, 1, 4, PixelChannels::RGBA, static_cast<ChannelFormat>(9)), mFile),
                HasSubstr("\"Unknown channel format of 9.\""));
}

TEST_F(TgaWriterTest, ImagesTheHeaderCannotHoldAreRefusedBeforeTheFileIsCreated)
{
    std::vector<std::uint8_t> bytes(4);
    // The header holds width and height in 16 bits, so 65536 does not fit, and negative sizes are
    // refused as well.
    const std::pair<int, int> sizes[] = {{65536, 1}, {1, 65536}, {-1, 1}, {1, -2}};
    for (const auto& [width, height] : sizes) {
        EXPECT_THAT(SaveError(test::DescribeCpuImage(bytes, width, height, 4, PixelChannels::RGBA, ChannelFormat::U8), mFile),
                    HasSubstr("does not fit a TGA file")) << width << "x" << height;
        EXPECT_FALSE(std::filesystem::exists(mFile));
    }

    ImageInfo gpuImage = test::DescribeCpuImage(bytes, 1, 1, 4, PixelChannels::RGBA, ChannelFormat::U8);
    // An image without pixels in memory is refused before the file is opened, like an oversized
    // one.
    gpuImage.mPixels = nullptr;
    EXPECT_THAT(SaveError(gpuImage, mFile), HasSubstr("has no pixels in memory"));
    EXPECT_FALSE(std::filesystem::exists(mFile));
}

TEST_F(TgaWriterTest, LargestEdgeFits)
{
    std::vector<std::uint8_t> bytes(65535 * 4, 0x40);
    const auto pixels = SavedPixels(test::DescribeCpuImage(bytes, 65535, 1, 65535 * 4, PixelChannels::RGBA, ChannelFormat::U8));
    ASSERT_EQ(pixels.size(), bytes.size());
    EXPECT_EQ(pixels.back(), 0x40);
    const std::vector<std::uint8_t> file = ReadFileBytes(mFile);
    // 65535, the largest 16-bit value, is written as 0xFF, 0xFF.
    EXPECT_THAT(std::vector<std::uint8_t>(file.begin() + 12, file.begin() + 16), ElementsAre(0xFF, 0xFF, 1, 0));
}

TEST_F(TgaWriterTest, FileErrorsNameTheFile)
{
    std::vector<std::uint8_t> bytes(4);
    const ImageInfo image = test::DescribeCpuImage(bytes, 1, 1, 4, PixelChannels::RGBA, ChannelFormat::U8);
    const std::filesystem::path missing = mDir.Path() / "missing" / "image.tga";
    EXPECT_THAT(SaveError(image, missing),
                HasSubstr("\"Could not open file for writing \"" + missing.string() + "\".\""));
    // This file opens but takes no data, so the failure comes from the write rather than the open.
    EXPECT_THAT(SaveError(image, "/dev/full"), HasSubstr("\"Could not write file \"/dev/full\".\""));
}

TEST(HalfToFloatTest, ConvertsEveryClassOfValue)
{
    struct Case {
        std::uint16_t half;
        float expected;
    };
    // Besides ordinary values, the cases include the largest finite half, the smallest normal one,
    // subnormals down to 0x1p-24, and both infinities.
    const Case cases[] = {
        {0x3C00, 1.0f},         {0xC000, -2.0f},          {0x7BFF, 65504.0f},        {0x3555, 0.333251953125f},
        {0x0400, 0x1p-14f},     {0x0001, 0x1p-24f},       {0x8001, -0x1p-24f},       {0x03FF, 0x3FFp-24f},
        {0x7C00, std::numeric_limits<float>::infinity()}, {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HalfToFloat(c.half), c.expected) << std::hex << c.half;
    }
    // Zero and negative zero compare equal, so their bit patterns are checked to see that the sign
    // survives.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(HalfToFloat(0x0000)), 0x00000000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(HalfToFloat(0x8000)), 0x80000000u);
    // NaN never compares equal to anything, so each NaN pattern is checked with isnan.
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7C01)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0xFFFF)));
}

} // namespace
} // namespace ko
