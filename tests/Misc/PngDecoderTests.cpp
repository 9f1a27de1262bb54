/*
 * Checks LoadPNGFromMemory on files that test::EncodePng builds from PngFixture descriptions.
 * Layouts from one-bit grey and palettes to 16-bit RGBA, plain or interlaced, must decode to RGBA
 * U8 pixels, which PixelsOf reads row by row. Bad buffers, truncated or corrupt data, and headers
 * claiming too many pixels throw Exception with code 512 and a message naming LoadPNGFromMemory,
 * which PngDecodeError returns as text. Ancillary chunks of any type are skipped. A chunk claiming
 * nearly 2 GB is passed over without a matching allocation, as test::PeakKiBOfChild measures in a
 * child process.
 */
#include <PluginBase/Misc/ImageFiles.h>

#include <PluginBase/Exception.h>

#include "Support/ChildMemory.h"
#include "Support/ImageEncoders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ko {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using test::EncodePng;
using test::PngFixture;
using test::WithChunkAfterHeader;

using Pixel = std::array<std::uint8_t, 4>;

OwningPtr<ImageInfo> DecodePng(const std::vector<std::uint8_t>& file)
{
    return LoadPNGFromMemory(file.data(), static_cast<int>(file.size()));
}

std::vector<Pixel> PixelsOf(const ImageInfo& image)
{
    std::vector<Pixel> pixels;
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            // Each row starts at y × mRowBytes and each pixel takes 4 bytes, so padded rows would
            // still be read correctly.
            const std::uint8_t* p = image.mPixels + y * image.mRowBytes + x * 4;
            pixels.push_back({p[0], p[1], p[2], p[3]});
        }
    }
    return pixels;
}

std::string PngDecodeError(const void* data, int size)
{
    try {
        LoadPNGFromMemory(data, size);
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        return e.what();
    }
    return "no error";
}

PngFixture RgbFixture(std::uint32_t width, std::uint32_t height)
{
    // Byte i is i × 7 truncated to 8 bits. For 5 × 2 pixels the last bytes are 27, 28 and 29 times
    // 7, giving the final pixel 189, 196, 203.
    PngFixture fixture{width, height, 8, PNG_COLOR_TYPE_RGB};
    for (std::uint32_t i = 0; i < width * height * 3; ++i) {
        fixture.mRows.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return fixture;
}

TEST(PngDecoderTest, DecodedImageIsATightOpaqueRGBA8Description)
{
    const auto image = DecodePng(EncodePng(RgbFixture(5, 2)));
    EXPECT_EQ(image->mOffsetX, 0);
    EXPECT_EQ(image->mOffsetY, 0);
    EXPECT_EQ(image->mWidth, 5);
    EXPECT_EQ(image->mHeight, 2);
    // Five pixels of 4 bytes each, with no padding.
    EXPECT_EQ(image->mRowBytes, 20);
    EXPECT_EQ(image->mPixelChannels, PixelChannels::RGBA);
    EXPECT_EQ(image->mChannelFormat, ChannelFormat::U8);
    EXPECT_EQ(image->mColorSpace, ColorSpace::RGB);
    EXPECT_EQ(image->mPreMultiplication, Premultiplication::Opaque);
    EXPECT_NE(image->mPixels, nullptr);
    EXPECT_EQ(image->mTexture, nullptr);

    const auto pixels = PixelsOf(*image);
    EXPECT_EQ(pixels.front(), (Pixel{0, 7, 14, 255}));
    EXPECT_EQ(pixels.back(), (Pixel{189, 196, 203, 255}));
}

TEST(PngDecoderTest, SixteenBitChannelsKeepTheirHighBytes)
{
    PngFixture fixture{2, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA};
    // Each 16-bit channel is big-endian and only its high byte survives, so 0x1234 becomes 0x12
    // and 0x0100 becomes 0x01.
    fixture.mRows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x00, 0x01, 0x00};
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(fixture))),
                ElementsAreArray({Pixel{0x12, 0x56, 0x9A, 0xDE}, Pixel{0xFF, 0x00, 0x80, 0x01}}));
}

TEST(PngDecoderTest, OneBitGreyExpandsToBlackAndWhite)
{
    PngFixture fixture{10, 1, 1, PNG_COLOR_TYPE_GRAY};
    // Ten one-bit pixels are packed most significant bit first, 0110000011, and padded out to two
    // bytes.
    fixture.mRows = {0b01100000, 0b11000000};
    std::vector<Pixel> expected;
    for (const int bit : {0, 1, 1, 0, 0, 0, 0, 0, 1, 1}) {
        const std::uint8_t level = bit != 0 ? 255 : 0;
        expected.push_back({level, level, level, 255});
    }
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(fixture))), ElementsAreArray(expected));
}

