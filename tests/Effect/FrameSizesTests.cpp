/*
 * Tests the sizing and constant building done on the CPU. An EffectParameters value is packed
 * through PackedEffectParameters, and its two packs are read back by name into CppParameters and
 * AllParameters. These feed ComputeFrameSizes and then MakeConstants, together with an OutputInfo;
 * MakeConstants takes the FrameSizes result, so the sizing runs first. The case tables trace how
 * out-of-range settings, infinities and NaN are clamped or held, and how textures larger than the
 * device limit are split into layers.
 */
#include "Effect/EffectParameters.h"

#include "FrameSizes.h"
#include "PackedParameters.h"

#include <PluginBase/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;

// Large enough that no output in these tests needs splitting; the layer test passes 1000 instead.
constexpr int32_t kMaxTextureSize = 16384;

// The table's at() throws if the pack has no block of that name.
CppParameters Cpp(const EffectParameters& parameters)
{
    const PackedEffectParameters packed(parameters);
    return ReadCppParameters(packed.GetTable().blocks.at("CppParameters"));
}

AllParameters All(const EffectParameters& parameters)
{
    const PackedEffectParameters packed(parameters);
    return ReadAllParameters(packed.GetTable().blocks.at("AllParameters"));
}

// An output that is its own full frame: full and output sizes are equal, both axes share the
// scale, and the native origin is set.
OutputInfo Output(int32_t width, int32_t height, float scale = 1.0f)
{
    OutputInfo output;
    output.mFullWidth = width;
    output.mFullHeight = height;
    output.mScaleX = scale;
    output.mScaleY = scale;
    output.mOutputWidth = width;
    output.mOutputHeight = height;
    output.mNativeOrigin = 1;
    return output;
}

TEST(FrameSizes, DefaultsOnAFullHdOutput)
{
    const FrameSizes sizes = ComputeFrameSizes(Output(1920, 1080), false, Cpp({}), kMaxTextureSize);
    EXPECT_EQ(sizes.width, 1920);
    EXPECT_EQ(sizes.height, 1080);
    // The diagonal hypot(1920, 1080) is about 2203 and the base interval is 1: 4^5 = 1024 falls
    // short and 4^6 = 4096 reaches it, so the last level is 6.
    EXPECT_EQ(sizes.lastLevel, 6);
    EXPECT_EQ(sizes.gridWidth, 1920);
    // The grid is a multiple of the top spacing 2^6 = 64: 1920 is already 30 × 64, and 1080 rounds
    // up to 17 × 64 = 1088.
    EXPECT_EQ(sizes.gridHeight, 1088);
    EXPECT_EQ(sizes.baseTiles, 2);
    EXPECT_EQ(sizes.maxTraceSteps, 4407);
    EXPECT_EQ(sizes.seeds, (TextureLayout{1920, 1080, 1, 1}));
    // Two base tiles per axis double the grid: 1920 × 2 = 3840 and 1088 × 2 = 2176.
    EXPECT_EQ(sizes.radiance, (TextureLayout{3840, 2176, 1, 1}));
    // The steps start at 1024, half of 2048, the power of two above 1920. They halve down to 1,
    // then one more pass of 1 follows.
    EXPECT_THAT(GetJumpFloodSteps(sizes.width, sizes.height),
                ElementsAre(1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1, 1));
}

TEST(FrameSizes, PreviewWorksOnOneTexel)
{
    EffectParameters parameters;
    parameters.previewLightingArea = true;
    const FrameSizes sizes = ComputeFrameSizes(Output(1920, 1080), false, Cpp(parameters), kMaxTextureSize);
    EXPECT_TRUE(sizes.preview);
    EXPECT_EQ(sizes.width, 1);
    EXPECT_EQ(sizes.height, 1);
    // The diagonal of one texel needs one level above the first, whose grid is a multiple of 2.
    EXPECT_EQ(sizes.lastLevel, 1);
    EXPECT_EQ(sizes.gridWidth, 2);
    EXPECT_EQ(sizes.gridHeight, 2);
    // The 2 × 2 grid doubled by the default two base tiles.
    EXPECT_EQ(sizes.radiance, (TextureLayout{4, 4, 1, 1}));
    EXPECT_THAT(GetJumpFloodSteps(1, 1), ElementsAre(1));
}

