#pragma once

#include <Host/EffectRecords.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <vector>

namespace host {

// Straight (not premultiplied) colour of one pixel: alpha, red, green, blue from 0 to 1.
using Argb = std::array<float, 4>;

// A layer's picture as the host keeps it before it hands the layer to an effect: straight colour
// in floats, placed at an origin in the layer's space.
struct Image {
    int mWidth = 0;
    int mHeight = 0;
    int mOriginX = 0;
    int mOriginY = 0;
    std::vector<Argb> mPixels; // rows top-down

    Argb& At(int x, int y) { return mPixels[static_cast<std::size_t>(y * mWidth + x)]; }
    const Argb& At(int x, int y) const { return mPixels[static_cast<std::size_t>(y * mWidth + x)]; }

    // An image of that size, every pixel set to fill.
    static Image Filled(int width, int height, Argb fill);
    // Reads a PNG file of any kind, 16-bit samples kept whole (PngFiles.h); throws PictureFileError, a
    // std::runtime_error, when it cannot be used.
    static Image LoadPNG(const std::filesystem::path& path);
};

// Channel depth of a world.
enum class WorldDepth {
    Bits8,  // 8-bit ARGB
    Bits16, // 16-bit ARGB, channels from 0 to 32768
    Float,  // 32-bit float ARGB
};

// An effect world the host owns: pixels in the host's ARGB layout whose rows are padded beyond the
// width, the padding filled with guard bytes that Guarded() checks. Its pixel format is what the
// world suite reports for it; tests may give it any code.
class World {
public:
    static constexpr std::size_t kRowPadding = 24;
    static constexpr unsigned char kGuardByte = 0xA5;

    World(int width, int height, WorldDepth depth, int originX = 0, int originY = 0,
          std::size_t rowPadding = kRowPadding);
    // The image's pixels at its origin.
    World(const Image& image, WorldDepth depth);
    // A world whose pixel format code is format, with memory for pixels of any depth.
    World(int width, int height, PF_PixelFormat format);
    // The world of a layer parameter without a layer: no pixels.
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    PF_EffectWorld* Get() { return &mWorld; }
    const PF_EffectWorld* Get() const { return &mWorld; }
    PF_PixelFormat GetPixelFormat() const { return mFormat; }
    WorldDepth GetDepth() const { return mDepth; }

    // The pixel at x, y of the world's own rectangle, in floats as stored (16-bit divided by
    // 32768, 8-bit by 255).
    Argb Read(int x, int y) const;
    void Write(int x, int y, const Argb& value);

    // Every guard byte after every row is intact.
    bool Guarded() const;
    // Overwrites the pixels (not the guards), as a host may once a world is given back.
    void Poison();

private:
    std::byte* Pixel(int x, int y);
    const std::byte* Pixel(int x, int y) const;

    PF_EffectWorld mWorld{};
    PF_PixelFormat mFormat;
    WorldDepth mDepth = WorldDepth::Bits8;
    std::size_t mPixelBytes = 4;
    std::size_t mRowPadding = 0;
    std::vector<std::byte> mStorage;
};

// Bytes of one ARGB pixel of a depth.
std::size_t PixelBytes(WorldDepth depth);
PF_PixelFormat PixelFormatOf(WorldDepth depth);

} // namespace host
