/*
 * Tests the single-precision colour maths, covering Oklab and LCh(uv) conversion, mixes in both
 * spaces and the hue step for each hue mode, against a double-precision reference built in this
 * file. The reference converts linear RGB through the Oklab matrices, or through XYZ into u', v'
 * and lightness. Mixes interpolate in that space and convert back with each channel clamped to 0
 * to 1. Comparisons use a grid of coloured inputs and a set of mix factors, with separate cases
 * for greys, black, very dark colours, out-of-range inputs and values known from the published
 * formulas.
 */
#include "Parameters/Custom/ColorMath.h"

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using glm::dvec3;

// Double-precision reference written from the published Oklab and CIE L*u*v* formulas.
using Rows = std::array<double, 9>;

// Row-major 3 x 3 matrix times column vector.
dvec3 Multiply(const Rows& m, const dvec3& v)
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// Linear RGB to cone responses, the first Oklab step.
constexpr Rows kM1 = {0.4122214708, 0.5363325363, 0.0514459929, 0.2119034982, 0.6806995451,
                      0.1073969566, 0.0883024619, 0.2817188376, 0.6299787005};
// Cube-rooted cone responses to L, a, b.
constexpr Rows kM2 = {0.2104542553, 0.7936177850, -0.0040720468, 1.9779984951, -2.4285922050,
                      0.4505937099, 0.0259040371, 0.7827717662, -0.8086757660};
// Inverse of kM2; its first column is all ones, so L alone gives equal cone roots.
constexpr Rows kM2Inverse = {1.0, 0.3963377774, 0.2158037573, 1.0, -0.1055613458,
                             -0.0638541728, 1.0, -0.0894841775, -1.2914855480};
// Inverse of kM1, back to linear RGB.
constexpr Rows kM1Inverse = {4.0767416621, -3.3077115913, 0.2309699292, -1.2684380046, 2.6097574011,
                             -0.3413193965, -0.0041960863, -0.7034186147, 1.7076147010};
// Linear RGB to XYZ; the middle row gives Y, and its entries sum to about 1, so a grey's Y equals
// its level.
constexpr Rows kToXYZ = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                         0.0721750, 0.0193339, 0.1191920, 0.9503041};
// Inverse of kToXYZ.
constexpr Rows kFromXYZ = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                           0.0415560, 0.0556434, -0.2040259, 1.0572252};
constexpr double kPi = 3.14159265358979323846;
// Y below this (about 0.008856) uses the linear part of the lightness curve.
constexpr double kEpsilon = 216.0 / 24389.0;
// Slope of that linear part, about 903.2963; kKappa times kEpsilon is 216/27 = 8, the lightness
// where the two parts meet.
constexpr double kKappa = 24389.0 / 27.0;
// u' and v' of the white point; hue and chroma are measured from it.
constexpr double kWhiteU = 0.19783981;
constexpr double kWhiteV = 0.46833628;

dvec3 Clamp01(const dvec3& c)
{
    return glm::clamp(c, dvec3(0.0), dvec3(1.0));
}

dvec3 RefOklab(const dvec3& c)
{
    // Cube roots are taken per channel, so negative responses from out-of-range inputs stay real.
    const dvec3 lms = Multiply(kM1, c);
    return Multiply(kM2, dvec3(std::cbrt(lms.x), std::cbrt(lms.y), std::cbrt(lms.z)));
}

dvec3 RefMixOklab(const dvec3& c0, const dvec3& c1, double t)
{
    // Interpolates straight in Lab, then undoes the cube roots by cubing the cone responses.
    const dvec3 lab = (1.0 - t) * RefOklab(c0) + t * RefOklab(c1);
    const dvec3 lms = Multiply(kM2Inverse, lab);
    return Clamp01(Multiply(kM1Inverse, lms * lms * lms));
}

// Returns hue in degrees, chroma and lightness in that order.
dvec3 RefLChUV(const dvec3& c)
{
    const dvec3 xyz = Multiply(kToXYZ, c);
    const double d = xyz.x + 15.0 * xyz.y + 3.0 * xyz.z;
    // For black the denominator is 0, so u' and v' fall back to 0 instead of dividing.
    const double u = d > 1e-5 ? 4.0 * xyz.x / d : 0.0;
    const double v = d > 1e-5 ? 9.0 * xyz.y / d : 0.0;
    const double l = xyz.y > kEpsilon ? 116.0 * std::cbrt(xyz.y) - 16.0 : kKappa * xyz.y;
    const double us = 13.0 * l * (u - kWhiteU);
    const double vs = 13.0 * l * (v - kWhiteV);
    // atan2 gives -180 to 180; negatives are moved into 0 to 360.
    double h = std::atan2(vs, us) * 180.0 / kPi;
    if (h < 0.0) {
        h += 360.0;
    }
    return {h, std::sqrt(us * us + vs * vs), l};
}