TEST(FrameSizes, MsaaDrawingAtTwiceTheSizeKeepsTheWorkingSize)
{
    const FrameSizes plain = ComputeFrameSizes(Output(1920, 1080), false, Cpp({}), kMaxTextureSize);
    // With MSAA at scale 2 the full width doubles to 3840 but the source width stays 1920. The
    // working sizes match the unscaled run, so the lighting resolution does not follow the drawing
    // scale.
    const FrameSizes doubled = ComputeFrameSizes(Output(1920, 1080, 2.0f), true, Cpp({}), kMaxTextureSize);
    EXPECT_EQ(doubled.fullWidth, 3840.0f);
    EXPECT_EQ(doubled.sourceWidth, 1920.0f);
    EXPECT_EQ(doubled.width, plain.width);
    EXPECT_EQ(doubled.height, plain.height);
    EXPECT_EQ(doubled.gridHeight, plain.gridHeight);
}

// A values file or an expression can give a setting any number, as far as the host holds it.
TEST(FrameSizes, SettingsOutsideTheirRangesAreClamped)
{
    constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t workingResolution;
        int32_t spacing;
        float interval;
        int32_t quality;
        int32_t width;
        int32_t spacingUsed;
        float intervalUsed;
        int32_t tiles;
    };
    // Working resolution 0, 1 and 2 give widths 1000, 500 and 250, and 7 and both int extremes
    // give 500. Spacing stays within 1 to 8 and the interval within 0.25 to 256. Quality maps to
    // 1, 2 or 4 base tiles: -1 and below give 1, 1 gives 2, and 2 or more give 4.
    for (const Case& c : std::vector<Case>{
             {0, 1, 1.0f, 1, 1000, 1, 1.0f, 2},
             {1, 0, 0.1f, -1, 500, 1, 0.25f, 1},
             {2, 9, 300.0f, 2, 250, 8, 256.0f, 4},
             {7, 3, 2.0f, 5, 500, 3, 2.0f, 4},
             {kIntMin, kIntMin, -kInfinity, kIntMin, 500, 1, 0.25f, 1},
             {kIntMax, kIntMax, kInfinity, kIntMax, 500, 8, 256.0f, 4},
             {2, 1000, std::numeric_limits<float>::max(), 1000, 250, 8, 256.0f, 4},
         }) {
        SCOPED_TRACE(c.workingResolution);
        EffectParameters parameters;
        parameters.workingResolution = c.workingResolution;
        parameters.probeSpacing = c.spacing;
        parameters.baseIntervalLength = c.interval;
        parameters.angularQuality = c.quality;
        const FrameSizes sizes = ComputeFrameSizes(Output(1000, 600), false, Cpp(parameters), kMaxTextureSize);
        EXPECT_EQ(sizes.width, c.width);
        EXPECT_EQ(sizes.probeSpacing, c.spacingUsed);
        EXPECT_EQ(sizes.baseIntervalLength, c.intervalUsed);
        EXPECT_EQ(sizes.baseTiles, c.tiles);
        // Whatever the clamping, the grid invariants hold. The grid width is a multiple of the top
        // spacing 2^lastLevel, times the probe spacing it covers the working width, and it is less
        // than one top spacing too wide.
        const int32_t topSpacing = 1 << sizes.lastLevel;
        EXPECT_EQ(sizes.gridWidth % topSpacing, 0);
        EXPECT_GE(sizes.gridWidth * sizes.probeSpacing, sizes.width);
        EXPECT_LT((sizes.gridWidth - topSpacing) * sizes.probeSpacing, sizes.width);
        // B × 4^n reaches the diagonal, B × 4^(n - 1) does not.
        const float diagonal = std::hypot(static_cast<float>(sizes.width), static_cast<float>(sizes.height));
        EXPECT_GE(sizes.baseIntervalLength * std::pow(4.0f, static_cast<float>(sizes.lastLevel)), diagonal);
        // At level 0 there is no lower level to compare.
        if (sizes.lastLevel > 0) {
            EXPECT_LT(sizes.baseIntervalLength * std::pow(4.0f, static_cast<float>(sizes.lastLevel - 1)), diagonal);
        }
    }
}

