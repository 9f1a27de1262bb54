#pragma once

#include <cstdint>

namespace ko {

// The colour space in which a colour-space gradient mixes neighbouring keys; other numbers behave
// as Linear.
enum class ColorInterpolationSpace : int32_t { Linear = 0, Oklab = 1, LChUV = 2 };

// How a hue runs from one colour to the other when mixing in LCh(uv); other numbers behave as
// Shorter.
enum class HueInterpolationMode : int32_t { Shorter = 0, Longer = 1, Increasing = 2, Decreasing = 3 };

} // namespace ko
