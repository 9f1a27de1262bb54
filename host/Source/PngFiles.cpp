#include <GlimmerholdHost/PngFiles.h>

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {
namespace {

constexpr std::array<png_byte, 8> kSignature{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kChunkCrcBytes = 4;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr std::size_t kChannels = 4;
constexpr float kMax8 = 255.0f;
constexpr float kMax16 = 65535.0f;
// The most bytes read, and handed to libpng, at once.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;
// The longest chunk other than image data that libpng is given: it holds such a chunk whole before
// it reads it. Those a picture needs are far shorter (a palette takes 768 bytes), and each comes
// with its checksum in one piece.
constexpr std::uint32_t kMaxChunkBytes = kPieceBytes - kChunkCrcBytes;
// The last of the seven passes of an interlaced picture.
constexpr int kLastPass = 6;

// The bytes of a file after its signature, from memory or from a stream read no further than the
// decode asks; a stream that goes on past kMaxPictureFileBytes is refused there.
class PngSource {
public:
    PngSource(std::span<const std::uint8_t> file, std::string name)
        : mFile(file)
        , mName(std::move(name))
    {
    }

    PngSource(std::istream& stream, std::string name)
        : mStream(&stream)
        , mName(std::move(name))
    {
    }

    const std::string& Name() const { return mName; }

    // The next count bytes, at most kPieceBytes. Throws PictureFileError when the file ends first,
    // goes on past the cap or cannot be read.
    std::span<png_byte> Take(std::size_t count)
    {
        const std::span<png_byte> piece(mBuffer.data(), count);
        if (mStream) {
            ReadFromStream(piece);
        } else {
            CopyFromMemory(piece);
        }
        mOffset += count;
        return piece;
    }

    // Whether the file ends here, between two of its chunks. A stream is asked for its next byte.
    bool AtEnd()
    {
        if (!mStream) {
            return mOffset == mFile.size();
        }
        return mStream->peek() == std::istream::traits_type::eof() && !mStream->bad();
    }

    // Passes count bytes over unread.
    void Skip(std::uint64_t count)
    {
        while (count > 0) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, kPieceBytes));
            Take(piece);
            count -= piece;
        }
    }

private:
    void CopyFromMemory(std::span<png_byte> piece) const
    {
        if (piece.size() > mFile.size() - mOffset) {
            throw PictureFileError(mName, "is truncated: the file ends before its picture does");
        }
        std::memcpy(piece.data(), mFile.data() + mOffset, piece.size());
    }

    void ReadFromStream(std::span<png_byte> piece)
    {
        const std::uint64_t allowed = std::min<std::uint64_t>(piece.size(), kMaxPictureFileBytes - mOffset);
        mStream->read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(allowed));
        const auto read = static_cast<std::uint64_t>(mStream->gcount());
        if (read == piece.size()) {
            return;
        }
        if (mStream->bad()) {
            throw PictureFileError(mName, fmt::format("cannot be read: {}", std::strerror(errno)));
        }
        if (read < allowed) {
            throw PictureFileError(mName, "is truncated: the file ends before its picture does");
        }
        throw PictureFileError(mName, fmt::format("goes on past {} MiB, longer than the PNG file of any picture "
                                                  "that can be read",
                                                  kMaxPictureFileBytes >> 20));
    }

    std::span<const std::uint8_t> mFile;
    std::istream* mStream = nullptr;
    std::string mName;
    std::uint64_t mOffset = kSignature.size();
    std::vector<png_byte> mBuffer = std::vector<png_byte>(kPieceBytes);
};

// A chunk's length and type as the file gives them.
struct ChunkHeader {
    std::array<png_byte, kChunkHeaderBytes> mBytes;

    std::uint32_t Length() const
    {
        return std::uint32_t{mBytes[0]} << 24 | std::uint32_t{mBytes[1]} << 16 | std::uint32_t{mBytes[2]} << 8 |
               mBytes[3];
    }
    std::string_view Type() const { return {reinterpret_cast<const char*>(mBytes.data() + 4), 4}; }
    bool IsImageData() const { return Type() == "IDAT"; }
    bool IsEnd() const { return Type() == "IEND"; }
};

