/*
 * Converts linear-light colours into Oklab and CIE LCh(uv), mixes two colours in one of those
 * spaces and converts the mix back. Oklab runs through a matrix to cone responses, a per-channel
 * cube root and a second matrix; the way back reverses each step. LCh(uv) runs through CIE XYZ,
 * the u', v' chromaticity and the piecewise L* curve, then polar coordinates around the D65 white.
 * HueStep picks the signed hue turn that MixLChUV scales by t. Both mixes clamp their result to
 * [0, 1], because a mix can land outside the sRGB gamut.
 */
#include "Parameters/Custom/ColorMath.h"

#include <glm/common.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>

namespace ko {
namespace {

constexpr float kPi = 3.1415927f;

// Matrices are written row by row and transposed into glm's column-major form.
glm::mat3 Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return glm::transpose(glm::mat3(a, b, c, d, e, f, g, h, i));
}

// The published Oklab matrices, to ten decimals.
const glm::mat3 kLinearToCone = Rows(0.4122214708f, 0.5363325363f, 0.0514459929f, 0.2119034982f, 0.6806995451f,
                                     0.1073969566f, 0.0883024619f, 0.2817188376f, 0.6299787005f);
// Applied to the cube roots of the cone responses; its first row gives L, so linear white (1, 1,
// 1) maps to an L of about 1.
const glm::mat3 kConeToLab = Rows(0.2104542553f, 0.7936177850f, -0.0040720468f, 1.9779984951f, -2.4285922050f,
                                  0.4505937099f, 0.0259040371f, 0.7827717662f, -0.8086757660f);
// The first column of ones makes a grey with a = b = 0 give three equal cone values, which then
// only need cubing.
const glm::mat3 kLabToCone = Rows(1.0f, 0.3963377774f, 0.2158037573f, 1.0f, -0.1055613458f, -0.0638541728f, 1.0f,
                                  -0.0894841775f, -1.2914855480f);
const glm::mat3 kConeToLinear = Rows(4.0767416621f, -3.3077115913f, 0.2309699292f, -1.2684380046f, 2.6097574011f,
                                     -0.3413193965f, -0.0041960863f, -0.7034186147f, 1.7076147010f);
// sRGB (D65) to CIE XYZ and back, to seven decimals.
const glm::mat3 kLinearToXYZ = Rows(0.4124564f, 0.3575761f, 0.1804375f, 0.2126729f, 0.7151522f, 0.0721750f,
                                    0.0193339f, 0.1191920f, 0.9503041f);
const glm::mat3 kXYZToLinear = Rows(3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f, 0.0415560f,
                                    0.0556434f, -0.2040259f, 1.0572252f);

// u' and v' of the D65 white.
constexpr float kWhiteU = 0.19783981f;
constexpr float kWhiteV = 0.46833628f;
// CIE epsilon (216/24389) and kappa (24389/27).
constexpr float kEpsilon = 0.008856452f;
constexpr float kKappa = 903.2963f;
// The single-precision number just above kappa * epsilon = 8.
constexpr float kKappaEpsilon = 8.000001f;
// Chroma below which a colour counts as grey.
constexpr float kGreyChroma = 1e-5f;

glm::vec3 Saturate(const glm::vec3& color)
{
    return glm::clamp(color, glm::vec3(0.0f), glm::vec3(1.0f));
}

glm::vec3 Cbrt(const glm::vec3& value)
{
    return {std::cbrt(value.x), std::cbrt(value.y), std::cbrt(value.z)};
}

// atan2 gives degrees in [-180, 180], so one added turn is enough: -90 becomes 270. MixLChUV
// relies on the same single turn after its fmod.
float WrapDegrees(float hue)
{
    return hue < 0.0f ? hue + 360.0f : hue;
}

} // namespace

glm::vec3 LinearToOklab(const glm::vec3& color)
{
    // std::cbrt keeps the sign, so out-of-gamut colours with a negative cone response still map
    // without NaN.
    return kConeToLab * Cbrt(kLinearToCone * color);
}

glm::vec3 MixOklab(const glm::vec3& c0, const glm::vec3& c1, float t)
{
    // t is not clamped here; values outside [0, 1] extrapolate, and the final clamp keeps the
    // result in range.
    const glm::vec3 lab = (1.0f - t) * LinearToOklab(c0) + t * LinearToOklab(c1);
    const glm::vec3 cone = kLabToCone * lab;
    // The component-wise cube undoes the cube root taken in LinearToOklab.
    return Saturate(kConeToLinear * (cone * cone * cone));
}

