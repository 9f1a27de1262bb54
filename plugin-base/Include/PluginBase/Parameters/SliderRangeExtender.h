#pragma once

#include <cstdint>
#include <utility>

namespace ko {

// Widens a slider's display range toward its valid range, by at most twice the display span on
// each side. Disabled it returns the display range unchanged.
class SliderRangeExtender {
public:
    explicit SliderRangeExtender(bool enabled = false)
        : mEnabled(enabled)
    {
    }

    // The slider's (min, max).
    std::pair<int32_t, int32_t> Extend(int32_t validMin, int32_t validMax, int32_t displayMin,
                                       int32_t displayMax) const;
    std::pair<double, double> Extend(double validMin, double validMax, double displayMin, double displayMax) const;

private:
    bool mEnabled;
};

} // namespace ko
