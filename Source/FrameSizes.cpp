#include "FrameSizes.h"

#include <PluginBase/Exception.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kLargestFloat = std::numeric_limits<float>::max();
// The shader raises the sun's light by its lobe, up to about 140 times at the smallest sun, the
// sky's by up to 1.5 times, and sums four rays of a texel: sky and sun intensities within this keep
// all of it within a float's range.
constexpr float kLargestSkyIntensity = kLargestFloat / 1024.0f;

int32_t CeilDiv(int32_t a, int32_t b)
{
    return (a + b - 1) / b;
}

// Working resolution by the parameter's item; any other value counts as one half.
float GetWorkingScale(int32_t workingResolution)
{
    switch (workingResolution) {
    case 0:
        return 1.0f;
    case 2:
        return 0.25f;
    default:
        return 0.5f;
    }
}

int32_t GetWorkingSide(float side, float scale, bool preview)
{
    return preview ? 1 : std::max(1, static_cast<int32_t>(std::ceil(side * scale)));
}

// Probes of spacing spacing over side working pixels, rounded up to a multiple of multiple.
int32_t GetGridSide(int32_t side, int32_t spacing, int32_t multiple)
{
    const int32_t g = CeilDiv(side, spacing) + multiple - 1;
    return g - g % multiple;
}

// No number, which passes every comparison of a clamp, counts as 0.
float ClampNumber(float value, float low, float high)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, low, high);
}

} // namespace

TextureLayout SplitIntoLayers(int32_t width, int32_t height, int32_t maxTextureSize)
{
    TextureLayout layout;
    layout.across = CeilDiv(width, maxTextureSize);
    layout.down = CeilDiv(height, maxTextureSize);
    layout.width = CeilDiv(width, layout.across);
    layout.height = CeilDiv(height, layout.down);
    return layout;
}

FrameSizes ComputeFrameSizes(const ko::OutputInfo& output, bool msaa, const CppParameters& cpp,
                             int32_t maxTextureSize)
{
    if (maxTextureSize < 1) {
        KO_FAIL("Invalid max texture size {}", maxTextureSize);
    }
    FrameSizes sizes;
    sizes.fullWidth = std::max(static_cast<float>(output.mFullWidth) * output.mScaleX, 1.0f);
    sizes.fullHeight = std::max(static_cast<float>(output.mFullHeight) * output.mScaleY, 1.0f);
    const float msaaFactor = msaa ? 2.0f : 1.0f;
    sizes.sourceWidth = sizes.fullWidth / msaaFactor;
    sizes.sourceHeight = sizes.fullHeight / msaaFactor;

    const float scale = GetWorkingScale(cpp.renderSettings_workingResolution);
    sizes.preview = cpp.renderSettings_previewLightingArea != 0;
    sizes.width = GetWorkingSide(sizes.sourceWidth, scale, sizes.preview);
    sizes.height = GetWorkingSide(sizes.sourceHeight, scale, sizes.preview);

    sizes.probeSpacing = std::clamp(cpp.renderSettings_probeSpacing, 1, 8);
    sizes.baseIntervalLength = std::clamp(cpp.renderSettings_baseIntervalLength, 0.25f, 256.0f);
    sizes.baseTiles = 1 << std::clamp(cpp.renderSettings_angularQuality, 0, 2);

    // The fewest levels whose top interval, B × 4^n, reaches across the scene's diagonal.
    const float diagonal = std::hypot(static_cast<float>(sizes.width), static_cast<float>(sizes.height));
    for (float reach = sizes.baseIntervalLength; diagonal > reach; reach *= 4.0f) {
        ++sizes.lastLevel;
    }
    const int32_t topSpacing = 1 << sizes.lastLevel;
    sizes.gridWidth = GetGridSide(sizes.width, sizes.probeSpacing, topSpacing);
    sizes.gridHeight = GetGridSide(sizes.height, sizes.probeSpacing, topSpacing);
    sizes.maxTraceSteps = static_cast<int32_t>(std::ceil(2.0f * diagonal)) + 1;

    sizes.seeds = SplitIntoLayers(sizes.width, sizes.height, maxTextureSize);
    sizes.radiance =
        SplitIntoLayers(sizes.gridWidth * sizes.baseTiles, sizes.gridHeight * sizes.baseTiles, maxTextureSize);
    return sizes;
}

std::vector<int32_t> GetJumpFloodSteps(int32_t width, int32_t height)
{
    int32_t power = 1;
    while (power < std::max(width, height)) {
        power *= 2;
    }
    std::vector<int32_t> steps;
    for (int32_t jump = power / 2; jump >= 1; jump /= 2) {
        steps.push_back(jump);
    }
    steps.push_back(1);
    return steps;
}

