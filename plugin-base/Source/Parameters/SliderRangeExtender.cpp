#include <PluginBase/Parameters/SliderRangeExtender.h>

#include <algorithm>

namespace ko {
namespace {

// How far a limit may be off the valid limit and still count as reaching it.
constexpr double kDoubleTolerance = 2.220446049250313e-15;

} // namespace

std::pair<int32_t, int32_t> SliderRangeExtender::Extend(int32_t validMin, int32_t validMax, int32_t displayMin,
                                                        int32_t displayMax) const
{
    if (!mEnabled) {
        return {displayMin, displayMax};
    }
    // Wide enough that twice the span of any int32 range cannot overflow.
    const int64_t span = int64_t{displayMax} - int64_t{displayMin};
    const int64_t min = validMin >= displayMin ? displayMin : std::max<int64_t>(validMin, displayMin - 2 * span);
    const int64_t max = displayMax >= validMax ? displayMax : std::min<int64_t>(validMax, displayMax + 2 * span);
    return {static_cast<int32_t>(min), static_cast<int32_t>(max)};
}

std::pair<double, double> SliderRangeExtender::Extend(double validMin, double validMax, double displayMin,
                                                      double displayMax) const
{
    if (!mEnabled) {
        return {displayMin, displayMax};
    }
    const double span = displayMax - displayMin;
    const double min =
        displayMin > validMin + kDoubleTolerance ? std::max(validMin, displayMin - 2.0 * span) : displayMin;
    const double max =
        displayMax < validMax - kDoubleTolerance ? std::min(validMax, displayMax + 2.0 * span) : displayMax;
    return {min, max};
}

} // namespace ko
