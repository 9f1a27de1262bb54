/*
 * Implements Picture's constructor and fill helpers, and writes Pictures as 8-bit RGBA PNG files
 * into the renders folder.
 */
#include "Effect/Vulkan/Scene.h"

#include "Support/ImageEncoders.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace ko::test {
namespace {

uint8_t ToByte(float value)
{
    // Clamps to [0, 1] before scaling, and lround rounds halves away from zero: 0.5 becomes 127.5
    // and then 128, negatives become 0, values above 1 become 255.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Picture::Picture(int32_t width, int32_t height, glm::vec4 fill)
    : width(width)
    , height(height)
    , pixels(static_cast<std::size_t>(width * height), fill)
{
}

void Picture::FillDisk(glm::vec2 centre, float radius, glm::vec4 color)
{
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Tests pixel centres, not corners. With centre (0.5, 0.5) and radius 1, pixels (0,0),
            // (1,0) and (0,1) are filled, but (1,1) lies at distance √2 and is not.
            const glm::vec2 delta = glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - centre;
            if (delta.x * delta.x + delta.y * delta.y <= radius * radius) {
                At(x, y) = color;
            }
        }
    }
}

void Picture::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, glm::vec4 color)
{
    // A half-open range; the coordinates must already lie inside the picture, because At does no
    // checks.
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            At(x, y) = color;
        }
    }
}

void WritePng(const Picture& picture, const std::string& name)
{
    PngFixture fixture;
    fixture.mWidth = static_cast<std::uint32_t>(picture.width);
    fixture.mHeight = static_cast<std::uint32_t>(picture.height);
    fixture.mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Bytes go in as R, G, B, A for each pixel in storage order, so mRows holds the whole image
    // row after row, 4 bytes per pixel.
    for (const glm::vec4& pixel : picture.pixels) {
        for (int c = 0; c < 4; ++c) {
            fixture.mRows.push_back(ToByte(pixel[c]));
        }
    }
    const std::vector<std::uint8_t> bytes = EncodePng(fixture);
    const std::filesystem::path folder(KO_EFFECT_RENDERS_DIR);
    // Creates the folder if it is missing; a file of the same name is overwritten.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace ko::test
