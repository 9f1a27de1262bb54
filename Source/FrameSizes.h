#pragma once

#include "DrawSourceQuadConstants.h"
#include "PackedParameters.h"

#include <PluginBase/ClipsTextures.h>
#include <PluginBase/DrawInfo.h>

#include <cstdint>
#include <vector>

// How a texture too large for the device is split into array layers: layers of width x height
// texels, across x down of them.
struct TextureLayout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t across = 0;
    int32_t down = 0;

    bool operator==(const TextureLayout&) const = default;
};

// The sizes of one tile's frame: the working (scene) resolution, the cascades and the layouts of
// the seed and radiance textures.
struct FrameSizes {
    float fullWidth = 0.0f; // of the whole output, at the tile's scale
    float fullHeight = 0.0f;
    float sourceWidth = 0.0f; // the full size without the MSAA doubling
    float sourceHeight = 0.0f;
    bool preview = false;
    int32_t width = 0; // working size W x H
    int32_t height = 0;
    int32_t probeSpacing = 0;
    float baseIntervalLength = 0.0f;
    int32_t baseTiles = 0; // direction tiles per axis at level 0
    int32_t lastLevel = 0; // the top cascade level n
    int32_t gridWidth = 0; // level-0 probes, a multiple of 2^n
    int32_t gridHeight = 0;
    int32_t maxTraceSteps = 0;
    TextureLayout seeds;
    TextureLayout radiance;
};

// Throws ko::Exception for a maximum texture size below 1.
FrameSizes ComputeFrameSizes(const ko::OutputInfo& output, bool msaa, const CppParameters& cpp,
                             int32_t maxTextureSize);

// The layers of a width x height image on a device whose textures are at most maxTextureSize wide.
TextureLayout SplitIntoLayers(int32_t width, int32_t height, int32_t maxTextureSize);

// The jumps of the flood over a working size: the power of two at or above the larger side halved,
// halved again down to 1, then 1 once more.
std::vector<int32_t> GetJumpFloodSteps(int32_t width, int32_t height);

// The shader's sun direction: the parameter's angle wrapped to one turn and turned a quarter turn
// back.
float GetSunAngle(float angle);
// The sharpness of the sun lobe for its angular size in degrees, clamped to 0.1 to 180.
float GetSunSharpness(float sunSize);
// Scales the lobe of that sharpness to the integral of the lobe of sharpness 8.
float GetSunNormalization(float sharpness);

// The constant block of one tile, pass fields zero.
DrawSourceQuadConstants MakeConstants(const FrameSizes& sizes, const ko::OutputInfo& output, const AllParameters& all,
                                      const CppParameters& cpp, const ko::InputClipTexture& source,
                                      const ko::InputClipTexture& occlusion);