// Signed shortest step in [-180, 180): 350 to 10 gives (-340 + 540) mod 360 - 180 = 20; 90 to 270
// gives -180.
double RefShorterStep(double h0, double h1)
{
    return std::fmod(h1 - h0 + 540.0, 360.0) - 180.0;
}

double RefHueStep(double h0, double h1, int mode)
{
    // Mode 1 goes the other way round, and stays 0 for equal hues; mode 2 is the step in [0, 360);
    // mode 3 is the step in (-360, 0]; every other mode, -1 and 7 included, takes the shorter
    // step.
    const double s = RefShorterStep(h0, h1);
    switch (mode) {
    case 1:
        return std::abs(s) < 1e-5 ? 0.0 : (s > 0.0 ? s - 360.0 : s + 360.0);
    case 2:
        return std::fmod(h1 - h0 + 360.0, 360.0);
    case 3:
        // 350 to 10 gives -(340 + 360 mod 360) = -340.
        return -std::fmod(h0 - h1 + 360.0, 360.0);
    default:
        return s;
    }
}

dvec3 RefMixLChUV(const dvec3& c0, const dvec3& c1, double t, int mode)
{
    dvec3 a = RefLChUV(c0);
    dvec3 b = RefLChUV(c1);
    // A colour with next to no chroma takes the other colour's hue, so no hue is invented for it.
    if (a.y < 1e-5) {
        a.x = b.x;
    }
    if (b.y < 1e-5) {
        b.x = a.x;
    }
    // fmod keeps the sign, hence the correction for negative hues below.
    double h = std::fmod(a.x + RefHueStep(a.x, b.x, mode) * t, 360.0);
    if (h < 0.0) {
        h += 360.0;
    }
    const double l = (1.0 - t) * a.z + t * b.z;
    // No lightness means black; this also keeps the division by 13 l below away from zero.
    if (l <= 0.0) {
        return dvec3(0.0);
    }
    const double ch = (1.0 - t) * a.y + t * b.y;
    const double u = std::cos(h * kPi / 180.0) * ch / (13.0 * l) + kWhiteU;
    const double v = std::sin(h * kPi / 180.0) * ch / (13.0 * l) + kWhiteV;
    // v' near 0 would blow up the division by 4 v', so such colours come back black.
    if (std::abs(v) < 1e-5) {
        return dvec3(0.0);
    }
    // The threshold 8 is kKappa times kEpsilon; below it Y = L / kKappa.
    const double y = l > kKappa * kEpsilon ? std::pow((l + 16.0) / 116.0, 3.0) : l / kKappa;
    return Clamp01(Multiply(kFromXYZ, {y * 9.0 * u / (4.0 * v), y, y * (12.0 - 3.0 * u - 20.0 * v) / (4.0 * v)}));
}

// std::to_string prints six decimals, enough to read tolerance failures.
std::string Text(const glm::vec3& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Colours off the grey axis: a grey's hue is noise, which single and double precision resolve
// differently (greys have their own cases).
std::vector<glm::vec3> ChromaticGrid()
{
    // 4 x 4 x 4 = 64 combinations, minus the 4 greys, gives 60 colours.
    constexpr float kLevels[] = {0.05f, 0.35f, 0.65f, 0.95f};
    std::vector<glm::vec3> colors;
    for (const float r : kLevels) {
        for (const float g : kLevels) {
            for (const float b : kLevels) {
                if (r != g || g != b) {
                    colors.emplace_back(r, g, b);
                }
            }
        }
    }
    return colors;
}

// Both ends, 0 and 1, are included so the mixes must return the exact input colours there.
constexpr float kFactors[] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f};

// Compares the largest channel difference against the tolerance.
void ExpectNear(const glm::vec3& actual, const dvec3& expected, double tolerance, const std::string& what)
{
    const dvec3 difference = glm::abs(dvec3(actual) - expected);
    EXPECT_LE(std::max({difference.x, difference.y, difference.z}), tolerance)
        << what << ": " << Text(actual) << " instead of " << Text(glm::vec3(expected));
}

