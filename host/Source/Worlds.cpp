/*
 * Pixel storage for the host. Image holds floating ARGB pixels, and World owns the byte buffer
 * behind a PF_EffectWorld at 8-bit, 16-bit or float depth. Read and Write convert between stored
 * pixels and Argb values, clamping and rounding at the integer depths, and both go through the
 * bounds-checked Pixel. Each row ends in rowPadding guard bytes that Guarded checks to catch
 * writes past a row. Poison overwrites only the pixel bytes, so reads made after check-in are
 * exposed.
 */
#include <GlimmerholdHost/Worlds.h>

#include <GlimmerholdHost/PngFiles.h>

#include <Host/HostValues.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

constexpr float kMax8 = 255.0f;
// 16-bit channels run from 0 to 32768, so 1.0 maps to 32768, not 65535.
constexpr float kMax16 = 32768.0f;

// Clamps to [0, 1] before scaling and rounds to nearest. At 8 bits, 0.5 gives 127.5 and then 128,
// while 1.2 and -0.1 give 255 and 0.
template <typename T>
T Quantise(float value, float scale)
{
    return static_cast<T>(std::lround(std::clamp(value, 0.0f, 1.0f) * scale));
}

} // namespace

Image Image::Filled(int width, int height, Argb fill)
{
    Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mPixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    return image;
}

Image Image::LoadPNG(const std::filesystem::path& path)
{
    return ReadPngFile(path).mImage;
}

// Throws for a value outside the three enumerators, as PixelFormatOf does.
std::size_t PixelBytes(WorldDepth depth)
{
    switch (depth) {
    case WorldDepth::Bits8:
        return sizeof(PF_Pixel);
    case WorldDepth::Bits16:
        return sizeof(PF_Pixel16);
    case WorldDepth::Float:
        return sizeof(PF_PixelFloat);
    }
    throw std::invalid_argument("Unknown world depth");
}

PF_PixelFormat PixelFormatOf(WorldDepth depth)
{
    switch (depth) {
    case WorldDepth::Bits8:
        return PF_PixelFormat_ARGB32;
    case WorldDepth::Bits16:
        return PF_PixelFormat_ARGB64;
    case WorldDepth::Float:
        return PF_PixelFormat_ARGB128;
    }
    throw std::invalid_argument("Unknown world depth");
}

// Each row is the pixel bytes plus the padding: width 10 at Bits16 (8-byte pixels) with padding 4
// gives 84 row bytes. The last rowPadding bytes of each row are filled with kGuardByte, and the
// pixels start zeroed.
World::World(int width, int height, WorldDepth depth, int originX, int originY, std::size_t rowPadding)
    : mFormat(PixelFormatOf(depth))
    , mDepth(depth)
    , mPixelBytes(PixelBytes(depth))
    , mRowPadding(rowPadding)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * mPixelBytes + rowPadding;
    mStorage.assign(rowBytes * static_cast<std::size_t>(height), std::byte{0});
    for (int y = 0; y < height; ++y) {
        std::byte* padding = mStorage.data() + rowBytes * static_cast<std::size_t>(y) + rowBytes - rowPadding;
        std::fill_n(padding, rowPadding, std::byte{kGuardByte});
    }
    mWorld.width = width;
    mWorld.height = height;
    mWorld.rowbytes = static_cast<A_long>(rowBytes);
    // An empty buffer, as with zero height, leaves data null rather than pointing into an empty
    // vector.
    mWorld.data = mStorage.empty() ? nullptr : mStorage.data();
    mWorld.extent_hint = {0, 0, width, height};
    mWorld.origin_x = originX;
    mWorld.origin_y = originY;
    mWorld.pix_aspect_ratio = {1, 1};
}

World::World(const Image& image, WorldDepth depth)
    : World(image.mWidth, image.mHeight, depth, image.mOriginX, image.mOriginY)
{
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            Write(x, y, image.At(x, y));
        }
    }
}

// Stores float pixels but reports format. mDepth stays Float, so Read and Write treat every pixel
// as PF_PixelFloat whatever format says.
World::World(int width, int height, PF_PixelFormat format)
    : World(width, height, WorldDepth::Float)
{
    mFormat = format;
}

