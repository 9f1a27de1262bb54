/*
 * Builds image fixtures in memory. EncodePng and EncodeJpeg drive libpng and libjpeg into byte
 * buffers, and two helpers rewrite a finished PNG: one inserts a chunk right after the header, and
 * one replaces the image data with a stream that inflates to the rows followed by a long run of
 * zeros. Library errors long-jump back to a setjmp in a small guarded function, and a failed
 * encode throws std::runtime_error after the library's structures are destroyed.
 */
#include "Support/ImageEncoders.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

// The encoders keep libpng's and libjpeg's long jumps inside frames that hold plain C data only.
namespace ko::test {
namespace {

// Holds everything the PNG writer needs in one plain struct, so the frames a libpng error jumps
// across hold no objects with destructors.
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
    // png_error long-jumps, so it is called only after the catch handler has finished, never from
    // inside it.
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
    // An empty palette or palette alpha adds no PLTE or tRNS chunk, and a transparent grey adds a
    // tRNS chunk holding that grey.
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
    // setjmp returns zero on the first pass; a libpng error comes back here with nonzero, and the
    // write reports failure.
    if (setjmp(png_jmpbuf(write.mPng)) != 0) {
        return false;
    }
    WritePng(write);
    return true;
}

// The manager comes first so the err pointer libjpeg holds, which points at it, can be cast back
// to the whole struct to reach the jump point.
struct JpegErrors {
    jpeg_error_mgr mManager;
    std::jmp_buf mJumpPoint;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back to
// WriteJpegGuarded.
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
    // libjpeg allocates the output buffer and keeps its pointer and size in the struct, and
    // EncodeJpeg frees it.
    jpeg_mem_dest(compressor, &write.mOutput, &write.mOutputSize);
    compressor->image_width = static_cast<JDIMENSION>(write.mWidth);
    compressor->image_height = static_cast<JDIMENSION>(write.mHeight);
    compressor->input_components = write.mComponents;
    compressor->in_color_space = write.mComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(compressor);
    jpeg_set_quality(compressor, write.mQuality, TRUE);
    jpeg_start_compress(compressor, TRUE);
    // Rows are tightly packed: with width 4 and 3 components, row y starts at byte 12 * y.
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

std::uint32_t ReadBigEndian(const std::uint8_t* bytes)
{
    // PNG stores lengths and checksums most significant byte first, so bytes 01 02 03 04 read as
    // 0x01020304.
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void AppendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A chunk whose length field says claimedLength, followed by data and the checksum of its type and
// data.
void AppendChunk(std::vector<std::uint8_t>& file, std::string_view type, std::uint32_t claimedLength,
                 const std::vector<std::uint8_t>& data)
{
    // The length field is written as given, so it can disagree with data; the checksum covers type
    // and data but not the length.
    AppendBigEndian(file, claimedLength);
    const std::size_t typeAt = file.size();
    file.insert(file.end(), type.begin(), type.end());
    file.insert(file.end(), data.begin(), data.end());
    AppendBigEndian(file, static_cast<std::uint32_t>(crc32(0, &file[typeAt], static_cast<uInt>(file.size() - typeAt))));
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& compressed)
{
    // Output is limited to 1 MiB, and data that inflates to more, or is damaged, makes uncompress
    // fail and this throw.
    uLongf size = 1 << 20;
    std::vector<std::uint8_t> inflated(size);
    if (uncompress(inflated.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) {
        throw std::runtime_error("the PNG fixture's image data cannot be inflated");
    }
    inflated.resize(size);
    return inflated;
}

// One zlib stream, deflated piece by piece.
class Deflater {
public:
    Deflater()
    {
        if (deflateInit(&mStream, Z_BEST_COMPRESSION) != Z_OK) {
            throw std::runtime_error("zlib cannot deflate");
        }
    }
    ~Deflater() { deflateEnd(&mStream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // What the stream adds for bytes, flushed as flush says.
    std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& bytes, int flush)
    {
        // Only one deflate call is made, so the buffer must hold all it emits: deflateBound plus
        // 64 spare bytes, with the unused tail cut off afterwards.
        std::vector<std::uint8_t> out(deflateBound(&mStream, static_cast<uLong>(bytes.size())) + 64);
        mStream.next_in = const_cast<Bytef*>(bytes.data());
        mStream.avail_in = static_cast<uInt>(bytes.size());
        mStream.next_out = out.data();
        mStream.avail_out = static_cast<uInt>(out.size());
        deflate(&mStream, flush);
        out.resize(out.size() - mStream.avail_out);
        return out;
    }

private:
    z_stream mStream{};
};

// A zlib stream of rows followed by zeros until it has grown by tailBytes, each MiB of zeros a piece
// flushed to a whole byte: once zeros precede it, such a piece reads the same wherever it stands, so
// one is written and repeated, and the checksum at the end made for what the repeats hold.
std::vector<std::uint8_t> ZerosAfter(const std::vector<std::uint8_t>& rows, std::size_t tailBytes)
{
    const std::vector<std::uint8_t> zeros(std::size_t{1} << 20);
    const auto checksumOf = [](const std::vector<std::uint8_t>& bytes) {
        return adler32(adler32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size()));
    };
    const uLong zerosChecksum = checksumOf(zeros);
    const auto zerosLength = static_cast<z_off_t>(zeros.size());
    Deflater deflater;
    // A sync flush ends each piece on a byte boundary, so pieces can be concatenated.
    std::vector<std::uint8_t> stream = deflater.Deflate(rows, Z_SYNC_FLUSH);
    // The first MiB of zeros follows the rows, so its compressed form differs from later pieces
    // and is kept apart.
    const std::vector<std::uint8_t> first = deflater.Deflate(zeros, Z_SYNC_FLUSH);
    stream.insert(stream.end(), first.begin(), first.end());
    uLong checksum = adler32_combine(checksumOf(rows), zerosChecksum, zerosLength);
    const std::vector<std::uint8_t> piece = deflater.Deflate(zeros, Z_SYNC_FLUSH);
    // grown counts compressed bytes added after the rows. If tailBytes is no larger than the first
    // piece, no copy is added, and the stream holds the rows and one MiB of zeros.
    for (std::size_t grown = first.size(); grown < tailBytes; grown += piece.size()) {
        stream.insert(stream.end(), piece.begin(), piece.end());
        checksum = adler32_combine(checksum, zerosChecksum, zerosLength);
    }
    // The last four bytes are zlib's Adler-32 trailer for what was really deflated, the rows and
    // two MiB of zeros, so they are replaced by the checksum of what the stream holds.
    const std::vector<std::uint8_t> end = deflater.Deflate({}, Z_FINISH);
    stream.insert(stream.end(), end.begin(), end.end() - 4);
    AppendBigEndian(stream, static_cast<std::uint32_t>(checksum));
    return stream;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const PngFixture& fixture)
{
    // Rows lie back to back in one vector, all the same size; a height of zero gives no rows and
    // avoids dividing by zero.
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
    // If either libpng structure cannot be created, nothing is written and the encode throws.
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
    // 8 + 4 + 4 + 13 + 4 = 33 bytes, so the chunk lands right after IHDR, the first chunk of a
    // PNG.
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4; // signature, IHDR length, type, data, CRC
    std::vector<std::uint8_t> chunk;
    AppendChunk(chunk, type, claimedLength, data);
    file.insert(file.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return file;
}

std::vector<std::uint8_t> WithZerosAfterTheRows(const std::vector<std::uint8_t>& file, std::size_t tailBytes)
{
    constexpr std::size_t kSignatureBytes = 8;
    constexpr std::size_t kChunkFrameBytes = 12;
    constexpr std::size_t kImageDataChunkBytes = std::size_t{1} << 16;
    std::vector<std::uint8_t> result(file.begin(), file.begin() + kSignatureBytes);
    std::vector<std::uint8_t> afterImageData;
    std::vector<std::uint8_t> imageData;
    // Walks chunk by chunk and stops where fewer than 12 bytes remain. IDAT payloads are joined in
    // order, chunks before the first IDAT keep their place, and every later chunk moves after the
    // new image data.
    for (std::size_t at = kSignatureBytes; at + kChunkFrameBytes <= file.size();) {
        const auto chunk = file.begin() + static_cast<std::ptrdiff_t>(at);
        const std::size_t length = ReadBigEndian(&*chunk);
        const auto end = chunk + static_cast<std::ptrdiff_t>(kChunkFrameBytes + length);
        if (std::string_view(reinterpret_cast<const char*>(&chunk[4]), 4) == "IDAT") {
            imageData.insert(imageData.end(), chunk + 8, end - 4);
        } else {
            std::vector<std::uint8_t>& part = imageData.empty() ? result : afterImageData;
            part.insert(part.end(), chunk, end);
        }
        at += kChunkFrameBytes + length;
    }
    const std::vector<std::uint8_t> stream = ZerosAfter(Inflate(imageData), tailBytes);
    // Cuts the new stream into 64 KiB IDAT chunks: a 150000-byte stream gives 65536, 65536 and
    // 18928.
    for (std::size_t at = 0; at < stream.size(); at += kImageDataChunkBytes) {
        const auto begin = stream.begin() + static_cast<std::ptrdiff_t>(at);
        const std::size_t length = std::min(kImageDataChunkBytes, stream.size() - at);
        AppendChunk(result, "IDAT", static_cast<std::uint32_t>(length),
                    {begin, begin + static_cast<std::ptrdiff_t>(length)});
    }
    result.insert(result.end(), afterImageData.begin(), afterImageData.end());
    return result;
}

std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples,
                                     int quality)
{
    JpegWrite write{};
    // The error manager is installed before jpeg_create_compress, so an error at any step reaches
    // the jump point.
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
    // The buffer is owned before the failure check, so it is freed on either path.
    const std::unique_ptr<unsigned char, decltype(freeBuffer)> buffer(write.mOutput, freeBuffer);
    if (!written) {
        throw std::runtime_error("libjpeg could not encode the JPEG fixture");
    }
    return {buffer.get(), buffer.get() + write.mOutputSize};
}

} // namespace ko::test