TEST(ColorMathTest, ConversionsAgreeWithTheDoubleReference)
{
    for (const glm::vec3& c : ChromaticGrid()) {
        ExpectNear(LinearToOklab(c), RefOklab(c), 1e-4, "Oklab of " + Text(c));
        const dvec3 lch = RefLChUV(c);
        // Chroma and lightness reach 180 and 100: compare relative to their size.
        const dvec3 scale = glm::max(glm::abs(lch), dvec3(1.0));
        const glm::vec3 actual = LinearToLChUV(c);
        ExpectNear(glm::vec3(dvec3(actual) / scale), lch / scale, 1e-4, "LCh(uv) of " + Text(c));
    }
}

TEST(ColorMathTest, MixesAgreeWithTheDoubleReference)
{
    const std::vector<glm::vec3> grid = ChromaticGrid();
    for (const glm::vec3& c0 : grid) {
        for (const glm::vec3& c1 : grid) {
            const double s = RefShorterStep(RefLChUV(c0).x, RefLChUV(c1).x);
            // Opposite hues and nearly equal ones pick their direction by rounding.
            const bool ambiguous = std::abs(std::abs(s) - 180.0) < 0.01 || (std::abs(s) < 0.01 && c0 != c1);
            for (const float t : kFactors) {
                const std::string what = Text(c0) + " to " + Text(c1) + " at " + std::to_string(t);
                ExpectNear(MixOklab(c0, c1, t), RefMixOklab(c0, c1, t), 1e-4, "Oklab " + what);
                // The !ambiguous condition skips every LCh(uv) mode for such pairs, while Oklab is
                // still compared.
                for (int mode = 0; mode < 4 && !ambiguous; ++mode) {
                    ExpectNear(MixLChUV(c0, c1, t, mode), RefMixLChUV(c0, c1, t, mode), 1e-4,
                               "LCh(uv) mode " + std::to_string(mode) + " " + what);
                }
            }
        }
    }
}

TEST(ColorMathTest, RedHasItsPublishedCoordinates)
{
    const glm::vec3 red(1.0f, 0.0f, 0.0f);
    // Components are L, a, b.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(LinearToOklab(red), glm::vec3(0.627955f, 0.224863f, 0.125846f), 2e-6f)))
        << Text(LinearToOklab(red));
    const glm::vec3 lch = LinearToLChUV(red);
    // Hue, chroma, lightness, in the order LinearToLChUV returns them.
    EXPECT_NEAR(lch.x, 12.174f, 1e-3f);
    EXPECT_NEAR(lch.y, 179.04f, 1e-2f);
    EXPECT_NEAR(lch.z, 53.241f, 1e-3f);
}

TEST(ColorMathTest, HueStepsByMode)
{
    const struct {
        float h0;
        float h1;
        int32_t mode;
        float step;
    } cases[] = {
        {350, 10, 0, 20},    {350, 10, 1, -340}, {350, 10, 2, 20},   {350, 10, 3, -340},
        {10, 350, 0, -20},   {10, 350, 1, 340},  {10, 350, 2, 340},  {10, 350, 3, -20},
        {90, 270, 0, -180},  {90, 270, 1, 180},  {90, 270, 2, 180},  {90, 270, 3, -180},
        {40, 40, 0, 0},      {40, 40, 1, 0},     {40, 40, 2, 0},     {40, 40, 3, 0},
        {350, 10, 7, 20},    {350, 10, -1, 20},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(HueStep(c.h0, c.h1, c.mode), c.step) << c.h0 << " to " << c.h1 << " mode " << c.mode;
    }
}

TEST(ColorMathTest, BlackTakesTheHueOfTheOtherColour)
{
    const glm::vec3 black(0.0f);
    const glm::vec3 red(1.0f, 0.0f, 0.0f);
    // At t = 0 the mix must be black itself.
    EXPECT_EQ(MixLChUV(black, red, 0.0f, 0), black);
    for (const float t : {0.25f, 0.5f, 0.75f}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            const glm::vec3 mixed = MixLChUV(black, red, t, mode);
            // Black's lightness is 0, so the mixed lightness is t times red's while the hue stays
            // red's.
            EXPECT_NEAR(LinearToLChUV(mixed).x, LinearToLChUV(red).x, 0.01f) << t << " mode " << mode;
            EXPECT_NEAR(LinearToLChUV(mixed).z, t * LinearToLChUV(red).z, 0.01f) << t << " mode " << mode;
        }
    }
}

