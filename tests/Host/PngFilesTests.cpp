#include <GlimmerholdHost/PngFiles.h>

#include "Support/ImageEncoders.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <fstream>

namespace host {
namespace {

using ::testing::HasSubstr;
using ko::test::PngFixture;

std::vector<std::uint8_t> BigEndian16(std::initializer_list<std::uint16_t> samples)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t sample : samples) {
        bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    }
    return bytes;
}

PngPicture Decode(const PngFixture& fixture)
{
    return DecodePng(ko::test::EncodePng(fixture), "picture.png");
}

std::string DecodeError(std::span<const std::uint8_t> file)
{
    try {
        DecodePng(file, "picture.png");
    } catch (const PictureFileError& error) {
        EXPECT_EQ(error.what(), "picture.png " + error.Reason());
        return error.Reason();
    }
    return "no error";
}

// A PNG whose header claims width x height, with a valid CRC and a few bytes of image data.
std::vector<std::uint8_t> ClaimedSize(std::uint32_t width, std::uint32_t height)
{
    PngFixture fixture{1, 1, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4}, {}, {}, {}};
    std::vector<std::uint8_t> file = ko::test::EncodePng(fixture);
    constexpr std::size_t kIhdrType = 12;
    constexpr std::size_t kIhdrData = 16;
    constexpr std::size_t kIhdrCrc = 29;
    for (int i = 0; i < 4; ++i) {
        file[kIhdrData + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        file[kIhdrData + 4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const auto crc = static_cast<std::uint32_t>(crc32(0, &file[kIhdrType], 4 + 13));
    for (int i = 0; i < 4; ++i) {
        file[kIhdrCrc + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    return file;
}

TEST(PngFilesTest, SixteenBitSamplesAreKeptWhole)
{
    // Neighbouring 16-bit levels, which 8 bits would merge.
    const struct {
        const char* name;
        int colorType;
        std::vector<std::uint8_t> rows;
        Argb first;
        Argb second;
    } cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, BigEndian16({1000, 1001}), {1.0f, 1000 / 65535.0f, 1000 / 65535.0f, 1000 / 65535.0f},
         {1.0f, 1001 / 65535.0f, 1001 / 65535.0f, 1001 / 65535.0f}},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, BigEndian16({1000, 65535, 1001, 32768}),
         {1.0f, 1000 / 65535.0f, 1000 / 65535.0f, 1000 / 65535.0f},
         {32768 / 65535.0f, 1001 / 65535.0f, 1001 / 65535.0f, 1001 / 65535.0f}},
        {"RGBA", PNG_COLOR_TYPE_RGBA, BigEndian16({1, 2, 3, 65535, 40000, 40001, 40002, 7}),
         {1.0f, 1 / 65535.0f, 2 / 65535.0f, 3 / 65535.0f},
         {7 / 65535.0f, 40000 / 65535.0f, 40001 / 65535.0f, 40002 / 65535.0f}},
        {"RGB", PNG_COLOR_TYPE_RGB, BigEndian16({1, 2, 3, 65534, 65533, 65532}), {1.0f, 1 / 65535.0f, 2 / 65535.0f, 3 / 65535.0f},
         {1.0f, 65534 / 65535.0f, 65533 / 65535.0f, 65532 / 65535.0f}},
    };
    for (const auto& entry : cases) {
        const PngPicture picture = Decode({2, 1, 16, entry.colorType, false, entry.rows, {}, {}, {}});
        EXPECT_EQ(picture.mBitDepth, 16) << entry.name;
        ASSERT_EQ(picture.mImage.mWidth, 2) << entry.name;
        ASSERT_EQ(picture.mImage.mHeight, 1) << entry.name;
        EXPECT_EQ(picture.mImage.At(0, 0), entry.first) << entry.name;
        EXPECT_EQ(picture.mImage.At(1, 0), entry.second) << entry.name;
    }
}

TEST(PngFilesTest, EveryOtherKindBecomesStraightColourOfItsDepth)
{
    PngFixture palette{2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {128}, {}};
    const PngPicture fromPalette = Decode(palette);
    EXPECT_EQ(fromPalette.mBitDepth, 8);
    EXPECT_EQ(fromPalette.mImage.At(0, 0), (Argb{128 / 255.0f, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f}));
    EXPECT_EQ(fromPalette.mImage.At(1, 0), (Argb{1.0f, 40 / 255.0f, 50 / 255.0f, 60 / 255.0f}));

    PngFixture bits{3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {0b10100000}, {}, {}, {0}};
    const PngPicture fromBits = Decode(bits);
    EXPECT_EQ(fromBits.mBitDepth, 1);
    EXPECT_EQ(fromBits.mImage.At(0, 0), (Argb{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(fromBits.mImage.At(1, 0), (Argb{0.0f, 0.0f, 0.0f, 0.0f}));

    PngFixture transparentGrey{2, 1, 16, PNG_COLOR_TYPE_GRAY, false, BigEndian16({500, 501}), {}, {}, {501}};
    const PngPicture fromGrey = Decode(transparentGrey);
    EXPECT_EQ(fromGrey.mImage.At(0, 0), (Argb{1.0f, 500 / 65535.0f, 500 / 65535.0f, 500 / 65535.0f}));
    EXPECT_EQ(fromGrey.mImage.At(1, 0)[0], 0.0f);

    PngFixture interlaced{3, 3, 8, PNG_COLOR_TYPE_RGB, true, {}, {}, {}, {}};
    for (std::uint8_t i = 0; i < 27; ++i) {
        interlaced.mRows.push_back(i);
    }
    const PngPicture fromInterlaced = Decode(interlaced);
    EXPECT_EQ(fromInterlaced.mImage.At(2, 2), (Argb{1.0f, 24 / 255.0f, 25 / 255.0f, 26 / 255.0f}));
}

TEST(PngFilesTest, FilesThatCannotBeDecodedSayWhy)
{
    const std::vector<std::uint8_t> valid = ko::test::EncodePng({4, 4, 8, PNG_COLOR_TYPE_RGBA, false,
                                                                 std::vector<std::uint8_t>(64, 200), {}, {}, {}});
    const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    std::vector<std::uint8_t> damaged = valid;
    damaged[30] ^= 0xFF; // inside the header's CRC
    const struct {
        std::vector<std::uint8_t> file;
        const char* reason;
    } cases[] = {
        {{}, "is empty"},
        {text, "is not a PNG file"},
        {{valid.begin(), valid.begin() + 7}, "is not a PNG file"},
        {{valid.begin(), valid.begin() + 20}, "is truncated: the file ends before its picture does"},
        {{valid.begin(), valid.end() - 20}, "is truncated: the file ends before its picture does"},
        {damaged, "is a damaged PNG file (IHDR: CRC error)"},
        {ClaimedSize(30000, 30000), "is 30000x30000 pixels, larger than the 16384 pixels a side and 64 Mpixel that "
                                    "can be read"},
        {ClaimedSize(16385, 1), "is 16385x1 pixels, larger than"},
        {ClaimedSize(8193, 8193), "is 8193x8193 pixels, larger than"},
    };
    for (const auto& entry : cases) {
        EXPECT_THAT(DecodeError(entry.file), HasSubstr(entry.reason)) << entry.reason;
    }
    // At the limit of a side the header passes; the missing image data then fails.
    EXPECT_THAT(DecodeError(ClaimedSize(16384, 1)), HasSubstr("is a damaged PNG file"));
}

TEST(PngFilesTest, FilesThatCannotBeReadSayWhy)
{
    const ko::test::TempDir folder;
    const std::filesystem::path empty = folder.Path() / "empty.png";
    std::ofstream{empty};
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {folder.Path() / "missing.png", "does not exist"},
        {folder.Path(), "is a folder"},
        {empty, "is empty"},
    };
    for (const auto& entry : cases) {
        try {
            ReadPictureFile(entry.path);
            ADD_FAILURE() << "no error for " << entry.path;
        } catch (const PictureFileError& error) {
            EXPECT_EQ(error.Reason(), entry.reason);
            EXPECT_EQ(error.what(), entry.path.string() + " " + entry.reason);
        }
    }
    const std::filesystem::path picture = folder.Path() / "picture.png";
    std::ofstream(picture) << "bytes";
    EXPECT_EQ(ReadPictureFile(picture), (std::vector<std::uint8_t>{'b', 'y', 't', 'e', 's'}));
}

} // namespace
} // namespace host
