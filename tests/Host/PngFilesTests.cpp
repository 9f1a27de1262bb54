/*
 * Tests the PNG reader. DecodePng reads bytes, ReadPng a stream and ReadPngFile a path, each
 * giving a PngPicture of straight ARGB floats, alpha first, with the file's bit depth. On failure
 * each throws PictureFileError, whose what() is the name, a space and Reason(). Files come from
 * the test encoder, some with a patched header or extra chunks. An inflate that passes each call
 * on to zlib's counts what libpng inflated, GeneratedStream makes endless or long streams without
 * holding them and tells how far they were read, and PeakKiBOfChild bounds a read's memory.
 */
#include <GlimmerholdHost/PngFiles.h>

#include "Support/ChildMemory.h"
#include "Support/ImageEncoders.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <limits>
#include <sstream>
#include <streambuf>

#include <dlfcn.h>

namespace host {
namespace {

// What zlib has inflated in this program, counted where libpng calls it: the inflate below, which the
// program exports, stands in for zlib's and passes each call on.
std::uint64_t gInflatedBytes = 0;

} // namespace
} // namespace host

// With default visibility, the program's definition is found ahead of zlib's when libpng's call is
// resolved; RTLD_NEXT then finds the next definition in lookup order, zlib's own.
extern "C" __attribute__((visibility("default"))) int inflate(z_streamp stream, int flush)
{
    // Looked up once, at the first call.
    static const auto zlibInflate = reinterpret_cast<int (*)(z_streamp, int)>(::dlsym(RTLD_NEXT, "inflate"));
    const uInt room = stream->avail_out;
    const int result = zlibInflate(stream, flush);
    // The drop in free output space is what this call inflated.
    host::gInflatedBytes += room - stream->avail_out;
    return result;
}

