#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/ColorInterpolation.h>
#include <PluginBase/Parameters/Custom/CustomBase.h>
#include <PluginBase/Parameters/Custom/Gradient.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace ko {

class ParameterCurrentValueGetter;

// A gradient whose colours mix in a colour space chosen outside the value (ColorInterpolationSpace
// and HueInterpolationMode, passed in by whoever samples it). Key types: 0 Linear, 1 Sin (smooth),
// 2 Edge (step); other numbers behave as Linear. Since the space is not known when keyframes are
// interpolated, an interpolated value keeps both key sets and blends them when sampled.
class GradientColorSpace : public CustomBase {
public:
    enum KeyType : int32_t { Linear = 0, Sin = 1, Edge = 2 };

    // Keys {0: (keyType, colorAt0), 1: (keyType, colorAt1)}, not interpolated. (Linear, white,
    // white) is the default.
    GradientColorSpace(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1);

    std::string GetTypeName() const override;
    OwningPtr<CustomBase> Clone() const override;
    // A value in interpolation mode between the effective keys of both, at t clamped to [0, 1]; an
    // interpolated value is thus flattened before it is interpolated again.
    OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const override;
    // Same mode and keys and, in interpolation mode, interpolation keys and amounts within 1e-5; the
    // interaction info is not compared.
    bool Equals(const CustomBase& other) const override;
    // As the gradient's form without the flag, and in interpolation mode with
    // "interpolationMode": true, "interpolationKeys" and "interpolationT".
    std::string ToJSON() const override;
    // Assigns the interaction info, the keys, the mode with the interpolation keys, then the amount;
    // a failure leaves the fields assigned before it. Key types read from 0, 1, 2, "Sin" and "Edge";
    // anything else reads as Linear.
    void FromJSON(std::string_view text) override;

    // Keys, mode, interpolation keys and amount of left's Interpolate with right; the interaction
    // info is emptied.
    void InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right);

    // keys, or in interpolation mode the blend of both key sets.
    GradientKeys GetEffectiveKeys() const;
    // The colour at x; keyType, when given, learns the type of a key whose colour is returned as is.
    glm::vec3 Sample(float x, int32_t colorSpace, int32_t hueMode, int32_t* keyType = nullptr) const;
    // count RGBA colours at i / (count - 1), alpha 1.
    void SampleToArray(float* out, int32_t count, int32_t colorSpace, int32_t hueMode) const;
    // Turns an interpolated value into plain keys coloured as sampled in the colour space.
    void BakeInterpolation(int32_t colorSpace, int32_t hueMode);

    GradientKeys keys;
    bool interpolationMode = false;
    // Empty unless in interpolation mode.
    GradientKeys interpolationKeys;
    // The blend amount; 0 unless in interpolation mode.
    double interpolationT = 0.0;
    // JSON text that the gradient controls keep with the value; not sampled or compared.
    std::string interactInfo;
};

// The default colour-space gradient, then FromJSON of the custom JSON text of the parameter at index.
OwningPtr<GradientColorSpace> GetGradientColorSpace(const ParameterCurrentValueGetter& getter, int32_t index);

} // namespace ko
