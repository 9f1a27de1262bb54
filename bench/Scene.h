#pragma once

#include <GlimmerholdHost/Worlds.h>

#include <array>
#include <vector>

namespace glimmerhold::bench {

// The example scene's layout (three emitters with soft rims, a wall with a gap and a pillar, on a
// transparent layer) drawn at any size: positions and walls follow each axis, the emitters' radii
// the shorter one.
host::Image DrawScene(int width, int height);

// The image's pixels as straight RGBA, rows top-down.
std::vector<std::array<float, 4>> ToRgba(const host::Image& image);

} // namespace glimmerhold::bench