namespace host {
namespace {

using ::testing::HasSubstr;
using ko::test::PngFixture;

// PNG stores 16-bit samples high byte first, so 1000 becomes 3, 232.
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
    // Encodes the fixture and decodes the bytes.
    return DecodePng(ko::test::EncodePng(fixture), "picture.png");
}

std::string DecodeError(std::span<const std::uint8_t> file)
{
    try {
        DecodePng(file, "picture.png");
    } catch (const PictureFileError& error) {
        // what() must be the name, a space and the reason.
        EXPECT_EQ(error.what(), "picture.png " + error.Reason());
        return error.Reason();
    }
    // A file that decodes gives this, so a mismatch shows in the failure.
    return "no error";
}

constexpr std::string_view kTruncated = "is truncated: the file ends before its picture does";
constexpr std::string_view kNoEndChunk = "has no end chunk (IEND): the file ends after its picture without one";

// The reason the PNG file the stream holds is refused.
std::string ReadError(const std::vector<std::uint8_t>& file)
{
    std::istringstream stream(std::string(file.begin(), file.end()));
    try {
        ReadPng(stream, "picture.png");
    } catch (const PictureFileError& error) {
        return error.Reason();
    }
    return "no error";
}

// A PNG whose header claims width x height, with a valid CRC and a few bytes of image data.
std::vector<std::uint8_t> ClaimedSize(std::uint32_t width, std::uint32_t height)
{
    // A 1x1 RGBA picture, so its pixel data is far too short for any larger claimed size.
    PngFixture fixture{1, 1, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4}, {}, {}, {}};
    std::vector<std::uint8_t> file = ko::test::EncodePng(fixture);
    // After the 8-byte signature and the 4-byte length, the type sits at 12, the 13 data bytes at
    // 16 (width, then height), and the CRC at 16 + 13 = 29.
    constexpr std::size_t kIhdrType = 12;
    constexpr std::size_t kIhdrData = 16;
    constexpr std::size_t kIhdrCrc = 29;
    for (int i = 0; i < 4; ++i) {
        // Shifts of 24, 16, 8 and 0 put the high byte first.
        file[kIhdrData + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        file[kIhdrData + 4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The CRC covers the type and the data, 4 + 13 bytes, so the patched header still passes its
    // check.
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
        // Each level is divided by 65535, and a colour type without alpha gets alpha 1.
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
    // Palette alpha is given for entry 0 only, at 128, so entry 1 stays opaque.
    PngFixture palette{2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {128}, {}};
    const PngPicture fromPalette = Decode(palette);
    EXPECT_EQ(fromPalette.mBitDepth, 8);
    EXPECT_EQ(fromPalette.mImage.At(0, 0), (Argb{128 / 255.0f, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f}));
    EXPECT_EQ(fromPalette.mImage.At(1, 0), (Argb{1.0f, 40 / 255.0f, 50 / 255.0f, 60 / 255.0f}));

    // 1-bit grey 101 gives white, black, white; black is the transparent level, so pixel 1 comes
    // out all zero.
    PngFixture bits{3, 1, 1, PNG_COLOR_TYPE_GRAY, false, {0b10100000}, {}, {}, {0}};
    const PngPicture fromBits = Decode(bits);
    EXPECT_EQ(fromBits.mBitDepth, 1);
    EXPECT_EQ(fromBits.mImage.At(0, 0), (Argb{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(fromBits.mImage.At(1, 0), (Argb{0.0f, 0.0f, 0.0f, 0.0f}));

    // Level 501 is transparent, so only pixel 1 loses its alpha.
    PngFixture transparentGrey{2, 1, 16, PNG_COLOR_TYPE_GRAY, false, BigEndian16({500, 501}), {}, {}, {501}};
    const PngPicture fromGrey = Decode(transparentGrey);
    EXPECT_EQ(fromGrey.mImage.At(0, 0), (Argb{1.0f, 500 / 65535.0f, 500 / 65535.0f, 500 / 65535.0f}));
    EXPECT_EQ(fromGrey.mImage.At(1, 0)[0], 0.0f);

    PngFixture interlaced{3, 3, 8, PNG_COLOR_TYPE_RGB, true, {}, {}, {}, {}};
    // Bytes 0 to 26 fill a 3x3 RGB picture; pixel (2, 2) is the last three, 24 to 26, in the plain
    // order the interlaced file must be rebuilt to.
    for (std::uint8_t i = 0; i < 27; ++i) {
        interlaced.mRows.push_back(i);
    }
    const PngPicture fromInterlaced = Decode(interlaced);
    EXPECT_EQ(fromInterlaced.mImage.At(2, 2), (Argb{1.0f, 24 / 255.0f, 25 / 255.0f, 26 / 255.0f}));
}

TEST(PngFilesTest, AnInterlacedPictureReadsAsItsPlainForm)
{
    // Small and odd sizes leave some of the seven interlace passes empty, and 1x1 leaves all but
    // the first empty.
    for (const auto& [width, height] : {std::pair{1u, 1u}, {2u, 3u}, {5u, 1u}, {9u, 9u}, {17u, 6u}}) {
        for (const int bitDepth : {8, 16}) {
            std::vector<std::uint8_t> rows(std::size_t{width} * height * 4 * static_cast<std::size_t>(bitDepth / 8));
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // Bytes that vary from pixel to pixel, so any misplaced one shows.
                rows[i] = static_cast<std::uint8_t>(i * 37 + 11);
            }
            const PngFixture plain{width, height, bitDepth, PNG_COLOR_TYPE_RGBA, false, rows, {}, {}, {}};
            PngFixture interlaced = plain;
            interlaced.mInterlaced = true;
            EXPECT_EQ(Decode(interlaced).mImage.mPixels, Decode(plain).mImage.mPixels)
                << width << "x" << height << " " << bitDepth;
        }
    }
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
    // 7 bytes fall short of the 8-byte signature, 20 end inside the header, and end - 20 ends
    // inside the image data. 8193 x 8193 = 67,125,249 pixels, which is over 64 Mpixel =
    // 67,108,864, though each side is under 16384.
    for (const auto& entry : cases) {
        EXPECT_THAT(DecodeError(entry.file), HasSubstr(entry.reason)) << entry.reason;
    }
    // At the limit of a side the header passes; the missing image data then fails.
    EXPECT_EQ(DecodeError(ClaimedSize(16384, 1)), "is a damaged PNG file (Not enough image data)");
}

TEST(PngFilesTest, FilesThatCannotBeReadSayWhy)
{
    const ko::test::TempDir folder;
    const std::filesystem::path empty = folder.Path() / "empty.png";
    // The temporary stream creates the empty file and closes it at once.
    std::ofstream{empty};
    const struct {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {folder.Path() / "missing.png", "does not exist"},
        {folder.Path(), "is a folder"},
        {empty, "is empty"},
        {"/dev/zero", "is not a PNG file"},
        {"/dev/null", "is empty"},
    };
    // /dev/zero never ends, yet its first bytes already fail the signature; /dev/null reads as
    // empty.
    for (const auto& entry : cases) {
        try {
            ReadPngFile(entry.path);
            ADD_FAILURE() << "no error for " << entry.path;
        } catch (const PictureFileError& error) {
            EXPECT_EQ(error.Reason(), entry.reason);
            EXPECT_EQ(error.what(), entry.path.string() + " " + entry.reason);
        }
    }
    const std::filesystem::path picture = folder.Path() / "picture.png";
    const std::vector<std::uint8_t> file =
        ko::test::EncodePng({2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {7, 9}, {}, {}, {}});
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
    // 8-bit grey level 9 comes out as 9 / 255 in each colour.
    EXPECT_EQ(ReadPngFile(picture).mImage.At(1, 0), (Argb{1.0f, 9 / 255.0f, 9 / 255.0f, 9 / 255.0f}));
}

// A stream that holds head, then zeros, without end or as many as given, then tail: a device, an
// endless pipe, or a file with a long chunk that the test need not hold.
class GeneratedStream : public std::streambuf {
public:
    // As a count of zeros, it is never used up.
    static constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();

    explicit GeneratedStream(std::vector<std::uint8_t> head, std::uint64_t zeros = kEndless,
                             std::vector<std::uint8_t> tail = {})
        : mHead(std::move(head))
        , mZerosLeft(zeros)
        , mTail(std::move(tail))
    {
        // The head is the first get area.
        Show(mHead);
    }

    // The bytes handed out: whole areas already passed, plus the position in the current one.
    std::uint64_t Read() const { return mRead + static_cast<std::uint64_t>(gptr() - eback()); }

protected:
    int_type underflow() override
    {
        // underflow comes only when the current area is used up, so all of that area counts as
        // read.
        mRead += static_cast<std::uint64_t>(egptr() - eback());
        if (mZerosLeft > 0) {
            // At most one 64 KiB buffer of zeros at a time.
            const std::uint64_t count = std::min<std::uint64_t>(mZerosLeft, mZeros.size());
            // An endless count is not decreased.
            mZerosLeft -= mZerosLeft == kEndless ? 0 : count;
            setg(mZeros.data(), mZeros.data(), mZeros.data() + count);
            // The first byte of the new area, a zero.
            return 0;
        }
        // The tail follows once the zeros are done; eback already at the tail means it has been
        // shown.
        if (!mTail.empty() && eback() != reinterpret_cast<char*>(mTail.data())) {
            Show(mTail);
            return mTail.front();
        }
        // An empty area, so the next Read adds nothing.
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }

private:
    void Show(std::vector<std::uint8_t>& bytes)
    {
        char* begin = reinterpret_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }

    std::vector<std::uint8_t> mHead;
    std::uint64_t mZerosLeft;
    std::vector<std::uint8_t> mTail;
    // The zeros that each zero area shows; 1 << 16 is 64 KiB.
    std::array<char, 1 << 16> mZeros{};
    std::uint64_t mRead = 0;
};

TEST(PngFilesTest, AncillaryChunksAreSkippedWhateverLengthTheyClaim)
{
    const std::vector<std::uint8_t> plain =
        ko::test::EncodePng({2, 1, 16, PNG_COLOR_TYPE_RGB, false, BigEndian16({1, 2, 3, 4, 5, 6}), {}, {}, {}});
    const PngPicture expected = DecodePng(plain, "picture.png");
    // The same few bytes serve as each chunk's data, whatever its type expects, and the picture
    // must come out as if the chunk were not there.
    const std::vector<std::uint8_t> text{'k', 'e', 'y', 0, 'x', 0x78, 0x9c, 0x03, 0x00};
    const auto length = static_cast<std::uint32_t>(text.size());
    // Under PNG's naming a lowercase first letter marks a chunk as ancillary, abCd included,
    // though it is of no known type.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "gAMA", "sBIT", "bKGD", "abCd"}) {
        const PngPicture picture = DecodePng(ko::test::WithChunkAfterHeader(plain, type, length, text), "picture.png");
        EXPECT_EQ(picture.mBitDepth, 16) << type;
        EXPECT_EQ(picture.mImage.mPixels, expected.mImage.mPixels) << type;
    }
    // A chunk that claims nearly 2 GB runs to the end of the file, unread.
    EXPECT_EQ(DecodeError(ko::test::WithChunkAfterHeader(plain, "zTXt", 0x7FFFFFFF, text)),
              "is truncated: the file ends before its picture does");

    // Chunks that hold all they claim, 16 MiB, cost no memory to pass over. Read from a stream, the
    // file is not held either.
    constexpr std::uint32_t kLongChunk = 16 << 20;
    const std::vector<std::uint8_t> withHeader = ko::test::WithChunkAfterHeader(plain, "abCd", kLongChunk, {});
    // Where the inserted chunk's data begins: 8 for the signature, 25 for the header chunk, then 8
    // for its length and type.
    constexpr std::size_t kChunkData = 8 + 25 + 8;
    // The peak of a child that does nothing, the baseline for the reads below.
    const long idle = ko::test::PeakKiBOfChild([] {});
    ASSERT_GT(idle, 0);
    for (const char* type : {"zTXt", "iCCP", "tEXt", "eXIf", "tRNS", "abCd"}) {
        std::vector<std::uint8_t> head(withHeader.begin(), withHeader.begin() + kChunkData);
        // Puts each type in place of abCd, in the last four bytes of head.
        std::copy(type, type + 4, head.end() - 4);
        // The tail skips the 4 bytes after the empty data, its checksum; the stream supplies the
        // 16 MiB and those 4 bytes as zeros instead.
        const std::vector<std::uint8_t> tail(withHeader.begin() + kChunkData + 4, withHeader.end());
        const auto read = [&] {
            GeneratedStream file(head, std::uint64_t{kLongChunk} + 4, tail);
            std::istream stream(&file);
            return ReadPng(stream, "picture.png");
        };
        EXPECT_EQ(read().mImage.mPixels, expected.mImage.mPixels) << type;
        // Under 4 MiB more than the idle child, a quarter of the chunk's length.
        EXPECT_LT(ko::test::PeakKiBOfChild(read) - idle, 4 * 1024) << type;
    }
}

// No picture needs a critical chunk but its image data to be long: one that claims more than any
// picture needs is refused at its header, and its length is not read.
TEST(PngFilesTest, ALongCriticalChunkIsRefusedAtItsHeader)
{
    const std::vector<std::uint8_t> plain =
        ko::test::EncodePng({2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {}, {}});
    // An uppercase first letter marks both as critical: PLTE is a known type and ABCD an unknown
    // one.
    for (const char* type : {"PLTE", "ABCD"}) {
        const std::vector<std::uint8_t> file = ko::test::WithChunkAfterHeader(plain, type, 16 << 20, {});
        // The head stops where the chunk's data would begin, and the endless stream then gives
        // zeros.
        const std::vector<std::uint8_t> head(file.begin(), file.begin() + 8 + 25 + 8);
        GeneratedStream endless(head);
        std::istream stream(&endless);
        try {
            ReadPng(stream, "picture.png");
            ADD_FAILURE() << "read a " << type << " chunk of 16 MiB";
        } catch (const PictureFileError& error) {
            EXPECT_EQ(error.Reason(), std::string("is a damaged PNG file (") + type + ": chunk data is too large)");
        }
        // Not a byte past the chunk's length and type was read.
        EXPECT_EQ(endless.Read(), head.size()) << type;
    }
}

// libpng inflates the image data as the rows need it; what goes on after the last row is passed over
// uninflated, however much it would inflate to.
TEST(PngFilesTest, ImageDataAfterTheLastRowIsNotInflated)
{
    std::vector<std::uint8_t> rows(16 * 16 * 4);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::vector<std::uint8_t> plain =
        ko::test::EncodePng({16, 16, 8, PNG_COLOR_TYPE_RGBA, false, rows, {}, {}, {}});
    // A quarter of a MiB of image data after the rows, which inflates to a quarter of a GiB.
    const std::vector<std::uint8_t> file = ko::test::WithZerosAfterTheRows(plain, 256 << 10);
    // 16 rows of 1 + 16 x 4 = 65 bytes, 1040 bytes in all.
    constexpr std::uint64_t kRowsBytes = 16 * (1 + 16 * 4); // each with its filter byte
    const PngPicture expected = DecodePng(plain, "picture.png");
    // Earlier decodes in this program were counted too.
    gInflatedBytes = 0;
    std::istringstream stream(std::string(file.begin(), file.end()));
    EXPECT_EQ(ReadPng(stream, "picture.png").mImage.mPixels, expected.mImage.mPixels);
    EXPECT_GE(gInflatedBytes, kRowsBytes);
    // At most twice the rows: inflate may run a little past the last row, but the quarter GiB is
    // never produced.
    EXPECT_LE(gInflatedBytes, 2 * kRowsBytes);

    // The file must still go on to its end chunk.
    EXPECT_EQ(DecodeError({file.begin(), file.end() - 12}), kNoEndChunk);
    EXPECT_EQ(DecodeError({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2)}), kTruncated);
}

// A file that ends between two chunks once its picture is whole lacks only its end chunk, and is
// told so; one that ends inside a chunk, or between two before its picture is whole, is truncated.
TEST(PngFilesTest, AFileThatEndsWithoutItsEndChunkIsToldApartFromATruncatedOne)
{
    const std::vector<std::uint8_t> plain = ko::test::EncodePng(
        {4, 4, 8, PNG_COLOR_TYPE_RGBA, false, std::vector<std::uint8_t>(64, 200), {}, {}, {}});
    constexpr std::ptrdiff_t kEndChunk = 12;
    constexpr std::ptrdiff_t kHeaderEnd = 8 + 25;
    const std::vector<std::uint8_t> unended(plain.begin(), plain.end() - kEndChunk);
    // A text chunk after the image data, where the end chunk belongs; its checksum, never read, is 0.
    std::vector<std::uint8_t> textAfter = unended;
    // Length 2, type tEXt, data k and 0; the last four bytes, the checksum, are zero-initialised.
    const std::array<std::uint8_t, 14> text{0, 0, 0, 2, 't', 'E', 'X', 't', 'k', 0};
    textAfter.insert(textAfter.end(), text.begin(), text.end());
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string_view reason;
    } cases[] = {
        {"no end chunk", unended, kNoEndChunk},
        {"a text chunk in place of the end chunk", textAfter, kNoEndChunk},
        {"half an end chunk", {plain.begin(), plain.end() - kEndChunk / 2}, kTruncated},
        {"half a text chunk", {textAfter.begin(), textAfter.end() - 2}, kTruncated},
        {"the header alone", {plain.begin(), plain.begin() + kHeaderEnd}, kTruncated},
    };
    // Half the end chunk is 6 bytes, and the 2 bytes cut from textAfter's end lie inside its
    // checksum; DecodePng and ReadPng must agree on each case.
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeError(c.file), c.reason) << c.what;
        EXPECT_EQ(ReadError(c.file), c.reason) << c.what;
    }
}

