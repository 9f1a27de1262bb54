#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <cstdint>
#include <map>

namespace ko {

class ParameterCurrentValueGetter;

// A curve over positions 0 to 1 through keyed values, joined by one interpolation kind. Types and
// interpolation kinds outside the known ones are carried, compared and written unchanged.
class Ramp : public CustomBase {
public:
    enum Interpolation : int32_t { Cosine = 0, Linear = 1, Step = 2, Smooth = 3 };

    // Keys {0: valueAt0, 1: valueAt1}; Linear for type 1, Cosine otherwise. (0, 1, 1) is the default
    // ramp: constant 1.
    Ramp(int32_t type, float valueAt0, float valueAt1);

    std::string GetTypeName() const override;
    OwningPtr<CustomBase> Clone() const override;
    // A default ramp filled by InterpolateInPlace(t, *this, other).
    OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const override;
    // Same type, interpolation and key positions, values within 1e-5.
    bool Equals(const CustomBase& other) const override;
    // {"interpolation": integer, "keys": [[position, value], ...], "type": integer}
    std::string ToJSON() const override;
    // The empty text is the default ramp. Type and interpolation are assigned as soon as they were
    // read; the keys only once all of them were read.
    void FromJSON(std::string_view text) override;

    // Type and interpolation of left; keys paired by rank and mixed at t, which is not clamped.
    // Both values must be ramps (std::bad_cast otherwise).
    void InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right);

    // The curve at x, clamped to [0, 1]; 1 without keys.
    float Evaluate(float x) const;

    // Writes the binary record (i32 type, i32 interpolation, i32 key count, then f32 position and
    // value per key, little-endian) when buffer is not null; returns its size either way.
    int32_t ToBin(void* buffer) const;
    // Reads a binary record of size bytes field by field, assigning each as it is read; a field that
    // does not fit, or a key that is not finite, fails with "Failed to deserialize a ramp".
    void FromBin(int32_t size, const void* data);

    int32_t type;
    int32_t interpolation;
    std::map<float, float> keys;
};

// The default ramp, then FromJSON of the custom JSON text of the parameter at index.
OwningPtr<Ramp> GetRamp(const ParameterCurrentValueGetter& getter, int32_t index);

} // namespace ko