ChunkHeader TakeChunkHeader(PngSource& source)
{
    ChunkHeader header{};
    const std::span<const png_byte> bytes = source.Take(kChunkHeaderBytes);
    std::copy(bytes.begin(), bytes.end(), header.mBytes.begin());
    return header;
}

// Every ancillary chunk but tRNS is passed over unread, whatever length it claims: none of them
// changes the samples as they are taken here, and libpng would hold each whole before it passes it
// over. A header libpng refuses (a type of other than letters, a length past 31 bits) goes to it.
bool IsPassedOver(const ChunkHeader& header)
{
    const std::string_view type = header.Type();
    const bool letters =
        std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    const bool ancillary = (type[0] & 0x20) != 0;
    const bool transparency = type == "tRNS" && header.Length() <= kMaxChunkBytes;
    return letters && ancillary && !transparency && header.Length() <= kMaxChunkLength;
}

// Everything the decode touches while libpng may long-jump out of it: plain data only, so that a
// jump skips no destructor.
struct PngDecode {
    png_structp mPng;
    png_infop mInfo;
    png_uint_32 mWidth;
    png_uint_32 mHeight;
    int mBitDepth;
    bool mInterlaced;
    bool mHeaderRead;
    bool mTooLarge;
    std::size_t mRowBytes;
    png_bytep mPixels;
    bool mPictureComplete;
    std::array<char, 128> mMessage;
};

PngDecode& DecodeOf(png_structp png) { return *static_cast<PngDecode*>(png_get_progressive_ptr(png)); }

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

// libpng has read the chunks before the image data: checks the size and sets the transformations.
void TakeHeader(png_structp png, png_infop info)
{
    PngDecode& decode = DecodeOf(png);
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &decode.mWidth, &decode.mHeight, &decode.mBitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    if (!IsDecodableSize(decode.mWidth, decode.mHeight)) {
        decode.mTooLarge = true;
        png_error(png, "too large");
    }
    SetRgbaTransformations(png, info, decode.mBitDepth, colorType);
    png_read_update_info(png, info);
    decode.mRowBytes = png_get_rowbytes(png, info);
    decode.mInterlaced = interlace != PNG_INTERLACE_NONE;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        decode.mBitDepth = 8;
    }
    decode.mHeaderRead = true;
}

// A row, or for an interlaced picture the pixels one pass adds to it (none when row is null). With
// the last row of the last pass the picture is complete, and libpng inflates at most a row of what
// image data follows before it passes the rest over.
void TakeRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    PngDecode& decode = DecodeOf(png);
    png_progressive_combine_row(png, decode.mPixels + std::size_t{number} * decode.mRowBytes, row);
    decode.mPictureComplete = number + 1 == decode.mHeight && (!decode.mInterlaced || pass == kLastPass);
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
        png_set_progressive_read_fn(decode.mPng, &decode, &TakeHeader, &TakeRow, nullptr);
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
    throw PictureFileError(name, fmt::format("is a damaged PNG file ({})", decode.mMessage.data()));
}

bool FeedGuarded(PngDecode& decode, std::span<png_byte> bytes)
{
    if (setjmp(png_jmpbuf(decode.mPng)) != 0) {
        return false;
    }
    png_process_data(decode.mPng, decode.mInfo, bytes.data(), bytes.size());
    return true;
}

void Feed(PngDecode& decode, std::span<png_byte> bytes, const std::string& name)
{
    if (!FeedGuarded(decode, bytes)) {
        ThrowDecodeFailure(decode, name);
    }
}

