#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// How the host holds the values the framework writes: angles, in degrees, and 2-D points as signed
// 16.16 fixed point, colour channels as bytes (sliders and 3-D points as doubles, unconverted, a
// slider's valid range as floats). The host's value setter converts with these, and every reader
// that must take exactly what the setter can write (a values file, the command-line host's values)
// checks with the same functions, so that what passes a check always converts. Header-only: the
// command-line host uses it without linking the framework.
namespace ko {

// A DisplayPercent slider's host value reads as its value x kPercentUnit.
inline constexpr double kPercentUnit = 0.01;

inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// What 16.16 fixed point holds: the 32-bit integers over 65536, -32768 to 32767.99998.
inline constexpr double kFixedPointOne = 65536.0;
inline constexpr double kFixedPointMin = -2147483648.0 / kFixedPointOne;
inline constexpr double kFixedPointMax = 2147483647.0 / kFixedPointOne;

// value in 16.16 fixed point, rounded half away from zero; nothing when the rounded value is beyond
// 32 bits, or value is not a number. Within half a step beyond kFixedPointMin and kFixedPointMax a
// value still rounds to them, so that the degrees of every angle the host holds, read as radians
// and converted back, are held again.
inline std::optional<int32_t> ToFixedPoint(double value)
{
    const double scaled = value * kFixedPointOne;
    const double rounded = std::trunc(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(rounded);
}

inline double FromFixedPoint(int32_t value)
{
    return static_cast<double>(value) / kFixedPointOne;
}

// The degrees an Angle control's value in radians is stored as, before its fixed-point conversion.
inline double AngleToDegrees(double radians)
{
    return radians * kDegreesPerRadian;
}

// The degrees a component of a one-control Angle3D is stored as: converted in single precision,
// where 571.9094848632812 radians is exactly 32768 degrees, which the fixed point does not hold.
inline float Angle3DToDegrees(float radians)
{
    return radians * 57.29578f;
}

// A colour channel of 0 to 1 as a byte: scaled by 255 in single precision, clamped, truncated. Any
// float converts: beyond 0..1 or infinite it clamps, and not a number gives 0.
inline uint8_t ToColorChannel(float value)
{
    return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, value * 255.0f)));
}

// A number as the host's float of it, rounded to nearest as the conversion rounds: a number beyond
// the largest float and short of halfway to 2^128 is the largest float, one from halfway on (a tie
// rounds to the even 2^128, beyond the range) an infinity of its sign; not a number stays one. Every
// double the framework narrows to a float converts with it (the definer's slider limits and default,
// the getters' floats, numbers read from JSON and scripts), so that a number beyond a float's range
// never reaches a conversion that has no result for it.
inline float ToHostFloat(double value)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr double kHalfwayBeyondLargest = 0x1.ffffffp+127;
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::abs(value) <= kLargest) {
        return static_cast<float>(value);
    }
    const float magnitude = std::abs(value) < kHalfwayBeyondLargest ? std::numeric_limits<float>::max()
                                                                    : std::numeric_limits<float>::infinity();
    return value > 0.0 ? magnitude : -magnitude;
}

// The radians, a float, of a one-control Angle3D's component that the host holds as fixed: of the
// floats around the one nearest to its radians, the nearest that Angle3DToDegrees and ToFixedPoint
// take back to fixed, so that every component the setter wrote reads as a value it writes again;
// the nearest float where none does. The single-precision conversion and the rounding to fixed point
// move a value by no more than a float step, within the floats tried.
inline float Angle3DFromFixedPoint(int32_t fixed)
{
    constexpr int kStepsEachWay = 2;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const double radians = FromFixedPoint(fixed) * kRadiansPerDegree;
    const float nearest = ToHostFloat(radians);
    float chosen = nearest;
    double distance = std::numeric_limits<double>::infinity();
    float below = nearest;
    float above = nearest;
    for (int step = 0; step <= kStepsEachWay; ++step) {
        for (const float candidate : {below, above}) {
            const double away = std::abs(static_cast<double>(candidate) - radians);
            if (ToFixedPoint(Angle3DToDegrees(candidate)) == fixed && away < distance) {
                chosen = candidate;
                distance = away;
            }
        }
        below = std::nextafter(below, -kInfinity);
        above = std::nextafter(above, kInfinity);
    }
    return chosen;
}

} // namespace ko
