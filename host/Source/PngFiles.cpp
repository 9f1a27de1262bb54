#include <GlimmerholdHost/PngFiles.h>

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

namespace host {
namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChannels = 4;
constexpr float kMax8 = 255.0f;
constexpr float kMax16 = 65535.0f;

// What libpng may allocate for one chunk. The chunks of a picture need far less (a palette takes
// 768 bytes; image data is inflated in small pieces); text, profiles and other metadata are not read.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

// Everything a decode touches while libpng may long-jump out of it: plain data only, so that a jump
// skips no destructor. The bytes come from a file in memory (mData, mSize) or, when mStream is set,
// from a stream read as libpng asks for them; mOffset counts the bytes taken either way.
struct PngDecode {
    png_structp mPng;
    png_infop mInfo;
    const png_byte* mData;
    std::size_t mSize;
    std::istream* mStream;
    std::uint64_t mOffset;
    png_uint_32 mWidth;
    png_uint_32 mHeight;
    int mBitDepth;
    bool mTruncated;
    bool mTooLarge;
    bool mTooLong;
    int mReadError;
    png_bytepp mRows;
    std::array<char, 128> mMessage;
};

void ReadFromMemory(PngDecode& decode, png_bytep out, png_size_t length)
{
    if (length > decode.mSize - decode.mOffset) {
        decode.mTruncated = true;
        png_error(decode.mPng, "truncated");
    }
    std::memcpy(out, decode.mData + decode.mOffset, length);
    decode.mOffset += length;
}

void ReadFromStream(PngDecode& decode, png_bytep out, png_size_t length)
{
    const std::uint64_t allowed = std::min<std::uint64_t>(length, kMaxPictureFileBytes - decode.mOffset);
    decode.mStream->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(allowed));
    const auto read = static_cast<std::uint64_t>(decode.mStream->gcount());
    decode.mOffset += read;
    if (read == length) {
        return;
    }
    if (decode.mStream->bad()) {
        decode.mReadError = errno;
    } else if (read < allowed) {
        decode.mTruncated = true;
    } else {
        decode.mTooLong = true;
    }
    png_error(decode.mPng, "cannot read on");
}

void ReadBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (decode->mStream) {
        ReadFromStream(*decode, out, length);
    } else {
        ReadFromMemory(*decode, out, length);
    }
}

