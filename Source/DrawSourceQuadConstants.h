#pragma once

#include <PluginBase/ClipsTextures.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The constant block of both of the effect's GPU programs, laid out as the shaders' constant buffer
// (Shaders/Glimmerhold.hlsl) reads it.
struct DrawSourceQuadConstants {
    ko::ClipAtlasInfo mSourceInfo;
    ko::ClipAtlasInfo mOcclusionInfo;
    glm::vec4 mSourceCoordinates{0.0f};    // xy: normalised scene position to source pixels; zw: offset
    glm::vec4 mOcclusionCoordinates{0.0f}; // the same for the occlusion layer
    glm::ivec4 mFieldLayout{0};            // layer width and height, layers across and down
    glm::ivec4 mCascadeLayout{0};
    glm::vec2 mSceneSize{0.0f}; // working pixels
    glm::vec2 mGridSize{0.0f};  // level-0 probes
    glm::vec2 mOutputSize{0.0f};
    glm::vec2 mOutputOffset{0.0f};
    glm::vec2 mFullSize{0.0f};
    int32_t mPass = 0; // 0 seeds, 1 jump flood, 2 cascade level, 3 composite
    int32_t mJump = 0;
    int32_t mLevel = 0;
    int32_t mLastLevel = 0;
    float mSpacing = 0.0f;
    float mIntensity = 0.0f;
    float mThreshold = 0.0f;
    float mAlphaThreshold = 0.0f;
    int32_t mDrawSource = 0;
    int32_t mAntialias = 0;
    int32_t mTransparentBackground = 0;
    int32_t mBaseTiles = 0;
    int32_t mMaxTraceSteps = 0;
    float mBaseIntervalLength = 0.0f;
    int32_t mLightingMode = 0;
    float mLightingThreshold = 0.0f;
    int32_t mPreviewLightingArea = 0;
    int32_t mSkyEnabled = 0;
    glm::vec4 mSkyRadiance{0.0f};
    glm::vec4 mSunRadiance{0.0f};
    float mSunAngle = 0.0f;
    float mSunSharpness = 0.0f;
    float mSunNormalization = 0.0f;
    float mHDRLightingCompression = 0.0f;
    int32_t mFixAlphaEdges = 0;
    glm::ivec3 mEdgePadding{0};
};

static_assert(std::is_trivially_copyable_v<DrawSourceQuadConstants> && sizeof(DrawSourceQuadConstants) == 336);
static_assert(offsetof(DrawSourceQuadConstants, mSourceCoordinates) == 96 &&
              offsetof(DrawSourceQuadConstants, mSceneSize) == 160 && offsetof(DrawSourceQuadConstants, mPass) == 200 &&
              offsetof(DrawSourceQuadConstants, mSkyRadiance) == 272 &&
              offsetof(DrawSourceQuadConstants, mFixAlphaEdges) == 320);
