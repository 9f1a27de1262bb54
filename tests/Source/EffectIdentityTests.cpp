/*
 * Checks the built effect's version string and name, and that its logos and the framework's assets
 * are embedded and load.
 */
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Version.h>

#include <gtest/gtest.h>

namespace ko {
namespace {

TEST(EffectIdentityTest, TheEffectIsGlimmerholdVersionOneNotBeta)
{
    EXPECT_EQ(GetVersionString(), "v1.0.0");
    EXPECT_STREQ(GetPluginName(), "Glimmerhold");
}

TEST(EffectIdentityTest, TheEffectCarriesItsLogosAndTheFrameworksAssets)
{
    const BinFileLoader binaries;
    for (const char* path : {"Assets/LogoDark.png", "Assets/LogoLight.png"}) {
        EXPECT_GT(binaries.Load(path, true)->GetSize(), 0) << path;
    }
    const TextFileLoader texts;
    for (const char* path : {"plugin-base/Assets/LinkFusionCamera.lua", "plugin-base/Assets/LinkFusionCamera.txt"}) {
        // The text assets only need to load without throwing.
        EXPECT_NO_THROW(texts.Load(path)) << path;
    }
}

} // namespace
} // namespace ko