void KeepError(png_structp png, png_const_charp message)
{
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    std::snprintf(decode->mMessage.data(), decode->mMessage.size(), "%s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) { }

bool IsDecodableSize(png_uint_32 width, png_uint_32 height)
{
    return width <= kMaxPictureSide && height <= kMaxPictureSide &&
           std::uint64_t{width} * std::uint64_t{height} <= kMaxPicturePixels;
}

// Every colour type becomes RGBA of the file's depth: 16-bit samples stay 16-bit, the rest 8-bit.
void SetRgbaTransformations(png_structp png, png_infop info, int bitDepth, int colorType)
{
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency) {
        png_set_tRNS_to_alpha(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (!transparency && (colorType & PNG_COLOR_MASK_ALPHA) == 0) {
        png_set_add_alpha(png, bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
}

// Reads the header and sets the transformations; runs inside libpng's error frame.
void ReadHeader(PngDecode& decode)
{
    png_set_read_fn(decode.mPng, &decode, &ReadBytes);
    png_set_sig_bytes(decode.mPng, static_cast<int>(kSignatureSize));
    // Every ancillary chunk but tRNS is passed over unread, whatever length it claims, instead of
    // being allocated, inflated and kept: none of them changes the samples as they are taken here.
    png_set_keep_unknown_chunks(decode.mPng, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(decode.mPng, kMaxChunkBytes);
    png_read_info(decode.mPng, decode.mInfo);
    int colorType = 0;
    png_get_IHDR(decode.mPng, decode.mInfo, &decode.mWidth, &decode.mHeight, &decode.mBitDepth, &colorType, nullptr,
                 nullptr, nullptr);
    if (!IsDecodableSize(decode.mWidth, decode.mHeight)) {
        decode.mTooLarge = true;
        png_error(decode.mPng, "too large");
    }
    SetRgbaTransformations(decode.mPng, decode.mInfo, decode.mBitDepth, colorType);
    png_read_update_info(decode.mPng, decode.mInfo);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        decode.mBitDepth = 8;
    }
}

bool ReadHeaderGuarded(PngDecode& decode)
{
    if (setjmp(png_jmpbuf(decode.mPng)) != 0) {
        return false;
    }
    ReadHeader(decode);
    return true;
}

bool ReadRowsGuarded(PngDecode& decode)
{
    if (setjmp(png_jmpbuf(decode.mPng)) != 0) {
        return false;
    }
    png_read_image(decode.mPng, decode.mRows);
    png_read_end(decode.mPng, nullptr);
    return true;
}

// libpng's read and info structures, destroyed with their owner.
class PngReader {
public:
    explicit PngReader(PngDecode& decode)
        : mDecode(decode)
    {
        decode.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, &KeepError, &IgnoreWarning);
        decode.mInfo = decode.mPng ? png_create_info_struct(decode.mPng) : nullptr;
        if (!decode.mInfo) {
            png_destroy_read_struct(&decode.mPng, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReader() { png_destroy_read_struct(&mDecode.mPng, &mDecode.mInfo, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

private:
    PngDecode& mDecode;
};

[[noreturn]] void ThrowDecodeFailure(const PngDecode& decode, const std::string& name)
{
    if (decode.mTooLarge) {
        throw PictureFileError(name, fmt::format("is {}x{} pixels, larger than the {} pixels a side and {} Mpixel "
                                                 "that can be read",
                                                 decode.mWidth, decode.mHeight, kMaxPictureSide,
                                                 kMaxPicturePixels >> 20));
    }
    if (decode.mTruncated) {
        throw PictureFileError(name, "is truncated: the file ends before its picture does");
    }
    if (decode.mTooLong) {
        throw PictureFileError(name, fmt::format("goes on past {} MiB, longer than the PNG file of any picture "
                                                 "that can be read",
                                                 kMaxPictureFileBytes >> 20));
    }
    if (decode.mReadError != 0) {
        throw PictureFileError(name, fmt::format("cannot be read: {}", std::strerror(decode.mReadError)));
    }
    throw PictureFileError(name, fmt::format("is a damaged PNG file ({})", decode.mMessage.data()));
}

Image ToImage(const PngDecode& decode, const png_byte* pixels)
{
    Image image;
    image.mWidth = static_cast<int>(decode.mWidth);
    image.mHeight = static_cast<int>(decode.mHeight);
    image.mPixels.resize(std::size_t{decode.mWidth} * decode.mHeight);
    const bool wide = decode.mBitDepth == 16;
    const auto sample = [&](std::size_t index) -> float {
        return wide ? float((unsigned{pixels[2 * index]} << 8) | pixels[2 * index + 1]) / kMax16
                    : float(pixels[index]) / kMax8;
    };
    for (std::size_t i = 0; i < image.mPixels.size(); ++i) {
        const std::size_t first = kChannels * i;
        image.mPixels[i] = {sample(first + 3), sample(first), sample(first + 1), sample(first + 2)};
    }
    return image;
}

// The pixels of a picture whose header decode has read.
PngPicture ReadPixels(PngDecode& decode, const std::string& name, std::size_t rowBytes)
{
    // Not cleared first: a file that ends early costs no more memory than the rows it held.
    const auto pixels = std::make_unique_for_overwrite<png_byte[]>(rowBytes * decode.mHeight);
    std::vector<png_bytep> rows(decode.mHeight);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = pixels.get() + y * rowBytes;
    }
    decode.mRows = rows.data();
    if (!ReadRowsGuarded(decode)) {
        ThrowDecodeFailure(decode, name);
    }
    return {ToImage(decode, pixels.get()), decode.mBitDepth};
}

// Decodes what follows the signature, from the source decode holds.
PngPicture Decode(PngDecode& decode, const std::string& name)
{
    const PngReader reader(decode);
    if (!ReadHeaderGuarded(decode)) {
        ThrowDecodeFailure(decode, name);
    }
    const std::size_t rowBytes = png_get_rowbytes(decode.mPng, decode.mInfo);
    const std::size_t sampleBytes = decode.mBitDepth == 16 ? 2 : 1;
    if (rowBytes != std::size_t{decode.mWidth} * kChannels * sampleBytes) {
        throw PictureFileError(name, "has a pixel layout that cannot be read");
    }
    try {
        return ReadPixels(decode, name, rowBytes);
    } catch (const std::bad_alloc&) {
        throw PictureMemoryError(decode.mWidth, decode.mHeight);
    }
}

} // namespace

PictureMemoryError::PictureMemoryError(std::uint32_t width, std::uint32_t height)
    : std::runtime_error(fmt::format("not enough memory to decode a {}x{} picture", width, height))
    , mWidth(width)
    , mHeight(height)
{
}

PngPicture DecodePng(std::span<const std::uint8_t> file, const std::string& name)
{
    if (file.empty()) {
        throw PictureFileError(name, "is empty");
    }
    if (file.size() < kSignatureSize || png_sig_cmp(file.data(), 0, kSignatureSize) != 0) {
        throw PictureFileError(name, "is not a PNG file");
    }
    PngDecode decode{};
    decode.mData = file.data();
    decode.mSize = file.size();
    decode.mOffset = kSignatureSize;
    return Decode(decode, name);
}

PngPicture ReadPng(std::istream& stream, const std::string& name)
{
    std::array<png_byte, kSignatureSize> signature{};
    stream.read(reinterpret_cast<char*>(signature.data()), signature.size());
    const auto read = static_cast<std::size_t>(stream.gcount());
    if (stream.bad()) {
        throw PictureFileError(name, fmt::format("cannot be read: {}", std::strerror(errno)));
    }
    if (read == 0) {
        throw PictureFileError(name, "is empty");
    }
    if (read < kSignatureSize || png_sig_cmp(signature.data(), 0, kSignatureSize) != 0) {
        throw PictureFileError(name, "is not a PNG file");
    }
    PngDecode decode{};
    decode.mStream = &stream;
    decode.mOffset = kSignatureSize;
    return Decode(decode, name);
}

PngPicture ReadPngFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw PictureFileError(path.string(), "does not exist");
    }
    if (status.type() == std::filesystem::file_type::directory) {
        throw PictureFileError(path.string(), "is a folder");
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw PictureFileError(path.string(), fmt::format("cannot be read: {}", std::strerror(errno)));
    }
    return ReadPng(stream, path.string());
}

} // namespace host
