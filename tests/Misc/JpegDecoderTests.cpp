/*
 * Checks LoadJPGFromMemory on files made by test::EncodeJpeg. Grey and colour JPEGs decode to
 * tightly packed opaque RGBA U8 images, within a small lossy tolerance. Bad buffers and corrupt
 * data throw Exception with code 512 and a message naming the failure. Frame headers that claim
 * too many pixels are refused, and a file cut short inside the scan still decodes. DecodeJpeg
 * wraps the loader, and JpegDecodeError turns its exception into text.
 */
#include <PluginBase/Misc/ImageFiles.h>

#include <PluginBase/Exception.h>

#include "Support/ImageEncoders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ko {
namespace {

using ::testing::HasSubstr;
using test::EncodeJpeg;

OwningPtr<ImageInfo> DecodeJpeg(const std::vector<std::uint8_t>& file)
{
    return LoadJPGFromMemory(file.data(), static_cast<int>(file.size()));
}

// Returns the text of the Exception the loader throws, after checking its code, so tests can match
// on substrings. Returns "no error" when decoding succeeds.
std::string JpegDecodeError(const void* data, int size)
{
    try {
        LoadJPGFromMemory(data, size);
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        return e.what();
    }
    return "no error";
}

TEST(JpegDecoderTest, GreyBecomesEqualColourChannelsWithOpaqueAlpha)
{
    const int width = 8;
    const int height = 8;
    std::vector<std::uint8_t> grey(width * height);
    for (int i = 0; i < width * height; ++i) {
        // The top half is level 40 and the bottom half 200; at quality 100, each decoded level
        // must stay within 4 of its source.
        grey[i] = static_cast<std::uint8_t>(i < width * height / 2 ? 40 : 200);
    }
    const auto image = DecodeJpeg(EncodeJpeg(width, height, 1, grey, 100));
    EXPECT_EQ(image->mWidth, width);
    EXPECT_EQ(image->mHeight, height);
    EXPECT_EQ(image->mRowBytes, width * 4);
    EXPECT_EQ(image->mPixelChannels, PixelChannels::RGBA);
    EXPECT_EQ(image->mChannelFormat, ChannelFormat::U8);
    EXPECT_EQ(image->mPreMultiplication, Premultiplication::Opaque);
    // Grey input must be copied into all three colour channels and given alpha 255.
    for (int i = 0; i < width * height; ++i) {
        const std::uint8_t* pixel = image->mPixels + i * 4;
        EXPECT_EQ(pixel[1], pixel[0]) << i;
        EXPECT_EQ(pixel[2], pixel[0]) << i;
        EXPECT_EQ(pixel[3], 255) << i;
        EXPECT_NEAR(pixel[0], grey[i], 4) << i;
    }
}

TEST(JpegDecoderTest, ColourImageKeepsItsRowsAndChannelOrder)
{
    const int width = 16;
    const int height = 16;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool top = y < height / 2;
            const std::uint8_t red = top ? 220 : 20;
            const std::uint8_t blue = top ? 40 : 230;
            // Red and blue swap between the halves, so a flipped image or a swapped channel order
            // would fail the corner checks.
            rgb.insert(rgb.end(), {red, 30, blue});
        }
    }
    const auto image = DecodeJpeg(EncodeJpeg(width, height, 3, rgb, 100));
    ASSERT_EQ(image->mWidth, width);
    ASSERT_EQ(image->mHeight, height);
    const std::uint8_t* topLeft = image->mPixels;
    // The last pixel starts at (width × height − 1) × 4, because rows are packed RGBA with no
    // padding.
    const std::uint8_t* bottomRight = image->mPixels + (height * width - 1) * 4;
    EXPECT_NEAR(topLeft[0], 220, 6);
    EXPECT_NEAR(topLeft[1], 30, 6);
    EXPECT_NEAR(topLeft[2], 40, 6);
    EXPECT_EQ(topLeft[3], 255);
    EXPECT_NEAR(bottomRight[0], 20, 6);
    EXPECT_NEAR(bottomRight[2], 230, 6);
    EXPECT_EQ(bottomRight[3], 255);
}

TEST(JpegDecoderTest, InvalidBuffersAreRefused)
{
    const std::uint8_t byte = 0xFF;
    // Null data, zero size and negative size are all refused by the same buffer check, before any
    // decoding.
    for (const auto& [data, size] : {std::pair<const void*, int>{nullptr, 100}, {&byte, 0}, {&byte, -1}}) {
        const std::string error = JpegDecodeError(data, size);
        EXPECT_THAT(error, HasSubstr("\"LoadJPGFromMemory: invalid input buffer.\"")) << size;
        EXPECT_THAT(error, HasSubstr("Throw in function ko::LoadJPGFromMemory()")) << size;
    }
}

