/*
 * Fixed-layout light record and its enumerations. The static assertions pin its size and field
 * offsets, so that a Light copied byte for byte keeps the same meaning.
 */
#pragma once

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ko {

// A zero-filled Light reads as Parallel; only the member initializer gives Unknown.
enum class LightType : int32_t {
    Unknown = -1,
    Parallel = 0,
    Spot = 1,
    Point = 2,
    Ambient = 3,
};

enum class FalloffType : int32_t {
    Unknown = 0,
    Smooth = 1,
    InverseSquareClamped = 2,
};

// One light of the host's composition, carried byte for byte in the plug-in state.
struct Light {
    glm::vec4 mColor{0.0f};
    glm::vec4 mPosition{0.0f};
    glm::vec4 mDirection{0.0f};
    LightType mType = LightType::Unknown;
    float mIntensity = 0.0f;
    float mConeAngle = 0.0f;
    float mConeFeather = 0.0f;
    FalloffType mFalloffType = FalloffType::Unknown;
    float mFalloffStart = 0.0f;
    float mFalloffDistance = 0.0f;
    float mConstantAttenuation = 0.0f;
    float mLinearAttenuation = 0.0f;
    float mQuadraticAttenuation = 0.0f;
    uint32_t mReserved[2] = {0, 0};
};

// 96 bytes: three vec4 (48), ten four-byte fields (40) and mReserved (8), with no padding.
static_assert(std::is_trivially_copyable_v<Light> && sizeof(Light) == 96);
static_assert(offsetof(Light, mType) == 48 && offsetof(Light, mFalloffType) == 64 &&
              offsetof(Light, mQuadraticAttenuation) == 84);

} // namespace ko
