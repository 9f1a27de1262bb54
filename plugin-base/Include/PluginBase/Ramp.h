#pragma once

#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <cstdint>
#include <map>

namespace ko {

// A curve over positions 0 to 1 through keyed values, joined by one interpolation kind.
class Ramp : public CustomBase {
public:
    enum Interpolation : int32_t { Cosine = 0, Linear = 1, Step = 2, Smooth = 3 };

    // Keys {0: valueAt0, 1: valueAt1}; Linear for type 1, Cosine otherwise.
    Ramp(int32_t type, float valueAt0, float valueAt1);

    // {"interpolation": integer, "keys": [[position, value], ...], "type": integer}; the empty text
    // is the ramp (0, 1, 1). The keys are replaced only once all of them were read.
    void FromJSON(std::string_view text) override;

    // The curve at x, clamped to [0, 1]; 1 without keys.
    float Evaluate(float x) const;

    int32_t type;
    int32_t interpolation;
    std::map<float, float> keys;
};

} // namespace ko
