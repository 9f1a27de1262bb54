#pragma once

#include <cstdint>

namespace ko {

// A rectangle in pixels.
struct ClipRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Geometry of the layers behind clip parameters.
class ClipInfoGetter {
public:
    virtual ~ClipInfoGetter() = default;

    // GetRect is at least one pixel wide and high.
    virtual bool HasRect(int32_t position) = 0;
    virtual ClipRect GetRect(int32_t position) = 0;
    // GetSourceRect is at least one pixel wide and high.
    virtual bool HasSourceRect() = 0;
    // The rectangle of the source layer (parameter 0).
    virtual ClipRect GetSourceRect() = 0;
};

} // namespace ko
