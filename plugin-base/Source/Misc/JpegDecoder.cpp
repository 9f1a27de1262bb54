#include <PluginBase/Misc/ImageFiles.h>

#include "Misc/DecodedImage.h"

#include <PluginBase/Exception.h>

// libjpeg's header needs FILE and size_t declared first.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace ko {
namespace {

// libjpeg's standard error manager with a way back out of the library and the text of its error.
struct JpegErrorManager {
    jpeg_error_mgr mManager; // first: libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf mJumpPoint;
    char mMessage[JMSG_LENGTH_MAX];
};

enum class JpegDecodeStatus { Decoded, LibraryError, InvalidDimensions, TooLarge };

// Everything a decode touches while libjpeg may long-jump out of it: plain C data only, so that a
// jump skips no destructor. The caller frees what it holds whether the decode finished or not.
struct JpegDecode {
    jpeg_decompress_struct mDecompressor;
    JpegErrorManager mErrors;
    const unsigned char* mData;
    unsigned long mSize;
    JSAMPLE* mPixels;
    JDIMENSION mWidth;
    JDIMENSION mHeight;
    int mComponents;
    JpegDecodeStatus mStatus;
};

[[noreturn]] void JpegErrorExit(j_common_ptr decompressor)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(decompressor->err);
    (*errors->mManager.format_message)(decompressor, errors->mMessage);
    std::longjmp(errors->mJumpPoint, 1);
}

// Runs inside libjpeg's error frame: reports every failure through the error manager.
void ReadJpeg(JpegDecode& decode)
{
    j_decompress_ptr decompressor = &decode.mDecompressor;
    jpeg_create_decompress(decompressor);
    jpeg_mem_src(decompressor, decode.mData, decode.mSize);
    jpeg_read_header(decompressor, TRUE);
    decode.mWidth = decompressor->image_width;
    decode.mHeight = decompressor->image_height;
    if (!IsDecodableImageSize(decode.mWidth, decode.mHeight)) {
        decode.mStatus = JpegDecodeStatus::TooLarge;
        return;
    }
    decompressor->out_color_space = JCS_RGB;
    jpeg_start_decompress(decompressor);
    if (decompressor->output_width < 1 || decompressor->output_height < 1) {
        decode.mStatus = JpegDecodeStatus::InvalidDimensions;
        return;
    }

    const std::size_t rowSize = static_cast<std::size_t>(decompressor->output_width) *
                                static_cast<std::size_t>(decompressor->output_components);
    decode.mPixels = static_cast<JSAMPLE*>(std::malloc(rowSize * decompressor->output_height));
    if (decode.mPixels == nullptr) {
        ERREXIT1(decompressor, JERR_OUT_OF_MEMORY, 0);
    }
    while (decompressor->output_scanline < decompressor->output_height) {
        JSAMPROW row = decode.mPixels + rowSize * decompressor->output_scanline;
        jpeg_read_scanlines(decompressor, &row, 1);
    }
    jpeg_finish_decompress(decompressor);
    decode.mWidth = decompressor->output_width;
    decode.mHeight = decompressor->output_height;
    decode.mComponents = decompressor->output_components;
    decode.mStatus = JpegDecodeStatus::Decoded;
}

// The jump point of libjpeg's errors.
void ReadJpegGuarded(JpegDecode& decode)
{
    if (setjmp(decode.mErrors.mJumpPoint) != 0) {
        decode.mStatus = JpegDecodeStatus::LibraryError;
        return;
    }
    ReadJpeg(decode);
}

// Grey or RGB samples to RGBA with opaque alpha.
PixelBlock ExpandToRGBA(const JSAMPLE* samples, std::size_t pixelCount, int components)
{
    PixelBlock rgba = AllocatePixelBlock(pixelCount * 4);
    const int green = components == 1 ? 0 : 1;
    const int blue = components == 1 ? 0 : 2;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const JSAMPLE* source = samples + i * static_cast<std::size_t>(components);
        std::uint8_t* target = rgba.get() + i * 4;
        target[0] = source[0];
        target[1] = source[green];
        target[2] = source[blue];
        target[3] = 0xFF;
    }
    return rgba;
}

OwningPtr<ImageInfo> DecodeJPEG(JpegDecode& decode)
{
    ReadJpegGuarded(decode);
    jpeg_destroy_decompress(&decode.mDecompressor);
    PixelBlock pixels(decode.mPixels);
    switch (decode.mStatus) {
    case JpegDecodeStatus::LibraryError:
        KO_FAIL("JPEG decode failed: {}",
                decode.mErrors.mMessage[0] != '\0' ? decode.mErrors.mMessage : "unknown error");
    case JpegDecodeStatus::InvalidDimensions:
        KO_FAIL("JPEG has invalid dimensions.");
    case JpegDecodeStatus::TooLarge:
        KO_FAIL("JPEG image of {} x {} pixels is too large.", decode.mWidth, decode.mHeight);
    case JpegDecodeStatus::Decoded:
        break;
    }

    const std::size_t pixelCount = static_cast<std::size_t>(decode.mWidth) * decode.mHeight;
    switch (decode.mComponents) {
    case 4:
        break;
    case 1:
    case 3:
        pixels = ExpandToRGBA(pixels.get(), pixelCount, decode.mComponents);
        break;
    default:
        KO_FAIL("Unsupported JPEG component count {}.", decode.mComponents);
    }
    return MakeRGBA8Image(static_cast<int>(decode.mWidth), static_cast<int>(decode.mHeight), std::move(pixels));
}

} // namespace

OwningPtr<ImageInfo> LoadJPGFromMemory(const void* data, int size)
{
    if (data == nullptr || size <= 0) {
        KO_FAIL("LoadJPGFromMemory: invalid input buffer.");
    }
    JpegDecode decode{};
    decode.mDecompressor.err = jpeg_std_error(&decode.mErrors.mManager);
    decode.mErrors.mManager.error_exit = JpegErrorExit;
    decode.mData = static_cast<const unsigned char*>(data);
    decode.mSize = static_cast<unsigned long>(size);
    return DecodeJPEG(decode);
}

} // namespace ko
