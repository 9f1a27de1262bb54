#include <PluginBase/Misc/ImageFiles.h>

#include "Misc/DecodedImage.h"

#include <PluginBase/Exception.h>

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace ko {
namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr png_size_t kBytesPerPixel = 4;
// What libpng may allocate for one chunk. The chunks of a picture need far less (a palette takes
// 768 bytes; image data is inflated in small pieces); text, profiles and other metadata are not read.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

struct PngMemoryReader {
    const void* mData;
    std::size_t mSize;
    std::size_t mOffset;
};

// Everything a decode touches while libpng may long-jump out of it: plain C data only, so that a
// jump skips no destructor. The caller frees what it holds whether the decode finished or not.
struct PngDecode {
    png_structp mPng;
    png_infop mInfo;
    PngMemoryReader mReader;
    png_bytepp mRows;
    png_bytep mPixels;
    png_uint_32 mWidth;
    png_uint_32 mHeight;
    bool mTooLarge;
};

void ReadPngFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (reader == nullptr || reader->mData == nullptr) {
        png_error(png, "Invalid memory reader.");
    }
    if (length > reader->mSize - reader->mOffset) {
        png_error(png, "Read beyond end of PNG buffer.");
    }
    std::memcpy(out, static_cast<const png_byte*>(reader->mData) + reader->mOffset, length);
    reader->mOffset += length;
}

// Every colour type and bit depth becomes 8-bit RGBA.
void SetRGBA8Transformations(png_structp png, png_infop info, int bitDepth, int colorType)
{
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // libpng adds no filler to rows that have gained alpha from a tRNS chunk.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
}

// Runs inside libpng's error frame: reports every failure through png_error.
void ReadPng(PngDecode& decode)
{
    png_structp png = decode.mPng;
    png_infop info = decode.mInfo;
    png_set_read_fn(png, &decode.mReader, ReadPngFromMemory);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    // Every ancillary chunk but tRNS is passed over unread, whatever length it claims, instead of
    // being allocated, inflated and kept: none of them changes the decoded pixels.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    int compression = 0;
    int filter = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, &compression, &filter);
    if (width == 0 || height == 0) {
        png_error(png, "PNG has invalid dimensions.");
    }
    decode.mWidth = width;
    decode.mHeight = height;
    if (!IsDecodableImageSize(width, height)) {
        decode.mTooLarge = true;
        png_error(png, "PNG is too large.");
    }
    SetRGBA8Transformations(png, info, bitDepth, colorType);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_size_t rowSize = png_get_rowbytes(png, info);
    if (rowSize != kBytesPerPixel * width) {
        png_error(png, "PNG rows are not 8-bit RGBA.");
    }
    decode.mPixels = static_cast<png_bytep>(std::malloc(rowSize * height));
    if (decode.mPixels == nullptr) {
        png_error(png, "Out of memory (pixels).");
    }
    decode.mRows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
    if (decode.mRows == nullptr) {
        png_error(png, "Out of memory (rows).");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        decode.mRows[y] = decode.mPixels + rowSize * y;
    }
    png_read_image(png, decode.mRows);
    png_read_end(png, nullptr);
}

// The jump point of libpng's errors; false when the decode failed.
bool ReadPngGuarded(PngDecode& decode)
{
    if (setjmp(png_jmpbuf(decode.mPng)) != 0) {
        return false;
    }
    ReadPng(decode);
    return true;
}

} // namespace

OwningPtr<ImageInfo> LoadPNGFromMemory(const void* data, int size)
{
    if (data == nullptr || size <= 0) {
        KO_FAIL("LoadPNGFromMemory: invalid input buffer.");
    }
    if (static_cast<std::size_t>(size) < kSignatureSize) {
        KO_FAIL("LoadPNGFromMemory: buffer too small for PNG signature.");
    }
    if (png_sig_cmp(static_cast<png_const_bytep>(data), 0, kSignatureSize) != 0) {
        KO_FAIL("LoadPNGFromMemory: not a PNG (bad signature).");
    }

    PngDecode decode{};
    decode.mReader = {data, static_cast<std::size_t>(size), kSignatureSize};
    decode.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (decode.mPng == nullptr) {
        KO_FAIL("png_create_read_struct failed.");
    }
    decode.mInfo = png_create_info_struct(decode.mPng);
    if (decode.mInfo == nullptr) {
        png_destroy_read_struct(&decode.mPng, nullptr, nullptr);
        KO_FAIL("png_create_info_struct failed.");
    }

    const bool decoded = ReadPngGuarded(decode);
    std::free(decode.mRows);
    png_destroy_read_struct(&decode.mPng, &decode.mInfo, nullptr);
    PixelBlock pixels(decode.mPixels);
    if (decode.mTooLarge) {
        KO_FAIL("LoadPNGFromMemory: image of {} x {} pixels is too large.", decode.mWidth, decode.mHeight);
    }
    if (!decoded) {
        KO_FAIL("LoadPNGFromMemory: libpng read error.");
    }
    return MakeRGBA8Image(static_cast<int>(decode.mWidth), static_cast<int>(decode.mHeight), std::move(pixels));
}

} // namespace ko
