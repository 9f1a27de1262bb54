#include <PluginBase/Parameters/HostValueConversions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ko::test {
namespace {

// A number reaches the host as the float the conversion rounds it to, to nearest: beyond the largest
// float up to halfway to 2^128 the largest float, from halfway on (where a tie rounds to the even
// 2^128) an infinity; not a number stays not a number.
TEST(ToHostFloatTest, RoundsToTheNearestFloatAsTheConversionDoes)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr double kHalfwayBeyondLargest = 0x1.ffffffp+127;
    const struct {
        double number;
        float host;
    } cases[] = {
        {0.7, 0.7f},
        {-0.0, -0.0f},
        {1e-46, 0.0f},
        {0x1.000001p+0, 1.0f},
        {0x1.0000011p+0, 0x1.000002p+0f},
        {3.4028234663852886e38, kLargest},
        {3.4028235e38, kLargest},
        {std::nextafter(kHalfwayBeyondLargest, 0.0), kLargest},
        {-std::nextafter(kHalfwayBeyondLargest, 0.0), -kLargest},
        {kHalfwayBeyondLargest, kInfinity},
        {-kHalfwayBeyondLargest, -kInfinity},
        {3.4028236e38, kInfinity},
        {-3.4028236e38, -kInfinity},
        {1.7976931348623157e308, kInfinity},
        {-1.7976931348623157e308, -kInfinity},
        {std::numeric_limits<double>::infinity(), kInfinity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const float host = ToHostFloat(c.number);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(std::signbit(host), std::signbit(c.host));
    }
    EXPECT_TRUE(std::isnan(ToHostFloat(std::numeric_limits<double>::quiet_NaN())));
}

// A one-control Angle3D's component is written in single precision, where 2 radians is 7509873 fixed
// steps of degrees, whose radians round to a float that converts to 7509874: the reading takes the
// float beside it, which converts back, so that what the setter wrote reads as a value it writes
// again. Every float the fixed point holds, in steps across the whole range, and its negative.
TEST(Angle3DFromFixedPointTest, ReadsAValueThatConvertsBackToTheSameFixedPoint)
{
    const auto fixed = [](float radians) { return *ToFixedPoint(Angle3DToDegrees(radians)); };
    ASSERT_EQ(fixed(2.0f), 7509873);
    ASSERT_NE(fixed(ToHostFloat(FromFixedPoint(7509873) * kRadiansPerDegree)), 7509873);
    EXPECT_EQ(Angle3DFromFixedPoint(7509873), 2.0f);

    constexpr float kLargestHeld = 571.9094848632812f;
    for (float radians = 1e-7f; radians < kLargestHeld; radians = std::nextafter(radians * 1.0003f, kLargestHeld)) {
        for (const float written : {radians, -radians}) {
            ASSERT_EQ(fixed(Angle3DFromFixedPoint(fixed(written))), fixed(written)) << written;
        }
    }
}

// A fixed point no float converts to, as a host may hold it, reads as the float nearest its radians.
TEST(Angle3DFromFixedPointTest, AFixedPointNoFloatConvertsToReadsAsTheNearestFloat)
{
    // At 500 radians floats are 112 fixed steps of degrees apart.
    const int32_t between = *ToFixedPoint(Angle3DToDegrees(500.0f)) + 50;
    EXPECT_EQ(Angle3DFromFixedPoint(between), ToHostFloat(FromFixedPoint(between) * kRadiansPerDegree));
}

} // namespace
} // namespace ko::test
