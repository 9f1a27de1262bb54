/*
 * Computes on the CPU the picture the render plug-in's tile drawing should produce, and compares a
 * rendered world against it. Pattern gives the drawn colour where no source layer covers a pixel,
 * and Drawn adds the source layer and the subpixel shading. Converted mimics the premultiply and
 * unmultiply round trip, and ExpectedPixel averages four subpixels when MSAA is on. ExpectPicture
 * walks the world in layer coordinates with a tolerance chosen by depth, and WritePicture saves
 * the world as an 8-bit PNG.
 */
#include "AE/Render/Vulkan/RenderPictures.h"

#include "Support/ImageEncoders.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace ko::test {
namespace {

using Rgba = std::array<float, 4>;

// Where x and y both end in 15 modulo 16, the alpha is 0.0005, under Converted's 0.001 cut-off, so
// those pixels take the transparent branch. Elsewhere red steps with x % 8 and green with y % 8,
// and alpha is 0.25 to 1: at (3, 1), (3 + 2) % 4 + 1 = 2 gives 0.5.
Rgba Pattern(int x, int y)
{
    if (x % 16 == 15 && y % 16 == 15) {
        return {0.25f, 0.5f, 0.75f, 0.0005f};
    }
    return {static_cast<float>(x % 8) / 8.0f, static_cast<float>(y % 8) / 8.0f, 0.5f,
            static_cast<float>((x + 2 * y) % 4 + 1) / 4.0f};
}

// The straight colour the shader draws at drawn pixel (x, y).
Rgba Drawn(int x, int y, int subpixels, const host::Image* source)
{
    // Drawn coordinates are in subpixels; dividing maps them back to the output pixel they belong
    // to.
    const int pixelX = x / subpixels;
    const int pixelY = y / subpixels;
    Rgba colour = Pattern(pixelX, pixelY);
    if (source) {
        const int localX = pixelX - source->mOriginX;
        const int localY = pixelY - source->mOriginY;
        if (localX >= 0 && localY >= 0 && localX < source->mWidth && localY < source->mHeight) {
            // The host keeps ARGB while the colour here is RGBA, so the channels are reordered.
            const host::Argb& argb = source->At(localX, localY);
            colour = {argb[1], argb[2], argb[3], argb[0]};
        }
    }
    // With MSAA, odd subpixel rows gain 0.125 red and odd columns halve the alpha, so the four
    // subpixels of a pixel differ.
    if (subpixels > 1) {
        colour[0] += 0.125f * static_cast<float>(y % 2);
        colour[3] *= x % 2 == 0 ? 1.0f : 0.5f;
    }
    return colour;
}

// Premultiplied as drawn, then unmultiplied by the conversion.
Rgba Converted(const Rgba& colour)
{
    const float alpha = colour[3];
    Rgba result{colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha};
    // Below 0.001 the alpha becomes 0, but the premultiplied colour is kept rather than divided.
    if (alpha < 0.001f) {
        result[3] = 0.0f;
        return result;
    }
    for (int c = 0; c < 3; ++c) {
        result[c] /= alpha;
    }
    return result;
}

// Allows 2.5 steps of the depth's quantisation: 255 steps for 8-bit and 32768 for 16-bit, while
// float gets 1e-5.
float Tolerance(host::WorldDepth depth)
{
    switch (depth) {
    case host::WorldDepth::Bits8:
        return 2.5f / 255.0f;
    case host::WorldDepth::Bits16:
        return 2.5f / 32768.0f;
    case host::WorldDepth::Float:
        break;
    }
    return 1e-5f;
}

} // namespace

// Returns ARGB. With MSAA the output pixel is the four subpixels at (2x + i, 2y + j). Alpha is
// their mean and each colour is the alpha-weighted mean, so a subpixel of alpha 0 adds nothing.
// Four zero alphas give transparent black instead of a division by zero.
host::Argb ExpectedPixel(int x, int y, const host::Image* source, bool msaa)
{
    if (!msaa) {
        const Rgba pixel = Converted(Drawn(x, y, 1, source));
        return {pixel[3], pixel[0], pixel[1], pixel[2]};
    }
    Rgba weighted{};
    float alphaSum = 0.0f;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const Rgba sub = Converted(Drawn(2 * x + i, 2 * y + j, 2, source));
            for (int c = 0; c < 3; ++c) {
                weighted[c] += sub[c] * sub[3];
            }
            alphaSum += sub[3];
        }
    }
    if (alphaSum == 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {alphaSum / 4.0f, weighted[0] / alphaSum, weighted[1] / alphaSum, weighted[2] / alphaSum};
}