TEST(PngDecoderTest, PaletteTakesAlphaFromTheTransparencyChunk)
{
    PngFixture fixture{3, 1, 8, PNG_COLOR_TYPE_PALETTE};
    fixture.mPalette = {{{10, 20, 30}}, {{40, 50, 60}}, {{70, 80, 90}}};
    // Indices 2, 0 and 1 pick palette entries; without a transparency chunk, every entry is
    // opaque.
    fixture.mRows = {2, 0, 1};
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(fixture))),
                ElementsAreArray({Pixel{70, 80, 90, 255}, Pixel{10, 20, 30, 255}, Pixel{40, 50, 60, 255}}));

    // Entries past the end of the chunk stay opaque.
    fixture.mPaletteAlpha = {0, 128};
    // Alphas 0 and 128 apply to entries 0 and 1, while entry 2 lies past the chunk and keeps 255.
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(fixture))),
                ElementsAreArray({Pixel{70, 80, 90, 255}, Pixel{10, 20, 30, 0}, Pixel{40, 50, 60, 128}}));
}

TEST(PngDecoderTest, GreyLayoutsBecomeRGBA)
{
    PngFixture greyAlpha{2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA};
    // Grey and alpha pairs: the grey level is copied to red, green and blue, and the second byte
    // becomes alpha.
    greyAlpha.mRows = {30, 40, 200, 255};
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(greyAlpha))),
                ElementsAreArray({Pixel{30, 30, 30, 40}, Pixel{200, 200, 200, 255}}));

    PngFixture transparentGrey{3, 1, 8, PNG_COLOR_TYPE_GRAY};
    transparentGrey.mRows = {5, 6, 7};
    // Only the grey level 6 is marked transparent, so it gets alpha 0 and the others stay at 255.
    transparentGrey.mTransparentGrey = 6;
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(transparentGrey))),
                ElementsAreArray({Pixel{5, 5, 5, 255}, Pixel{6, 6, 6, 0}, Pixel{7, 7, 7, 255}}));
}

TEST(PngDecoderTest, InterlacedImageDecodesLikeAPlainOne)
{
    // 9 × 7 is not a multiple of the 8 × 8 interlace pattern, so incomplete passes are exercised
    // too.
    PngFixture fixture = RgbFixture(9, 7);
    const auto plain = PixelsOf(*DecodePng(EncodePng(fixture)));
    fixture.mInterlaced = true;
    EXPECT_THAT(PixelsOf(*DecodePng(EncodePng(fixture))), ElementsAreArray(plain));
}

TEST(PngDecoderTest, InvalidBuffersAreRefusedBeforeDecoding)
{
    const std::vector<std::uint8_t> file = EncodePng(RgbFixture(2, 2));
    const std::uint8_t notPng[8] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_THAT(PngDecodeError(nullptr, 10), HasSubstr("\"LoadPNGFromMemory: invalid input buffer.\""));
    EXPECT_THAT(PngDecodeError(file.data(), 0), HasSubstr("\"LoadPNGFromMemory: invalid input buffer.\""));
    EXPECT_THAT(PngDecodeError(file.data(), -4), HasSubstr("\"LoadPNGFromMemory: invalid input buffer.\""));
    // Seven bytes are too few for the eight-byte signature. Eight bytes of another format pass the
    // length check but fail the signature.
    EXPECT_THAT(PngDecodeError(file.data(), 7), HasSubstr("\"LoadPNGFromMemory: buffer too small for PNG signature.\""));
    EXPECT_THAT(PngDecodeError(notPng, 8), HasSubstr("\"LoadPNGFromMemory: not a PNG (bad signature).\""));
    EXPECT_THAT(PngDecodeError(file.data(), 7), HasSubstr("Throw in function ko::LoadPNGFromMemory()"));
}