TEST(FrameSizes, TexturesLargerThanTheDeviceAllowsAreSplitIntoLayers)
{
    const FrameSizes sizes = ComputeFrameSizes(Output(1920, 1080), false, Cpp({}), 1000);
    // The 1920 × 1080 seeds need 2 layers each way of at most 1000, so each layer is 960 × 540.
    // The 3840 × 2176 radiance needs 4 × 3 layers: 3840 / 4 = 960, and 2176 / 3 = 725.33 rounds up
    // to 726.
    EXPECT_EQ(sizes.seeds, (TextureLayout{960, 540, 2, 2}));
    EXPECT_EQ(sizes.radiance, (TextureLayout{960, 726, 4, 3}));
    EXPECT_EQ(SplitIntoLayers(1, 1, 1), (TextureLayout{1, 1, 1, 1}));
    // 5 wide needs 3 layers of at most 2 and 3 high needs 2 layers, so each layer is 2 × 2. A
    // limit of 0 fits nothing, and the sizing throws.
    EXPECT_EQ(SplitIntoLayers(5, 3, 2), (TextureLayout{2, 2, 3, 2}));
    EXPECT_THROW(ComputeFrameSizes(Output(16, 16), false, Cpp({}), 0), Exception);
}

TEST(FrameSizes, JumpFloodStartsAtHalfThePowerOfTwoAboveTheLargerSide)
{
    EXPECT_THAT(GetJumpFloodSteps(2, 1), ElementsAre(1, 1));
    // The larger side 9 rounds up to 16, so the steps start at 8. At 64 the power of two is 64
    // itself, which gives 32. Every list ends with an extra pass of 1.
    EXPECT_THAT(GetJumpFloodSteps(3, 9), ElementsAre(8, 4, 2, 1, 1));
    EXPECT_THAT(GetJumpFloodSteps(64, 64), ElementsAre(32, 16, 8, 4, 2, 1, 1));
}

TEST(FrameSizes, SunDirectionSharpnessAndNormalisation)
{
    // The default -0.42920367 minus π/2 (1.5707964) is -2.0. Angles beyond one turn, such as 7 and
    // -7, are first moved by 2π.
    EXPECT_NEAR(GetSunAngle(-0.42920367f), -2.0f, 1e-6f);
    EXPECT_NEAR(GetSunAngle(7.0f), 7.0f - 6.2831855f - 1.5707964f, 1e-6f);
    EXPECT_NEAR(GetSunAngle(-7.0f), -7.0f + 6.2831855f - 1.5707964f, 1e-6f);
    // Sun sizes below 0.1 act as 0.1 and sizes above 180 act as 180. Both exact values fit 360 /
    // (size × π): 180 gives 2/π and 15 gives 24/π.
    EXPECT_EQ(GetSunSharpness(0.01f), GetSunSharpness(0.1f));
    EXPECT_EQ(GetSunSharpness(500.0f), GetSunSharpness(180.0f));
    EXPECT_NEAR(GetSunSharpness(180.0f), 2.0f / 3.1415927f, 1e-6f);
    EXPECT_NEAR(GetSunSharpness(15.0f), 7.6394372f, 1e-5f);
    // The lobe of sharpness 8 is the reference.
    EXPECT_NEAR(GetSunNormalization(8.0f), 1.0f, 1e-6f);
    // 25.132742 is 8π, so a lobe of sharpness 16 scales by 2 × atan(8π) / atan(16π) against the
    // reference lobe.
    EXPECT_NEAR(GetSunNormalization(16.0f), std::atan(25.132742f) * 2.0f / std::atan(16.0f * 3.1415927f), 1e-6f);
}