// A source layer of straight colours with partial alphas, placed inside the outputs below.
host::Image TestSourceLayer()
{
    // Each pixel is ARGB: alpha ((x + y) % 4 + 1) / 4, red (x % 5) / 4, green (y % 3) / 2 and blue
    // 0.75.
    host::Image image = host::Image::Filled(20, 12, {});
    image.mOriginX = 30;
    image.mOriginY = 10;
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            image.At(x, y) = {static_cast<float>((x + y) % 4 + 1) / 4.0f, static_cast<float>(x % 5) / 4.0f,
                              static_cast<float>(y % 3) / 2.0f, 0.75f};
        }
    }
    return image;
}

// The world's image description, as the host binding describes an output world.
ImageInfo Describe(host::World& world)
{
    // Indexed by the depth's enum value, so the order must follow host::WorldDepth: 8-bit, 16-bit,
    // float.
    static constexpr ChannelFormat kFormats[] = {ChannelFormat::U8, ChannelFormat::I16, ChannelFormat::F32};
    const PF_EffectWorld& effectWorld = *world.Get();
    ImageInfo image;
    image.mOffsetX = effectWorld.origin_x;
    image.mOffsetY = effectWorld.origin_y;
    image.mWidth = effectWorld.width;
    image.mHeight = effectWorld.height;
    image.mRowBytes = effectWorld.rowbytes;
    image.mPixelChannels = PixelChannels::ARGB;
    image.mChannelFormat = kFormats[static_cast<int>(world.GetDepth())];
    image.mPreMultiplication = Premultiplication::UnPreMultiplied;
    image.mPixels = static_cast<uint8_t*>(effectWorld.data);
    return image;
}

// Every pixel of the world as the render plug-in draws it; the first mismatches are reported.
void ExpectPicture(const host::World& world, const host::Image* source, bool msaa)
{
    const PF_EffectWorld& effectWorld = *world.Get();
    const float tolerance = Tolerance(world.GetDepth());
    int mismatches = 0;
    for (int y = 0; y < effectWorld.height && mismatches < 5; ++y) {
        for (int x = 0; x < effectWorld.width && mismatches < 5; ++x) {
            // World pixels are offset by the world's origin so that expected values are computed
            // in layer coordinates, where the source layer sits at (30, 10).
            const int layerX = x + effectWorld.origin_x;
            const int layerY = y + effectWorld.origin_y;
            const host::Argb expected = ExpectedPixel(layerX, layerY, source, msaa);
            const host::Argb actual = world.Read(x, y);
            // One channel out of tolerance counts as one failure for the pixel, and the loops stop
            // after five failures.
            for (std::size_t c = 0; c < 4; ++c) {
                if (std::abs(actual[c] - expected[c]) > tolerance) {
                    ADD_FAILURE() << "pixel (" << layerX << ", " << layerY << ") channel " << c << ": " << actual[c]
                                  << " instead of " << expected[c];
                    ++mismatches;
                    break;
                }
            }
        }
    }
    EXPECT_TRUE(world.Guarded());
}

// The picture as a PNG under the build folder, to be looked at.
void WritePicture(const host::World& world, const std::string& name)
{
    PngFixture png;
    png.mWidth = static_cast<uint32_t>(world.Get()->width);
    png.mHeight = static_cast<uint32_t>(world.Get()->height);
    png.mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < world.Get()->height; ++y) {
        for (int x = 0; x < world.Get()->width; ++x) {
            const host::Argb pixel = world.Read(x, y);
            // Writes channels 1, 2, 3, 0, turning ARGB into the PNG's RGBA. Each value is clamped
            // to 0..1 and rounded, so 0.5 becomes 128.
            for (const std::size_t c : {1, 2, 3, 0}) {
                png.mRows.push_back(static_cast<uint8_t>(std::clamp(pixel[c], 0.0f, 1.0f) * 255.0f + 0.5f));
            }
        }
    }
    const std::vector<uint8_t> bytes = EncodePng(png);
    const std::filesystem::path folder(KO_RENDERS_DIR);
    // The folder is created on demand, and an existing file of the same name is overwritten.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace ko::test