TEST(PngFilesTest, AStreamIsReadAsFarAsItsPictureGoesAndNoFurther)
{
    const std::vector<std::uint8_t> file =
        ko::test::EncodePng({2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {7, 9}, {}, {}, {}});
    // Endless zeros follow the file.
    GeneratedStream trailing(file);
    std::istream afterPicture(&trailing);
    EXPECT_EQ(ReadPng(afterPicture, "picture.png").mImage.mWidth, 2);
    // Reading stops at the end chunk.
    EXPECT_EQ(trailing.Read(), file.size());

    // The chunk claims 2 GB; the stream would go on for ever.
    GeneratedStream endless(ko::test::WithChunkAfterHeader(file, "abCd", 0x7FFFFFFF, {}));
    std::istream unending(&endless);
    try {
        ReadPng(unending, "from standard input");
        ADD_FAILURE() << "read an endless stream";
    } catch (const PictureFileError& error) {
        EXPECT_EQ(error.Reason(), "goes on past 576 MiB, longer than the PNG file of any picture that can be read");
    }
    // The stream is read up to exactly kMaxPictureFileBytes, the limit the reason states in MiB,
    // and no further.
    EXPECT_EQ(endless.Read(), kMaxPictureFileBytes);

    std::istringstream empty;
    std::istringstream text("not a picture");
    // The signature alone is a PNG that ends before any chunk.
    std::istringstream signature(std::string(file.begin(), file.begin() + 8));
    const struct {
        std::istream* stream;
        const char* reason;
    } cases[] = {
        {&empty, "is empty"},
        {&text, "is not a PNG file"},
        {&signature, "is truncated: the file ends before its picture does"},
    };
    for (const auto& entry : cases) {
        try {
            ReadPng(*entry.stream, "from standard input");
            ADD_FAILURE() << entry.reason;
        } catch (const PictureFileError& error) {
            EXPECT_EQ(error.Reason(), entry.reason);
        }
    }
}

} // namespace
} // namespace host