TEST(ColorMathTest, GreysMixToTheGreyOfTheMixedLightness)
{
    const glm::vec3 dark(0.2f);
    const glm::vec3 light(0.8f);
    // Greys have no chroma, so only lightness is mixed and the result must stay grey.
    const float lightness = 0.5f * (LinearToLChUV(dark).z + LinearToLChUV(light).z);
    for (int32_t mode = 0; mode < 4; ++mode) {
        const glm::vec3 mixed = MixLChUV(dark, light, 0.5f, mode);
        EXPECT_NEAR(mixed.r, mixed.g, 1e-4f) << mode;
        EXPECT_NEAR(mixed.g, mixed.b, 1e-4f) << mode;
        EXPECT_NEAR(LinearToLChUV(mixed).z, lightness, 1e-3f) << mode;
    }
}

TEST(ColorMathTest, DarkColoursUseTheLinearPartOfTheLightnessCurve)
{
    const glm::vec3 darkGrey(0.005f);
    // Y is 0.005, below kEpsilon, so the lightness is the linear 903.2963 x 0.005, about 4.516.
    EXPECT_NEAR(LinearToLChUV(darkGrey).z, 903.2963f * 0.005f, 1e-3f);
    EXPECT_NEAR(LinearToLChUV(darkGrey).z, RefLChUV(darkGrey).z, 1e-4);

    // Both lightness branches, on both sides of the conversion.
    const glm::vec3 dark0(0.004f, 0.001f, 0.006f);
    const glm::vec3 dark1(0.001f, 0.006f, 0.002f);
    const glm::vec3 light(0.9f, 0.5f, 0.1f);
    for (const float t : kFactors) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            ExpectNear(MixLChUV(dark0, dark1, t, mode), RefMixLChUV(dark0, dark1, t, mode), 1e-5, "dark");
            ExpectNear(MixLChUV(dark0, light, t, mode), RefMixLChUV(dark0, light, t, mode), 1e-4, "dark to light");
        }
    }
}

TEST(ColorMathTest, ColoursWithoutLightnessOrWithVanishingVComeBackBlack)
{
    // Y about 0 while X and Z are not: no lightness, or next to none.
    const glm::vec3 noLightness(1.0f, -(0.2126729f + 0.0721750f) / 0.7151522f, 1.0f);
    // Lightness 0 takes the black branch.
    EXPECT_EQ(MixLChUV(noLightness, noLightness, 0.5f, 0), glm::vec3(0.0f));

    // A tiny positive Y against large X and Z: v' below 1e-5.
    const glm::vec3 tinyV(1.0f, (1e-6f - 0.2126729f - 0.0721750f) / 0.7151522f, 1.0f);
    // Y of 1e-6 gives a lightness of about 0.0009, but v' = 9 Y / d stays below 1e-5, so the
    // reference returns black too.
    EXPECT_EQ(MixLChUV(tinyV, tinyV, 0.0f, 0), glm::vec3(0.0f));
    EXPECT_EQ(RefMixLChUV(tinyV, tinyV, 0.0, 0), dvec3(0.0));
}

TEST(ColorMathTest, MixesClampEachChannel)
{
    // Channels above 1 and below 0 are fed in; every mix must come out inside 0 to 1.
    const glm::vec3 bright(2.0f, 0.5f, -1.0f);
    const glm::vec3 other(-0.5f, 3.0f, 0.5f);
    for (const float t : kFactors) {
        for (const glm::vec3 mixed : {MixOklab(bright, other, t), MixLChUV(bright, other, t, 0), MixLChUV(bright, other, t, 1)}) {
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(mixed, glm::vec3(0.0f)))) << Text(mixed);
            EXPECT_TRUE(glm::all(glm::lessThanEqual(mixed, glm::vec3(1.0f)))) << Text(mixed);
        }
    }
    // A bright grey mixed with itself clamps to 1 in every channel.
    EXPECT_EQ(MixOklab(glm::vec3(4.0f), glm::vec3(4.0f), 0.5f), glm::vec3(1.0f));
}

TEST(ColorMathTest, MixingAColourWithItselfReturnsIt)
{
    for (const glm::vec3& c : ChromaticGrid()) {
        for (const float t : kFactors) {
            ExpectNear(MixOklab(c, c, t), dvec3(c), 1e-5, "Oklab " + Text(c));
            // Mode 1 still gives a zero step for equal hues, so mixing a colour with itself
            // returns it.
            ExpectNear(MixLChUV(c, c, t, 1), dvec3(c), 1e-4, "LCh(uv) " + Text(c));
        }
    }
}

} // namespace
} // namespace ko::test
