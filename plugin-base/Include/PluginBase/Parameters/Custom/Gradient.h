#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace ko {

class ParameterCurrentValueGetter;

// One colour key of a gradient: how the segment from it to the next key is coloured, and its
// linear RGB colour. A key made before it is assigned is Smooth and black.
struct GradientKey {
    int32_t type = 1;
    glm::vec3 color{0.0f};
};

using GradientKeys = std::map<float, GradientKey>;

// Colour keys at positions 0 to 1. Key types: 0 Linear, 1 Smooth, 2 Step, 3 Oklab; other numbers
// behave as Linear without the Oklab flag.
class Gradient : public CustomBase {
public:
    enum KeyType : int32_t { Linear = 0, Smooth = 1, Step = 2, Oklab = 3 };

    // Keys {0: (keyType, colorAt0), 1: (keyType, colorAt1)}. (Oklab, white, white) is the default.
    Gradient(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1);

    std::string GetTypeName() const override;
    OwningPtr<CustomBase> Clone() const override;
    // Keys paired by rank and mixed at t, which is not clamped, with the type of this value's key; a
    // side without keys counts as Smooth black keys. The result has no flag and no interaction info.
    OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const override;
    // Same flag and keys; the interaction info is not compared.
    bool Equals(const CustomBase& other) const override;
    // {"interactInfo": any, "keys": [[position, {"color": [r, g, b], "type": integer}], ...],
    // "useOklabInsteadOfLinear": true}, the first and last only when set. Interaction info that is
    // not JSON raises the parse error.
    std::string ToJSON() const override;
    // Assigns the interaction info, then the flag, then the keys once all of them were read; a
    // failure leaves the fields assigned before it.
    void FromJSON(std::string_view text) override;

    // The keys of left's Interpolate with right; the interaction info is emptied and the flag kept.
    void InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right);

    // The colour at x; keyType, when given, learns the type of a key whose colour is returned as is.
    glm::vec3 Sample(float x, int32_t* keyType = nullptr) const;
    // count RGBA colours at i / (count - 1), alpha 1.
    void SampleToArray(float* out, int32_t count) const;

    GradientKeys keys;
    // Linear segments are mixed in Oklab.
    bool useOklabInsteadOfLinear = false;
    // JSON text that the gradient controls keep with the value; not sampled or compared.
    std::string interactInfo;
};

// The default gradient, then FromJSON of the custom JSON text of the parameter at index.
OwningPtr<Gradient> GetGradient(const ParameterCurrentValueGetter& getter, int32_t index);

// The key index in position order that the gradient controls keep selected in a value's
// interaction info; -1 when none is.
int32_t GetSelectedKey(const std::string& interactInfo);

} // namespace ko
