#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace ko::ui {

// Red, green, blue, alpha, nominally 0 to 1.
using Color = glm::vec4;
// Window pixels of the drawing reference.
using Point = glm::vec2;

struct Rect {
    float mLeft = 0.0f;
    float mTop = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

// 8-bit RGBA pixels in rows of 4 x width bytes without padding. The image does not own its pixels.
struct Image {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    const uint8_t* mPixels = nullptr;
};

} // namespace ko::ui
