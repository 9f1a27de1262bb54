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

} // namespace
} // namespace ko::test
