#pragma once

#include <PluginBase/Parameters/ParameterPacker.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::test {

// The effect's parameter values as the packer hands them to the draw (percentages already scaled,
// angles in radians, popups as item indices), at their defaults.
struct EffectParameters {
    float intensity = 1.0f;
    float emissionThreshold = 0.0f;
    int32_t lightingMode = 0;
    float lightingThreshold = 0.1f;
    float alphaThreshold = 0.75f;
    bool fixAlphaEdges = false;
    bool drawSource = true;
    bool transparentBackground = false;
    bool skyEnabled = false;
    glm::vec3 skyColor{0.2f, 0.5f, 1.0f};
    float skyIntensity = 1.0f;
    glm::vec3 sunColor{1.0f, 0.7f, 0.1f};
    float sunIntensity = 10.0f;
    float sunAngle = -0.42920367f;
    float sunSize = 15.0f;

    bool previewLightingArea = false;
    int32_t probeSpacing = 1;
    float baseIntervalLength = 1.0f;
    int32_t workingResolution = 0;
    int32_t angularQuality = 1;
    bool antiAliasing = true;
    float hdrLightingCompression = 0.0f;
};

// The two packs, each member written at the offset the packing script gives it, and the table of
// both by name as the draw receives it.
class PackedEffectParameters {
public:
    explicit PackedEffectParameters(const EffectParameters& parameters);
    PackedEffectParameters(const PackedEffectParameters&) = delete;
    PackedEffectParameters& operator=(const PackedEffectParameters&) = delete;

    const ParameterPacker::UnpackedStructs& GetTable() const { return mTable; }

private:
    std::vector<unsigned char> mAll;
    std::vector<unsigned char> mCpp;
    ParameterPacker::UnpackedStructs mTable;
};

} // namespace ko::test