glm::vec3 LinearToLChUV(const glm::vec3& color)
{
    const glm::vec3 xyz = kLinearToXYZ * color;
    // Denominator of u' = 4X / d and v' = 9Y / d; black makes it zero, so u' and v' are set to
    // zero there rather than divided by it.
    const float d = xyz.x + 15.0f * xyz.y + 3.0f * xyz.z;
    const float u = d > 1e-5f ? 4.0f * xyz.x / d : 0.0f;
    const float v = d > 1e-5f ? 9.0f * xyz.y / d : 0.0f;
    // The piecewise CIE L*: Y = 1 gives 116 - 16 = 100, while Y = 0.001 lies below epsilon and
    // gives 903.2963 * 0.001, about 0.90.
    const float lightness = xyz.y > kEpsilon ? 116.0f * std::cbrt(xyz.y) - 16.0f : kKappa * xyz.y;
    // u* and v* measure the chromaticity from the white, scaled by 13 L*, so chroma shrinks
    // towards black.
    const float us = 13.0f * lightness * (u - kWhiteU);
    const float vs = 13.0f * lightness * (v - kWhiteV);
    return {WrapDegrees(std::atan2(vs, us) * 180.0f / kPi), std::sqrt(us * us + vs * vs), lightness};
}

float HueStep(float h0, float h1, int32_t hueMode)
{
    const float difference = h1 - h0;
    // The turn of at most 180 degrees: h0 = 350 and h1 = 10 give fmod(-340 + 540, 360) - 180 = 20.
    // The added 540 keeps fmod's argument positive for hues in [0, 360).
    const float shorter = std::fmod(difference + 540.0f, 360.0f) - 180.0f;
    switch (static_cast<HueInterpolationMode>(hueMode)) {
    case HueInterpolationMode::Longer:
        // Equal hues return zero here instead of a full turn of 360 degrees.
        if (std::abs(shorter) < 1e-5f) {
            return 0.0f;
        }
        // The other way round: 20 becomes -340, and -20 becomes 340.
        return shorter > 0.0f ? shorter - 360.0f : shorter + 360.0f;
    case HueInterpolationMode::Increasing:
        // From 350 to 10 this is fmod(20, 360) = 20; from 10 to 350 it is 340.
        return std::fmod(difference + 360.0f, 360.0f);
    case HueInterpolationMode::Decreasing:
        // From 350 to 10 this is -fmod(700, 360) = -340.
        return -std::fmod(h0 - h1 + 360.0f, 360.0f);
    default:
        return shorter;
    }
}

glm::vec3 MixLChUV(const glm::vec3& c0, const glm::vec3& c1, float t, int32_t hueMode)
{
    glm::vec3 from = LinearToLChUV(c0);
    glm::vec3 to = LinearToLChUV(c1);
    // A grey's hue is noise, so it copies the other colour's hue and the step is zero; when both
    // are grey, the second test copies back the value just set.
    if (from.y < kGreyChroma) {
        from.x = to.x;
    }
    if (to.y < kGreyChroma) {
        to.x = from.x;
    }
    // fmod of a negative sum stays negative, and WrapDegrees adds the one turn that returns it to
    // [0, 360).
    const float hue = WrapDegrees(std::fmod(from.x + HueStep(from.x, to.x, hueMode) * t, 360.0f));
    const float lightness = (1.0f - t) * from.z + t * to.z;
    // Zero or negative lightness is black, and it also keeps the divisions by 13 L below from
    // dividing by zero.
    if (lightness <= 0.0f) {
        return glm::vec3(0.0f);
    }
    const float chroma = (1.0f - t) * from.y + t * to.y;
    // Inverts u* = 13 L (u' - u'white): u' = u* / (13 L) + u'white, with u* = C cos h.
    const float u = std::cos(hue * kPi / 180.0f) * chroma / (13.0f * lightness) + kWhiteU;
    const float v = std::sin(hue * kPi / 180.0f) * chroma / (13.0f * lightness) + kWhiteV;
    // X and Z below divide by 4 v', so a v' near zero returns black instead.
    if (std::abs(v) < 1e-5f) {
        return glm::vec3(0.0f);
    }
    const float cube = (lightness + 16.0f) / 116.0f;
    // Inverts L*: above 8 the cube of (L + 16) / 116, below it L / kappa; L = 100 gives Y = 1.
    const float y = lightness > kKappaEpsilon ? cube * cube * cube : lightness / kKappa;
    // X = Y 9u' / (4v') and Z = Y (12 - 3u' - 20v') / (4v'), the standard inversion of u' and v'.
    const glm::vec3 xyz(y * 9.0f * u / (4.0f * v), y, y * (12.0f - 3.0f * u - 20.0f * v) / (4.0f * v));
    return Saturate(kXYZToLinear * xyz);
}

} // namespace ko
