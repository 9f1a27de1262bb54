#pragma once

#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace ko {

// One colour key of a gradient: how the segment from it to the next key is coloured, and its
// linear RGB colour. A key made before it is assigned is Smooth and black.
struct GradientKey {
    int32_t type = 1;
    glm::vec3 color{0.0f};
};

using GradientKeys = std::map<float, GradientKey>;

// Colour keys at positions 0 to 1. Key types: 0 Linear, 1 Smooth, 2 Step, 3 Oklab.
class Gradient : public CustomBase {
public:
    // Keys {0: (keyType, colorAt0), 1: (keyType, colorAt1)}.
    Gradient(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1);

    // {"keys": [[position, {"color": [r, g, b], "type": integer}], ...], "interactInfo": any,
    // "useOklabInsteadOfLinear": boolean}.
    void FromJSON(std::string_view text) override;
    // The compact JSON text of the value.
    std::string ToJSON() const;

    // The colour at x; keyType, when given, learns the type of a key whose colour is returned as is.
    glm::vec3 Sample(float x, int32_t* keyType = nullptr) const;
    // count RGBA colours at i / (count - 1), alpha 1.
    void SampleToArray(float* out, int32_t count) const;

    GradientKeys keys;
    // Linear segments are mixed in Oklab.
    bool useOklabInsteadOfLinear = false;
    std::string interactInfo;
};

// A gradient whose colours mix in a colour space chosen outside the value (0 Linear, 1 Oklab,
// 2 LCh(uv) with a hue mode: 0 shorter, 1 longer, 2 increasing, 3 decreasing). Key types: 0 Linear,
// 1 Sin, 2 Edge. An interpolated value keeps both key sets and blends them when sampled.
class GradientColorSpace : public CustomBase {
public:
    GradientColorSpace(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1);

    // As Gradient's form, with "interpolationMode", "interpolationKeys" and "interpolationT".
    void FromJSON(std::string_view text) override;
    std::string ToJSON() const;

    // keys, or in interpolation mode the blend of both key sets.
    GradientKeys GetEffectiveKeys() const;
    glm::vec3 Sample(float x, int32_t colorSpace, int32_t hueMode, int32_t* keyType = nullptr) const;
    void SampleToArray(float* out, int32_t count, int32_t colorSpace, int32_t hueMode) const;
    // Turns an interpolated value into plain keys coloured as sampled in the colour space.
    void BakeInterpolation(int32_t colorSpace, int32_t hueMode);

    GradientKeys keys;
    bool interpolationMode = false;
    GradientKeys interpolationKeys;
    double interpolationT = 0.0;
    std::string interactInfo;
};

// The key index in position order that the gradient controls keep selected in a value's
// interaction info; -1 when none is.
int32_t GetSelectedKey(const std::string& interactInfo);

} // namespace ko
