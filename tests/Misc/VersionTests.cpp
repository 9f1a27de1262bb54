#include <PluginBase/Version.h>

#include <gtest/gtest.h>

namespace ko {
namespace {

// The tests run as the test identity: version 2.3.4, a beta, named KoTestPlugin.
TEST(VersionTest, VersionTextIsMadeFromThePluginsIdentity)
{
    EXPECT_EQ(GetVersionString(), "v2.3.4beta");
    EXPECT_STREQ(GetPluginName(), "KoTestPlugin");
}

} // namespace
} // namespace ko
