/*
 * Writes an image as an uncompressed 32-bit TGA file with its origin at the top left. SaveTGA
 * checks the size and the pixel pointer and builds the 18-byte header. ToBGRA8 then converts every
 * pixel into packed blue, green, red and alpha bytes, choosing source channels through
 * ChannelsOfBGRA and scaling each one with ChannelToByte. HalfToFloat serves the 16-bit float
 * channels.
 */
#include <PluginBase/Misc/ImageFiles.h>

#include <PluginBase/Exception.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace ko {
namespace {

constexpr std::size_t kHeaderSize = 18;
// Width and height are 16-bit fields of the header.
constexpr int kMaxTgaEdge = 0xFFFF;
constexpr std::uint8_t kUncompressedTrueColor = 2;
constexpr std::uint8_t kBitsPerPixel = 32;
// Eight alpha bits, origin at the top left.
constexpr std::uint8_t kImageDescriptor = 0x28;

using TgaHeader = std::array<std::uint8_t, kHeaderSize>;

TgaHeader MakeHeader(int width, int height)
{
    TgaHeader header{};
    header[2] = kUncompressedTrueColor;
    // Little-endian: a width of 300 (0x012C) is stored as 0x2C, then 0x01.
    header[12] = static_cast<std::uint8_t>(width & 0xFF);
    header[13] = static_cast<std::uint8_t>((width >> 8) & 0xFF);
    header[14] = static_cast<std::uint8_t>(height & 0xFF);
    header[15] = static_cast<std::uint8_t>((height >> 8) & 0xFF);
    header[16] = kBitsPerPixel;
    header[17] = kImageDescriptor;
    return header;
}

std::string PathText(const std::filesystem::path& file)
{
    const std::u8string text = file.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

template <typename T>
T ReadChannel(const std::uint8_t* value)
{
    // memcpy reads a channel at any byte position without alignment or aliasing trouble.
    T result;
    std::memcpy(&result, value, sizeof(T));
    return result;
}

// Float channels have full scale 1; brighter and darker values saturate, NaN counts as 0.
std::uint8_t UnitToByte(float value)
{
    // Written as not-greater so that NaN, zero and negatives all give 0; 0.5 gives 127 after
    // truncation.
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 1.0f) {
        return 0xFF;
    }
    return static_cast<std::uint8_t>(value * 255.0f);
}

std::uint8_t ChannelToByte(const std::uint8_t* value, ChannelFormat format)
{
    switch (format) {
    case ChannelFormat::U8:
        return *value;
    case ChannelFormat::U16:
        // Scales 0..65535 to 0..255 with truncation: 65535 gives 255 and 32768 gives 127.
        return static_cast<std::uint8_t>(ReadChannel<std::uint16_t>(value) * 255.0 / 65535.0);
    case ChannelFormat::I16:
        // Capped at 32768 before scaling, so 16384 gives 127, and 32768 or more gives 255.
        return static_cast<std::uint8_t>(std::min<int>(ReadChannel<std::uint16_t>(value), 32768) * 255 / 32768);
    case ChannelFormat::F16:
        return UnitToByte(HalfToFloat(ReadChannel<std::uint16_t>(value)));
    case ChannelFormat::F32:
        return UnitToByte(ReadChannel<float>(value));
    }
    return 0;
}

using ChannelOrder = std::array<int, 4>;

// Source channels of the file's blue, green, red and alpha; none for layouts without four channels.
std::optional<ChannelOrder> ChannelsOfBGRA(PixelChannels channels)
{
    switch (channels) {
    case PixelChannels::RGBA:
        // TGA stores blue first, so for RGBA the order takes source channels 2, 1, 0 and 3.
        return ChannelOrder{2, 1, 0, 3};
    case PixelChannels::ARGB:
        return ChannelOrder{3, 2, 1, 0};
    case PixelChannels::RGB:
    case PixelChannels::Alpha:
    case PixelChannels::BGRA:
        break;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> ToBGRA8(const ImageInfo& image, int bytesPerPixel, const ChannelOrder& order)
{
    const int channelSize = GetChannelSize(image.mChannelFormat);
    const auto width = static_cast<std::size_t>(image.mWidth);
    std::vector<std::uint8_t> pixels(width * static_cast<std::size_t>(image.mHeight) * 4);
    for (int y = 0; y < image.mHeight; ++y) {
        // Rows step by mRowBytes, which may exceed the packed row width, while the output is
        // packed at four bytes per pixel.
        const std::uint8_t* row = image.mPixels + static_cast<std::ptrdiff_t>(y) * image.mRowBytes;
        for (int x = 0; x < image.mWidth; ++x) {
            const std::uint8_t* source = row + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
            std::uint8_t* target = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (std::size_t i = 0; i < order.size(); ++i) {
                // Channels sit channelSize bytes apart, so the blue of an F32 RGBA pixel is read
                // at byte 8.
                target[i] = ChannelToByte(source + order[i] * channelSize, image.mChannelFormat);
            }
        }
    }
    return pixels;
}

} // namespace

float HalfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    switch (exponent) {
    case 0x1F:
        // An all-ones exponent gives infinity when the mantissa is 0, and otherwise a NaN whose
        // payload is reduced to one bit.
        return std::bit_cast<float>(sign | 0x7F800000 | (mantissa == 0 ? 0 : 1));
    case 0: {
        // A zero exponent means a subnormal value, the mantissa times 2^-24; negating keeps the
        // sign of zero.
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -magnitude : magnitude;
    }
    default:
        // Shifting by 13 widens the 10-bit mantissa to 23 bits, and 0x38000000 adds 112 to the
        // exponent, the gap between biases 127 and 15: 0x3C00 becomes 0x3F800000, which is 1.0.
        return std::bit_cast<float>(sign | ((static_cast<std::uint32_t>(half & 0x7FFF) << 13) + 0x38000000));
    }
}

void SaveTGA(const ImageInfo& image, const std::filesystem::path& file)
{
    // Checked before the file is opened, so a size the 16-bit fields cannot hold leaves any
    // existing file untouched. Zero sizes pass and produce a header with no pixels.
    if (image.mWidth < 0 || image.mWidth > kMaxTgaEdge || image.mHeight < 0 || image.mHeight > kMaxTgaEdge) {
        KO_FAIL("Image of {} x {} pixels does not fit a TGA file (at most {} x {}).", image.mWidth, image.mHeight,
                kMaxTgaEdge, kMaxTgaEdge);
    }
    if (image.mPixels == nullptr) {
        KO_FAIL("Image has no pixels in memory to write to \"{}\".", PathText(file));
    }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) {
        KO_FAIL("Could not open file for writing \"{}\".", PathText(file));
    }
    const TgaHeader header = MakeHeader(image.mWidth, image.mHeight);
    const int bytesPerPixel = GetChannelSize(image.mChannelFormat) * GetChannelsCount(image.mPixelChannels);
    const std::optional<ChannelOrder> order = ChannelsOfBGRA(image.mPixelChannels);
    if (!order) {
        KO_FAIL("Not implemented");
    }
    const std::vector<std::uint8_t> pixels = ToBGRA8(image, bytesPerPixel, *order);

    stream.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    stream.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    stream.close();
    // The failbit is sticky, so one check after close catches a failure in either write or in
    // closing.
    if (stream.fail()) {
        KO_FAIL("Could not write file \"{}\".", PathText(file));
    }
}

} // namespace ko
