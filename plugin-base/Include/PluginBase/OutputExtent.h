#pragma once

#include <cstdint>

namespace ko {

// The part of the layer an effect draws into, as the effect answers it.
struct OutputExtent {
    // The source layer's rectangle.
    static constexpr int32_t kModeSourceRect = 0;
    // The composition size times the downsample factor.
    static constexpr int32_t kModeCompositionSize = 1;
    // The rectangle given here.
    static constexpr int32_t kModeGivenRect = 2;

    int32_t mMode = kModeSourceRect;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

} // namespace ko
