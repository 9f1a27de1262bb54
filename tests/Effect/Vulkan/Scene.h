#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::test {

// An RGBA float picture, rows top-down; also the form of the scenes' layers (straight alpha).
struct Picture {
    Picture() = default;
    Picture(int32_t width, int32_t height, glm::vec4 fill = glm::vec4(0.0f));

    glm::vec4& At(int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const glm::vec4& At(int32_t x, int32_t y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    // Pixels whose centre lies within radius of centre take the colour.
    void FillDisk(glm::vec2 centre, float radius, glm::vec4 color);
    // Pixels x0 <= x < x1, y0 <= y < y1.
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, glm::vec4 color);

    int32_t width = 0;
    int32_t height = 0;
    std::vector<glm::vec4> pixels;
};

// The input layers of one render: the source, and the occlusion layer when it has pixels.
struct Scene {
    Picture source;
    Picture occlusion;
    glm::ivec2 sourceOrigin{0}; // the source image's position in the layer
};

// Writes the picture, clamped to 8 bits, as <build>/tests/EffectRenders/<name>.png.
void WritePng(const Picture& picture, const std::string& name);

} // namespace ko::test