TEST(FrameSizes, ConstantsCarryTheParametersAndTheClipOrigins)
{
    EffectParameters parameters;
    parameters.intensity = 2.5f;
    parameters.emissionThreshold = 0.25f;
    parameters.skyEnabled = true;
    parameters.skyIntensity = 3.0f;
    parameters.hdrLightingCompression = 0.5f;
    parameters.fixAlphaEdges = true;
    OutputInfo output = Output(200, 100);
    output.mPivotX = 64;
    output.mPivotY = 32;
    output.mOutputWidth = 50;
    output.mOutputHeight = 40;
    InputClipTexture source;
    source.mOffsetX = -3;
    source.mOffsetY = 7;
    source.mAtlasInfo.mFullSize = {206.0f, 93.0f};
    InputClipTexture occlusion;
    occlusion.mAtlasInfo.mIsEmpty = 1;
    const FrameSizes sizes = ComputeFrameSizes(output, false, Cpp(parameters), kMaxTextureSize);
    const DrawSourceQuadConstants constants =
        MakeConstants(sizes, output, All(parameters), Cpp(parameters), source, occlusion);

    EXPECT_EQ(constants.mSourceInfo.mFullSize, glm::vec2(206.0f, 93.0f));
    EXPECT_EQ(constants.mOcclusionInfo.mIsEmpty, 1u);
    // The full size followed by the source's negated offset: (-3, 7) becomes (3, -7). The empty
    // occlusion texture keeps zero offsets.
    EXPECT_EQ(constants.mSourceCoordinates, glm::vec4(200.0f, 100.0f, 3.0f, -7.0f));
    EXPECT_EQ(constants.mOcclusionCoordinates, glm::vec4(200.0f, 100.0f, 0.0f, 0.0f));
    EXPECT_EQ(constants.mSceneSize, glm::vec2(200.0f, 100.0f));
    EXPECT_EQ(constants.mGridSize, glm::vec2(sizes.gridWidth, sizes.gridHeight));
    EXPECT_EQ(constants.mOutputSize, glm::vec2(50.0f, 40.0f));
    // The output offset is the output's pivot.
    EXPECT_EQ(constants.mOutputOffset, glm::vec2(64.0f, 32.0f));
    EXPECT_EQ(constants.mFullSize, glm::vec2(200.0f, 100.0f));
    // The field layout is the seeds layout, which is 200 × 100 in a single layer.
    EXPECT_EQ(constants.mFieldLayout, glm::ivec4(200, 100, 1, 1));
    EXPECT_EQ(constants.mLastLevel, sizes.lastLevel);
    EXPECT_EQ(constants.mIntensity, 2.5f);
    EXPECT_EQ(constants.mThreshold, 0.25f);
    EXPECT_EQ(constants.mAlphaThreshold, 0.75f);
    EXPECT_EQ(constants.mDrawSource, 1);
    EXPECT_EQ(constants.mAntialias, 1);
    EXPECT_EQ(constants.mTransparentBackground, 0);
    EXPECT_EQ(constants.mBaseTiles, 2);
    EXPECT_EQ(constants.mMaxTraceSteps, sizes.maxTraceSteps);
    EXPECT_EQ(constants.mSkyEnabled, 1);
    // The sky colour (0.2, 0.5, 1.0) times intensity 3, with w set to 0.
    EXPECT_EQ(constants.mSkyRadiance, glm::vec4(0.6f, 1.5f, 3.0f, 0.0f));
    // The default sun colour (1.0, 0.7, 0.1) times the default intensity 10.
    EXPECT_EQ(constants.mSunRadiance, glm::vec4(10.0f, 7.0f, 1.0f, 0.0f));
    EXPECT_NEAR(constants.mSunAngle, -2.0f, 1e-6f);
    EXPECT_EQ(constants.mSunNormalization, GetSunNormalization(constants.mSunSharpness));
    EXPECT_EQ(constants.mHDRLightingCompression, 0.5f);
    EXPECT_EQ(constants.mFixAlphaEdges, 1);
    EXPECT_EQ(constants.mPass, 0);
    EXPECT_EQ(constants.mEdgePadding, glm::ivec3(0));
}

// A 16 × 16 output with default clip textures, so only the parameters change between calls.
DrawSourceQuadConstants MadeConstants(const EffectParameters& parameters)
{
    const OutputInfo output = Output(16, 16);
    const FrameSizes sizes = ComputeFrameSizes(output, false, Cpp(parameters), kMaxTextureSize);
    return MakeConstants(sizes, output, All(parameters), Cpp(parameters), {}, {});
}

// A setting as given and as the constants use it.
struct HeldSetting {
    float given;
    float used;
};

bool AllFinite(const glm::vec4& v)
{
    return std::isfinite(v.r) && std::isfinite(v.g) && std::isfinite(v.b) && std::isfinite(v.a);
}

