#include <PluginBase/Version.h>

#include <gtest/gtest.h>

namespace ko {
namespace {

TEST(VersionTest, ThisBuildIsVersionOneNotBeta)
{
    EXPECT_EQ(GetVersionString(), "v1.0.0");
    EXPECT_STREQ(GetPluginName(), "Glimmerhold");
}

} // namespace
} // namespace ko
