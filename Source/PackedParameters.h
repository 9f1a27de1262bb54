#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// The two packed parameter structs as the packing script lays them out: the values the shaders
// need, and those the frame recorder needs on the CPU. Bools are 32-bit 0 or 1; a Vec3 takes 16
// bytes with a zero fourth word.

struct AllParameters {
    float intensity;
    float emissionThreshold;
    int32_t lightingMode; // 0 alpha, 1 brightness
    float lightingThreshold;
    float alphaThreshold;
    int32_t fixAlphaEdges;
    int32_t drawSource;
    int32_t transparentBackground;
    int32_t sky_Sun_enabled;
    uint32_t padding0[3];
    float sky_Sun_skyColor[4];
    float sky_Sun_skyIntensity;
    uint32_t padding1[3];
    float sky_Sun_sunColor[4];
    float sky_Sun_sunIntensity;
    float sky_Sun_sunAngle; // radians
    float sky_Sun_sunSize;  // degrees
    uint32_t padding2[37];
};

struct CppParameters {
    int32_t sourcePremultipliedAlpha;
    int32_t sourceColorSpace;
    int32_t renderSettings_previewLightingArea;
    int32_t renderSettings_probeSpacing;
    float renderSettings_baseIntervalLength;
    int32_t renderSettings_workingResolution; // 0 full, 1 half, 2 quarter
    int32_t renderSettings_angularQuality;    // 0 low, 1 medium, 2 high
    int32_t renderSettings_anti_Aliasing;
    float renderSettings_hDRLightingCompression;
    int32_t renderSettings_outputColorSpace;
};

static_assert(std::is_trivially_copyable_v<AllParameters> && sizeof(AllParameters) == 256);
static_assert(offsetof(AllParameters, sky_Sun_enabled) == 32 && offsetof(AllParameters, sky_Sun_skyColor) == 48 &&
              offsetof(AllParameters, sky_Sun_skyIntensity) == 64 && offsetof(AllParameters, sky_Sun_sunColor) == 80 &&
              offsetof(AllParameters, sky_Sun_sunIntensity) == 96 && offsetof(AllParameters, sky_Sun_sunSize) == 104);
static_assert(std::is_trivially_copyable_v<CppParameters> && sizeof(CppParameters) == 40);
static_assert(offsetof(CppParameters, renderSettings_hDRLightingCompression) == 32 &&
              offsetof(CppParameters, renderSettings_outputColorSpace) == 36);

// The pack's bytes as the struct; throws ko::Exception when it does not have the struct's size
// (a pack missing from the state is empty).
AllParameters ReadAllParameters(std::span<const unsigned char> bytes);
CppParameters ReadCppParameters(std::span<const unsigned char> bytes);
