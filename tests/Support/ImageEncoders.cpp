#include "Support/ImageEncoders.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

// The encoders keep libpng's and libjpeg's long jumps inside frames that hold plain C data only.
namespace ko::test {
namespace {

struct PngWrite {
    png_structp mPng;
    png_infop mInfo;
    const PngFixture* mFixture;
    png_bytepp mRows;
    png_colorp mPalette;
    std::vector<std::uint8_t>* mOutput;
};

void AppendToOutput(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        output->insert(output->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended) {
        png_error(png, "Out of memory.");
    }
}

void FlushNothing(png_structp)
{
}

void WritePng(PngWrite& write)
{
    const PngFixture& fixture = *write.mFixture;
    png_set_write_fn(write.mPng, write.mOutput, AppendToOutput, FlushNothing);
    png_set_IHDR(write.mPng, write.mInfo, fixture.mWidth, fixture.mHeight, fixture.mBitDepth, fixture.mColorType,
                 fixture.mInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.mPalette.empty()) {
        png_set_PLTE(write.mPng, write.mInfo, write.mPalette, static_cast<int>(fixture.mPalette.size()));
    }
    if (!fixture.mPaletteAlpha.empty()) {
        png_set_tRNS(write.mPng, write.mInfo, fixture.mPaletteAlpha.data(),
                     static_cast<int>(fixture.mPaletteAlpha.size()), nullptr);
    }
    if (fixture.mTransparentGrey) {
        png_color_16 grey{};
        grey.gray = *fixture.mTransparentGrey;
        png_set_tRNS(write.mPng, write.mInfo, nullptr, 0, &grey);
    }
    png_write_info(write.mPng, write.mInfo);
    png_write_image(write.mPng, write.mRows);
    png_write_end(write.mPng, write.mInfo);
}

bool WritePngGuarded(PngWrite& write)
{
    if (setjmp(png_jmpbuf(write.mPng)) != 0) {
        return false;
    }
    WritePng(write);
    return true;
}

struct JpegErrors {
    jpeg_error_mgr mManager;
    std::jmp_buf mJumpPoint;
};

[[noreturn]] void JpegFixtureErrorExit(j_common_ptr compressor)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(compressor->err)->mJumpPoint, 1);
}

struct JpegWrite {
    jpeg_compress_struct mCompressor;
    JpegErrors mErrors;
    int mWidth;
    int mHeight;
    int mComponents;
    int mQuality;
    const std::uint8_t* mSamples;
    unsigned char* mOutput;
    unsigned long mOutputSize;
};

void WriteJpeg(JpegWrite& write)
{
    j_compress_ptr compressor = &write.mCompressor;
    jpeg_create_compress(compressor);
    jpeg_mem_dest(compressor, &write.mOutput, &write.mOutputSize);
    compressor->image_width = static_cast<JDIMENSION>(write.mWidth);
    compressor->image_height = static_cast<JDIMENSION>(write.mHeight);
    compressor->input_components = write.mComponents;
    compressor->in_color_space = write.mComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(compressor);
    jpeg_set_quality(compressor, write.mQuality, TRUE);
    jpeg_start_compress(compressor, TRUE);
    const std::size_t rowSize = static_cast<std::size_t>(write.mWidth) * static_cast<std::size_t>(write.mComponents);
    while (compressor->next_scanline < compressor->image_height) {
        auto row = const_cast<JSAMPROW>(write.mSamples + rowSize * compressor->next_scanline);
        jpeg_write_scanlines(compressor, &row, 1);
    }
    jpeg_finish_compress(compressor);
}

bool WriteJpegGuarded(JpegWrite& write)
{
    if (setjmp(write.mErrors.mJumpPoint) != 0) {
        return false;
    }
    WriteJpeg(write);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const PngFixture& fixture)
{
    const std::size_t rowSize = fixture.mHeight == 0 ? 0 : fixture.mRows.size() / fixture.mHeight;
    std::vector<png_bytep> rows(fixture.mHeight);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(fixture.mRows.data() + y * rowSize);
    }
    std::vector<png_color> palette;
    for (const auto& [red, green, blue] : fixture.mPalette) {
        palette.push_back({red, green, blue});
    }
    std::vector<std::uint8_t> output;

    PngWrite write{};
    write.mFixture = &fixture;
    write.mRows = rows.data();
    write.mPalette = palette.data();
    write.mOutput = &output;
    write.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    write.mInfo = write.mPng != nullptr ? png_create_info_struct(write.mPng) : nullptr;
    const bool written = write.mInfo != nullptr && WritePngGuarded(write);
    png_destroy_write_struct(&write.mPng, &write.mInfo);
    if (!written) {
        throw std::runtime_error("libpng could not encode the PNG fixture");
    }
    return output;
}

std::vector<std::uint8_t> WithChunkAfterHeader(std::vector<std::uint8_t> file, std::string_view type,
                                               std::uint32_t claimedLength, const std::vector<std::uint8_t>& data)
{
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4; // signature, IHDR length, type, data, CRC
    const auto bigEndian = [](std::uint32_t value) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                         static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    };
    std::vector<std::uint8_t> chunk = bigEndian(claimedLength);
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    const std::vector<std::uint8_t> crcBytes = bigEndian(crc);
    chunk.insert(chunk.end(), crcBytes.begin(), crcBytes.end());
    file.insert(file.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return file;
}

std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples,
                                     int quality)
{
    JpegWrite write{};
    write.mCompressor.err = jpeg_std_error(&write.mErrors.mManager);
    write.mErrors.mManager.error_exit = JpegFixtureErrorExit;
    write.mWidth = width;
    write.mHeight = height;
    write.mComponents = components;
    write.mQuality = quality;
    write.mSamples = samples.data();
    const bool written = WriteJpegGuarded(write);
    jpeg_destroy_compress(&write.mCompressor);
    const auto freeBuffer = [](unsigned char* buffer) { std::free(buffer); };
    const std::unique_ptr<unsigned char, decltype(freeBuffer)> buffer(write.mOutput, freeBuffer);
    if (!written) {
        throw std::runtime_error("libjpeg could not encode the JPEG fixture");
    }
    return {buffer.get(), buffer.get() + write.mOutputSize};
}

} // namespace ko::test