TEST(JpegDecoderTest, CorruptFilesReportLibjpegsMessage)
{
    const std::string text = "plain text, not an image";
    // libjpeg's own message is kept, and it names the first two bytes of the text in hex.
    EXPECT_THAT(JpegDecodeError(text.data(), static_cast<int>(text.size())),
                HasSubstr("\"JPEG decode failed: Not a JPEG file: starts with 0x70 0x6c\""));

    const std::vector<std::uint8_t> file = EncodeJpeg(8, 8, 1, std::vector<std::uint8_t>(64, 128), 90);
    // A valid file cut to its first 20 bytes fails inside DecodeJPEG with a libjpeg message.
    const std::string headerOnly = JpegDecodeError(file.data(), 20);
    EXPECT_THAT(headerOnly, HasSubstr("with message \"JPEG decode failed: "));
    EXPECT_THAT(headerOnly, HasSubstr("DecodeJPEG()"));
}

TEST(JpegDecoderTest, ErrorAfterTheScanlinesFreesThePixels)
{
    std::vector<std::uint8_t> file = EncodeJpeg(8, 8, 3, std::vector<std::uint8_t>(8 * 8 * 3, 90), 90);
    // A second frame header before the end marker is only seen once every scanline has been read.
    const std::uint8_t sofMarker[] = {0xFF, 0xC0};
    const auto sof = std::search(file.begin(), file.end(), std::begin(sofMarker), std::end(sofMarker));
    ASSERT_NE(sof, file.end());
    // A segment's big-endian length field counts itself and its payload, so the whole segment is
    // the 2 marker bytes plus that length.
    const std::size_t sofSize = 2 + (static_cast<std::size_t>(sof[2]) << 8 | sof[3]);
    const std::vector<std::uint8_t> secondSof(sof, sof + static_cast<std::ptrdiff_t>(sofSize));
    // Inserting just before the last two bytes puts the copy after all the scan data.
    file.insert(file.end() - 2, secondSof.begin(), secondSof.end());
    EXPECT_THAT(JpegDecodeError(file.data(), static_cast<int>(file.size())),
                HasSubstr("\"JPEG decode failed: Invalid JPEG file structure: two SOF markers\""));
}

TEST(JpegDecoderTest, FrameHeadersClaimingHugeImagesAreRefusedBeforeDecoding)
{
    const std::vector<std::uint8_t> original = EncodeJpeg(8, 8, 1, std::vector<std::uint8_t>(64, 128), 90);
    const std::uint8_t sofMarker[] = {0xFF, 0xC0};
    const auto sof = std::search(original.begin(), original.end(), std::begin(sofMarker), std::end(sofMarker));
    ASSERT_NE(sof, original.end());
    // Marker, length and precision come before the height and the width.
    const std::size_t height = static_cast<std::size_t>(sof - original.begin()) + 5;
    // 16385 is refused for width and 65000 for height. 9000 × 9000 is refused although neither
    // side is as large as in the first two cases.
    const struct {
        int width;
        int height;
        const char* error;
    } cases[] = {
        {16385, 8, "\"JPEG image of 16385 x 8 pixels is too large.\""},
        {8, 65000, "\"JPEG image of 8 x 65000 pixels is too large.\""},
        {9000, 9000, "\"JPEG image of 9000 x 9000 pixels is too large.\""},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> file = original;
        // Height, then width, each a big-endian 16-bit value, overwrite the copied header.
        file[height] = static_cast<std::uint8_t>(c.height >> 8);
        file[height + 1] = static_cast<std::uint8_t>(c.height);
        file[height + 2] = static_cast<std::uint8_t>(c.width >> 8);
        file[height + 3] = static_cast<std::uint8_t>(c.width);
        EXPECT_THAT(JpegDecodeError(file.data(), static_cast<int>(file.size())), HasSubstr(c.error)) << c.width;
    }
}

TEST(JpegDecoderTest, DataEndingInsideTheScanStillDecodes)
{
    const int width = 64;
    const int height = 64;
    std::vector<std::uint8_t> grey(width * height);
    for (int i = 0; i < width * height; ++i) {
        // The formula makes the bytes vary, so the scan data is long enough that cutting the last
        // quarter ends inside it.
        grey[i] = static_cast<std::uint8_t>(i * 37 + i / width * 91);
    }
    const std::vector<std::uint8_t> file = EncodeJpeg(width, height, 1, grey, 90);
    // Only three quarters of the file are passed in, yet the loader returns an image of the full
    // declared size.
    const auto image = LoadJPGFromMemory(file.data(), static_cast<int>(file.size() * 3 / 4));
    EXPECT_EQ(image->mWidth, width);
    EXPECT_EQ(image->mHeight, height);
}

} // namespace
} // namespace ko