World::World()
    : mFormat(PF_PixelFormat_ARGB32)
{
    mWorld.pix_aspect_ratio = {1, 1};
}

// Copies the stored pixel out with memcpy, which avoids an aligned access into the byte buffer,
// then scales integer channels to floats: 8-bit 255 reads as 1.0 and 16-bit 16384 as 0.5. Float
// pixels come back as stored.
Argb World::Read(int x, int y) const
{
    const std::byte* pixel = Pixel(x, y);
    Argb value{};
    switch (mDepth) {
    case WorldDepth::Bits8: {
        PF_Pixel stored;
        std::memcpy(&stored, pixel, sizeof(stored));
        value = {stored.alpha / kMax8, stored.red / kMax8, stored.green / kMax8, stored.blue / kMax8};
        break;
    }
    case WorldDepth::Bits16: {
        PF_Pixel16 stored;
        std::memcpy(&stored, pixel, sizeof(stored));
        value = {stored.alpha / kMax16, stored.red / kMax16, stored.green / kMax16, stored.blue / kMax16};
        break;
    }
    case WorldDepth::Float: {
        PF_PixelFloat stored;
        std::memcpy(&stored, pixel, sizeof(stored));
        value = {stored.alpha, stored.red, stored.green, stored.blue};
        break;
    }
    }
    return value;
}

// Argb order is alpha, red, green, blue, which matches the field order of the SDK pixel structs.
// The integer depths clamp to [0, 1], but float values are written unclamped, so out-of-range
// values survive a float round trip.
void World::Write(int x, int y, const Argb& value)
{
    std::byte* pixel = Pixel(x, y);
    switch (mDepth) {
    case WorldDepth::Bits8: {
        const PF_Pixel stored{Quantise<A_u_char>(value[0], kMax8), Quantise<A_u_char>(value[1], kMax8),
                              Quantise<A_u_char>(value[2], kMax8), Quantise<A_u_char>(value[3], kMax8)};
        std::memcpy(pixel, &stored, sizeof(stored));
        break;
    }
    case WorldDepth::Bits16: {
        const PF_Pixel16 stored{Quantise<A_u_short>(value[0], kMax16), Quantise<A_u_short>(value[1], kMax16),
                                Quantise<A_u_short>(value[2], kMax16), Quantise<A_u_short>(value[3], kMax16)};
        std::memcpy(pixel, &stored, sizeof(stored));
        break;
    }
    case WorldDepth::Float: {
        const PF_PixelFloat stored{value[0], value[1], value[2], value[3]};
        std::memcpy(pixel, &stored, sizeof(stored));
        break;
    }
    }
}

// True when every row's padding still holds kGuardByte. With zero padding there is nothing to
// check, and the result is true.
bool World::Guarded() const
{
    const auto rowBytes = static_cast<std::size_t>(mWorld.rowbytes);
    for (int y = 0; y < mWorld.height; ++y) {
        const std::byte* padding = mStorage.data() + rowBytes * static_cast<std::size_t>(y) + rowBytes - mRowPadding;
        if (std::any_of(padding, padding + mRowPadding, [](std::byte b) { return b != std::byte{kGuardByte}; })) {
            return false;
        }
    }
    return true;
}

// Fills only width times pixel-size bytes per row, leaving the padding intact, so Guarded is
// unaffected.
void World::Poison()
{
    for (int y = 0; y < mWorld.height; ++y) {
        std::fill_n(Pixel(0, y), static_cast<std::size_t>(mWorld.width) * mPixelBytes, std::byte{0xDD});
    }
}

// The byte offset is y * rowbytes + x * pixel size, so rows are stepped over their padding.
// Coordinates outside the world throw std::out_of_range instead of touching memory.
std::byte* World::Pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= mWorld.width || y >= mWorld.height) {
        throw std::out_of_range("Pixel outside the world");
    }
    return mStorage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWorld.rowbytes) +
           static_cast<std::size_t>(x) * mPixelBytes;
}

// Shares the bounds check and the offset arithmetic of the non-const overload and returns its
// pointer as const.
const std::byte* World::Pixel(int x, int y) const
{
    return const_cast<World*>(this)->Pixel(x, y);
}

} // namespace host