// The picture's rows, into which libpng writes; not cleared first, so that a file that ends early
// costs no more memory than the rows it held.
std::unique_ptr<png_byte[]> AllocatePixels(PngDecode& decode, const std::string& name)
{
    const std::size_t sampleBytes = decode.mBitDepth == 16 ? 2 : 1;
    if (decode.mRowBytes != std::size_t{decode.mWidth} * kChannels * sampleBytes) {
        throw PictureFileError(name, "has a pixel layout that cannot be read");
    }
    try {
        // Not cleared first: a file that ends early costs no more memory than the rows it held.
        auto pixels = std::make_unique_for_overwrite<png_byte[]>(decode.mRowBytes * decode.mHeight);
        decode.mPixels = pixels.get();
        return pixels;
    } catch (const std::bad_alloc&) {
        throw PictureMemoryError(decode.mWidth, decode.mHeight);
    }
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

// Decodes what follows the signature, chunk by chunk up to the end chunk. libpng takes the file as
// it comes (its progressive reader), so that the image data after the last row is passed over, not
// inflated; the pixel memory is allocated once the header has been read, outside libpng's error
// frame.
PngPicture Decode(PngSource& source)
{
    const std::string& name = source.Name();
    PngDecode decode{};
    const PngReader reader(decode);
    std::array<png_byte, kSignature.size()> signature = kSignature;
    Feed(decode, signature, name);
    std::unique_ptr<png_byte[]> pixels;
    for (bool end = false; !end;) {
        if (decode.mPictureComplete && source.AtEnd()) {
            throw PictureFileError(name, "has no end chunk (IEND): the file ends after its picture without one");
        }
        ChunkHeader header = TakeChunkHeader(source);
        if (IsPassedOver(header)) {
            source.Skip(std::uint64_t{header.Length()} + kChunkCrcBytes);
            continue;
        }
        Feed(decode, header.mBytes, name);
        if (!header.IsImageData() && header.Length() > kMaxChunkBytes) {
            throw PictureFileError(name, fmt::format("is a damaged PNG file ({}: chunk data is too large)",
                                                     header.Type()));
        }
        if (decode.mHeaderRead && !pixels) {
            pixels = AllocatePixels(decode, name);
        }
        for (std::uint64_t left = std::uint64_t{header.Length()} + kChunkCrcBytes; left > 0;) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPieceBytes));
            Feed(decode, source.Take(piece), name);
            left -= piece;
        }
        end = header.IsEnd();
    }
    if (!decode.mPictureComplete) {
        throw PictureFileError(name, "is a damaged PNG file (Not enough image data)");
    }
    try {
        return {ToImage(decode, pixels.get()), decode.mBitDepth};
    } catch (const std::bad_alloc&) {
        throw PictureMemoryError(decode.mWidth, decode.mHeight);
    }
}

InputFile OpenPngFile(const std::filesystem::path& path)
{
    try {
        return InputFile(path);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            throw PictureFileError(path.string(), "does not exist");
        }
        throw PictureFileError(path.string(), fmt::format("cannot be read: {}", error.code().message()));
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
    if (file.size() < kSignature.size() || png_sig_cmp(file.data(), 0, kSignature.size()) != 0) {
        throw PictureFileError(name, "is not a PNG file");
    }
    PngSource source(file, name);
    return Decode(source);
}

PngPicture ReadPng(std::istream& stream, const std::string& name)
{
    std::array<png_byte, kSignature.size()> signature{};
    stream.read(reinterpret_cast<char*>(signature.data()), signature.size());
    const auto read = static_cast<std::size_t>(stream.gcount());
    if (stream.bad()) {
        throw PictureFileError(name, fmt::format("cannot be read: {}", std::strerror(errno)));
    }
    if (read == 0) {
        throw PictureFileError(name, "is empty");
    }
    if (read < kSignature.size() || png_sig_cmp(signature.data(), 0, kSignature.size()) != 0) {
        throw PictureFileError(name, "is not a PNG file");
    }
    PngSource source(stream, name);
    return Decode(source);
}

PngFile::PngFile(const std::filesystem::path& path)
    : mName(path.string())
    , mFile(OpenPngFile(path))
{
    if (mFile.IsFolder()) {
        throw PictureFileError(mName, "is a folder");
    }
}

PngPicture PngFile::Read() { return ReadPng(mFile.Stream(), mName); }

PngPicture ReadPngFile(const std::filesystem::path& path) { return PngFile(path).Read(); }

} // namespace host