TEST(PngDecoderTest, TruncatedOrCorruptFilesAreReadErrors)
{
    const std::vector<std::uint8_t> file = EncodePng(RgbFixture(16, 16));
    const std::size_t idatData = 8 + 25 + 8; // signature, IHDR chunk, IDAT length and type
    // The cuts end at the signature, inside the header chunk, ten bytes into the pixel data, with
    // the 12-byte end chunk missing, and one byte short; each must give the same read error.
    const int sizes[] = {8, 20, static_cast<int>(idatData + 10), static_cast<int>(file.size() - 12),
                         static_cast<int>(file.size() - 1)};
    for (const int size : sizes) {
        EXPECT_THAT(PngDecodeError(file.data(), size), HasSubstr("\"LoadPNGFromMemory: libpng read error.\"")) << size;
    }

    std::vector<std::uint8_t> corrupt = file;
    // Changing a byte of the pixel data means the chunk's checksum no longer matches.
    corrupt[idatData + 5] ^= 0x5A;
    EXPECT_THAT(PngDecodeError(corrupt.data(), static_cast<int>(corrupt.size())),
                HasSubstr("\"LoadPNGFromMemory: libpng read error.\""));
}

// The file of a 1 x 1 image whose header claims the given size, with a valid header checksum.
std::vector<std::uint8_t> WithClaimedSize(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> file = EncodePng(RgbFixture(1, 1));
    // The header chunk's type follows the 8-byte signature and its 4-byte length. Width and height
    // are the first two fields of its 13 data bytes.
    const std::size_t ihdrType = 8 + 4;
    const auto putBigEndian = [&](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
    };
    putBigEndian(ihdrType + 4, width);
    putBigEndian(ihdrType + 8, height);
    // The checksum covers the type and the 13 data bytes and follows them, so it must be
    // recomputed after the size changes.
    putBigEndian(ihdrType + 4 + 13, static_cast<std::uint32_t>(crc32(0, file.data() + ihdrType, 4 + 13)));
    return file;
}

TEST(PngDecoderTest, HeadersClaimingHugeImagesAreRefusedBeforeThePixelsAreAllocated)
{
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        const char* error;
    } cases[] = {
        {16385, 1, "\"LoadPNGFromMemory: image of 16385 x 1 pixels is too large.\""},
        {1, 100000, "\"LoadPNGFromMemory: image of 1 x 100000 pixels is too large.\""},
        {16384, 16384, "\"LoadPNGFromMemory: image of 16384 x 16384 pixels is too large.\""},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> file = WithClaimedSize(c.width, c.height);
        EXPECT_THAT(PngDecodeError(file.data(), static_cast<int>(file.size())), HasSubstr(c.error)) << c.width;
    }
    // A size within the limits gets as far as the missing pixel data.
    const std::vector<std::uint8_t> file = WithClaimedSize(16384, 4096);
    EXPECT_THAT(PngDecodeError(file.data(), static_cast<int>(file.size())),
                HasSubstr("\"LoadPNGFromMemory: libpng read error.\""));
}

TEST(PngDecoderTest, AncillaryChunksAreSkippedWhateverLengthTheyClaim)
{
    const std::vector<std::uint8_t> plain = EncodePng(RgbFixture(4, 3));
    const std::vector<Pixel> pixels = PixelsOf(*DecodePng(plain));
    // One payload is reused for every chunk type, known or not, with its true length.
    const std::vector<std::uint8_t> text{'k', 'e', 'y', 0, 'x', 0x78, 0x9c, 0x03, 0x00};
    const auto length = static_cast<std::uint32_t>(text.size());
    // abCd is an unknown type; its lowercase first letter marks it as ancillary, so it may be
    // skipped.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "gAMA", "sBIT", "abCd"}) {
        EXPECT_THAT(PixelsOf(*DecodePng(WithChunkAfterHeader(plain, type, length, text))), ElementsAreArray(pixels))
            << type;
    }

    // A chunk that claims nearly 2 GB and ends with the file is passed over, not allocated.
    const std::vector<std::uint8_t> claimed = WithChunkAfterHeader(plain, "zTXt", 0x7FFFFFFF, text);
    // The peak memory of an idle child is the baseline. Decoding may add less than 16 MiB, far
    // below the 2 GB the chunk claims.
    const long idle = test::PeakKiBOfChild([] {});
    const long decoding = test::PeakKiBOfChild([&] { DecodePng(claimed); });
    ASSERT_GT(idle, 0);
    EXPECT_LT(decoding - idle, 16 * 1024);
    // The claimed length runs past the end of the file, so decoding still ends in a read error
    // after the skip.
    EXPECT_THAT(PngDecodeError(claimed.data(), static_cast<int>(claimed.size())),
                HasSubstr("\"LoadPNGFromMemory: libpng read error.\""));
}

} // namespace
} // namespace ko