float GetSunAngle(float angle)
{
    return std::fmod(angle, 6.2831855f) - 1.5707964f;
}

float GetSunSharpness(float sunSize)
{
    return 2.0f / (std::clamp(sunSize, 0.1f, 180.0f) * 3.1415927f / 180.0f);
}

float GetSunNormalization(float sharpness)
{
    return std::atan(25.132742f) * (sharpness * 0.125f) / std::atan(sharpness * 3.1415927f);
}

DrawSourceQuadConstants MakeConstants(const FrameSizes& sizes, const ko::OutputInfo& output, const AllParameters& all,
                                      const CppParameters& cpp, const ko::InputClipTexture& source,
                                      const ko::InputClipTexture& occlusion)
{
    const auto coordinates = [&](const ko::InputClipTexture& clip) {
        return glm::vec4(sizes.sourceWidth, sizes.sourceHeight,
                         static_cast<float>(output.mOffsetX) - static_cast<float>(clip.mOffsetX),
                         static_cast<float>(output.mOffsetY) - static_cast<float>(clip.mOffsetY));
    };
    const auto layout = [](const TextureLayout& l) { return glm::ivec4(l.width, l.height, l.across, l.down); };
    // An infinite light times a ray that sees no sky is no number, which takes the light of the
    // texel's other rays with it.
    const auto radiance = [](const float (&color)[4], float intensity) {
        return glm::vec4(color[0], color[1], color[2], color[3]) *
               ClampNumber(intensity, -kLargestSkyIntensity, kLargestSkyIntensity);
    };

    DrawSourceQuadConstants constants{};
    constants.mSourceInfo = source.mAtlasInfo;
    constants.mOcclusionInfo = occlusion.mAtlasInfo;
    constants.mSourceCoordinates = coordinates(source);
    constants.mOcclusionCoordinates = coordinates(occlusion);
    constants.mFieldLayout = layout(sizes.seeds);
    constants.mCascadeLayout = layout(sizes.radiance);
    constants.mSceneSize = {static_cast<float>(sizes.width), static_cast<float>(sizes.height)};
    constants.mGridSize = {static_cast<float>(sizes.gridWidth), static_cast<float>(sizes.gridHeight)};
    constants.mOutputSize = {static_cast<float>(output.mOutputWidth), static_cast<float>(output.mOutputHeight)};
    constants.mOutputOffset = {static_cast<float>(output.mPivotX), static_cast<float>(output.mPivotY)};
    constants.mFullSize = {sizes.fullWidth, sizes.fullHeight};
    constants.mLastLevel = sizes.lastLevel;
    constants.mSpacing = static_cast<float>(sizes.probeSpacing);
    // An infinite intensity times a channel at the threshold is no number, which takes the light of
    // the texel's other rays with it; the largest float is far brighter than a radiance texel holds.
    constants.mIntensity = ClampNumber(all.intensity, -kLargestFloat, kLargestFloat);
    constants.mThreshold = all.emissionThreshold;
    constants.mAlphaThreshold = all.alphaThreshold;
    constants.mDrawSource = all.drawSource;
    constants.mAntialias = cpp.renderSettings_anti_Aliasing;
    constants.mTransparentBackground = all.transparentBackground;
    constants.mBaseTiles = sizes.baseTiles;
    constants.mMaxTraceSteps = sizes.maxTraceSteps;
    constants.mBaseIntervalLength = sizes.baseIntervalLength;
    constants.mLightingMode = all.lightingMode;
    constants.mLightingThreshold = all.lightingThreshold;
    constants.mPreviewLightingArea = sizes.preview ? 1 : 0;
    constants.mSkyEnabled = all.sky_Sun_enabled;
    constants.mSkyRadiance = radiance(all.sky_Sun_skyColor, all.sky_Sun_skyIntensity);
    constants.mSunRadiance = radiance(all.sky_Sun_sunColor, all.sky_Sun_sunIntensity);
    constants.mSunAngle = GetSunAngle(all.sky_Sun_sunAngle);
    constants.mSunSharpness = GetSunSharpness(all.sky_Sun_sunSize);
    constants.mSunNormalization = GetSunNormalization(constants.mSunSharpness);
    // The compression blends toward the compressed colour, and beyond either end would extrapolate.
    constants.mHDRLightingCompression = ClampNumber(cpp.renderSettings_hDRLightingCompression, 0.0f, 1.0f);
    constants.mFixAlphaEdges = all.fixAlphaEdges;
    return constants;
}