// A slider's value reaches the effect as any float, an infinity for one beyond a float's range, and
// might be no number. The compression, a blend, holds to its ends, and no number is none of it.
TEST(FrameSizes, HdrCompressionOutsideItsRangeIsHeldToItsNearestEnd)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Values above 1, infinity included, take 1. Values below 0 take 0. NaN takes 0.
    for (const HeldSetting& c : std::vector<HeldSetting>{
             {0.0f, 0.0f},
             {0.25f, 0.25f},
             {1.0f, 1.0f},
             {2.5f, 1.0f},
             {1e28f, 1.0f},
             {kInfinity, 1.0f},
             {-0.05f, 0.0f},
             {-1e28f, 0.0f},
             {-kInfinity, 0.0f},
             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
         }) {
        SCOPED_TRACE(c.given);
        EffectParameters parameters;
        parameters.hdrLightingCompression = c.given;
        EXPECT_EQ(MadeConstants(parameters).mHDRLightingCompression, c.used);
    }
}

// Intensities are held only where the shader would leave a float's range or make no number, so that
// every value beyond the valid range still brightens the picture.
TEST(FrameSizes, IntensitiesAreHeldWhereTheShaderWouldLeaveTheFloatsRange)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kLargest = std::numeric_limits<float>::max();
    // Finite intensities pass unchanged, up to the largest float. Infinities are held to the
    // largest float of the same sign, and NaN becomes 0.
    for (const HeldSetting& c : std::vector<HeldSetting>{
             {50.0f, 50.0f},
             {1e28f, 1e28f},
             {-1e28f, -1e28f},
             {kLargest, kLargest},
             {kInfinity, kLargest},
             {-kInfinity, -kLargest},
             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
         }) {
        SCOPED_TRACE(c.given);
        EffectParameters parameters;
        parameters.intensity = c.given;
        EXPECT_EQ(MadeConstants(parameters).mIntensity, c.used);
    }

    EffectParameters parameters;
    // Finite sky and sun intensities, even 1e28, scale their colours exactly, with w kept at 0.
    for (const float given : {50.0f, 1e28f, -1e28f}) {
        SCOPED_TRACE(given);
        parameters.skyIntensity = given;
        parameters.sunIntensity = given;
        const DrawSourceQuadConstants constants = MadeConstants(parameters);
        EXPECT_EQ(constants.mSkyRadiance, glm::vec4(parameters.skyColor, 0.0f) * given);
        EXPECT_EQ(constants.mSunRadiance, glm::vec4(parameters.sunColor, 0.0f) * given);
    }
    // The sharpest sun's lobe raises its light the most, by its normalisation; the sky's rises by
    // half at most; a texel sums four rays.
    const float lobe = GetSunNormalization(GetSunSharpness(0.0f));
    for (const float given : {kLargest, kInfinity, -kInfinity}) {
        SCOPED_TRACE(given);
        parameters.skyIntensity = given;
        parameters.sunIntensity = given;
        const DrawSourceQuadConstants constants = MadeConstants(parameters);
        // The held radiance stays finite through the largest sum a texel can make. Its blue (sky)
        // and red (sun) channels, which come from colour components of 1.0, still stay at least
        // 1e30 in the sign given.
        EXPECT_TRUE(AllFinite(4.0f * (1.5f * constants.mSkyRadiance + lobe * constants.mSunRadiance)));
        const float sign = given > 0.0f ? 1.0f : -1.0f;
        EXPECT_GE(sign * constants.mSkyRadiance.b, 1e30f);
        EXPECT_GE(sign * constants.mSunRadiance.r, 1e30f);
    }
    parameters.skyIntensity = std::numeric_limits<float>::quiet_NaN();
    parameters.sunIntensity = std::numeric_limits<float>::quiet_NaN();
    // A NaN intensity zeroes all of that radiance.
    EXPECT_EQ(MadeConstants(parameters).mSkyRadiance, glm::vec4(0.0f));
    EXPECT_EQ(MadeConstants(parameters).mSunRadiance, glm::vec4(0.0f));
}

TEST(PackedParameters, PacksOfTheWrongSizeAreRefused)
{
    // Each reader checks the pack's byte length: a 39-byte buffer is refused as a C++ pack, and an
    // empty buffer is refused as a full pack.
    const std::vector<unsigned char> bytes(39);
    EXPECT_THROW(ReadCppParameters(bytes), Exception);
    EXPECT_THROW(ReadAllParameters({}), Exception);
}

} // namespace
} // namespace ko::test
