#pragma once

#include <PluginBase/Parameters/Custom/ColorInterpolation.h>

#include <glm/vec3.hpp>

#include <cstdint>

// Perceptual colour mixing for the gradients, in single precision. Colours are linear-light sRGB
// (Rec. 709 primaries, D65 white); nothing here applies or removes a transfer curve.
namespace ko {

// (L, a, b) by the published Oklab transform.
glm::vec3 LinearToOklab(const glm::vec3& color);
// Mixes in Oklab at t and converts back, each channel clamped to [0, 1].
glm::vec3 MixOklab(const glm::vec3& c0, const glm::vec3& c1, float t);
// (hue in degrees within [0, 360), chroma, lightness) in CIE LCh(uv) with the D65 white at Y = 1.
glm::vec3 LinearToLChUV(const glm::vec3& color);
// The signed hue step from h0 to h1 that a HueInterpolationMode takes; other numbers behave as shorter.
float HueStep(float h0, float h1, int32_t hueMode);
// Mixes hue, chroma and lightness at t and converts back, each channel clamped to [0, 1]. A grey
// takes the hue of the other colour, so it never pulls the hue.
glm::vec3 MixLChUV(const glm::vec3& c0, const glm::vec3& c1, float t, int32_t hueMode);

} // namespace ko
