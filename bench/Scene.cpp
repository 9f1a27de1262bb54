/*
 * Paints the bench scene on the host, scaled from a 256 x 256 layout to the requested size. Walls
 * are painted first as opaque rectangles, then emitters as discs that fill only pixels that are
 * still transparent. ToRgba then reorders the host's ARGB pixels into the RGBA order the GPU
 * upload expects.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace glimmerhold::bench {
namespace {

// The layout on a 256 x 256 layer; colours as straight 8-bit RGBA.
constexpr float kLayoutSize = 256.0f;

struct Emitter {
    float centreX;
    float centreY;
    float radius;
    std::array<float, 4> rgba;
};

struct Wall {
    float left;
    float top;
    float right;
    float bottom;
    std::array<float, 4> rgba;
};

constexpr std::array kEmitters{
    Emitter{56, 64, 14, {255, 170, 60, 255}},
    Emitter{200, 56, 10, {80, 200, 255, 255}},
    Emitter{150, 205, 12, {255, 70, 170, 255}},
};

constexpr std::array kWalls{
    Wall{20, 120, 110, 132, {60, 60, 70, 255}},
    Wall{140, 120, 236, 132, {60, 60, 70, 255}},
    Wall{84, 170, 96, 236, {60, 60, 70, 255}},
};

host::Argb ToArgb(const std::array<float, 4>& rgba, float coverage)
{
    // Coverage scales only alpha; the colour channels stay straight, not premultiplied.
    return {rgba[3] / 255.0f * coverage, rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f};
}

void DrawWall(host::Image& image, const Wall& wall, float scaleX, float scaleY)
{
    // Edges round to the nearest pixel and clamp into the image, and the end bounds are exclusive:
    // at width 1920 the scale is 7.5, so a wall from 20 to 110 covers columns 150 to 824.
    const auto column = [&](float x) { return std::clamp(static_cast<int>(std::lround(x * scaleX)), 0, image.mWidth); };
    const auto row = [&](float y) { return std::clamp(static_cast<int>(std::lround(y * scaleY)), 0, image.mHeight); };
    for (int y = row(wall.top); y < row(wall.bottom); ++y) {
        for (int x = column(wall.left); x < column(wall.right); ++x) {
            image.At(x, y) = ToArgb(wall.rgba, 1.0f);
        }
    }
}

// A disc whose rim fades over one pixel, as painted layers have; it stays under the walls.
void DrawEmitter(host::Image& image, const Emitter& emitter, float scaleX, float scaleY)
{
    const float centreX = emitter.centreX * scaleX;
    const float centreY = emitter.centreY * scaleY;
    const float radius = emitter.radius * std::min(scaleX, scaleY);
    // Truncation can cut up to a pixel off each side, so the box widens by one below and by two
    // above its exclusive end; the distance test below trims it back to the disc.
    const int x0 = std::max(0, static_cast<int>(centreX - radius) - 1);
    const int x1 = std::min(image.mWidth, static_cast<int>(centreX + radius) + 2);
    const int y0 = std::max(0, static_cast<int>(centreY - radius) - 1);
    const int y1 = std::min(image.mHeight, static_cast<int>(centreY + radius) + 2);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float distance = std::hypot(static_cast<float>(x) + 0.5f - centreX,
                                              static_cast<float>(y) + 0.5f - centreY);
            // Index 0 is alpha. The walls are already opaque, so a disc never paints over them,
            // and a later emitter does not overwrite an earlier emitter's pixels.
            if (distance < radius && image.At(x, y)[0] == 0.0f) {
                // The rim fades linearly over its last pixel: a pixel centre 13.6 from the centre
                // of a radius-14 disc gets coverage 0.4.
                image.At(x, y) = ToArgb(emitter.rgba, std::min(1.0f, radius - distance));
            }
        }
    }
}

} // namespace

host::Image DrawScene(int width, int height)
{
    // The image starts zeroed, so every pixel is transparent, which the emitters' alpha test
    // relies on.
    host::Image image = host::Image::Filled(width, height, {});
    const float scaleX = static_cast<float>(width) / kLayoutSize;
    const float scaleY = static_cast<float>(height) / kLayoutSize;
    for (const Wall& wall : kWalls) {
        DrawWall(image, wall, scaleX, scaleY);
    }
    for (const Emitter& emitter : kEmitters) {
        DrawEmitter(image, emitter, scaleX, scaleY);
    }
    return image;
}

std::vector<std::array<float, 4>> ToRgba(const host::Image& image)
{
    std::vector<std::array<float, 4>> pixels;
    pixels.reserve(image.mPixels.size());
    for (const host::Argb& pixel : image.mPixels) {
        pixels.push_back({pixel[1], pixel[2], pixel[3], pixel[0]});
    }
    return pixels;
}

} // namespace glimmerhold::bench
