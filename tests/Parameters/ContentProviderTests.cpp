#include "Parameters/ParameterFakes.h"

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/Custom/ContentProvider.h>

#include <gtest/gtest.h>

namespace ko::test {
namespace {

TEST(EmbeddedContentProviderTest, LogoSizeIsKnownOnceALogoParameterIsSet)
{
    BinFileLoader files;
    ui::EmbeddedContentProvider provider(files);
    EXPECT_EQ(provider.GetLogoWidth(), 0);
    EXPECT_EQ(provider.GetLogoHeight(), 0);

    provider.SetLogoIndex(3);
    EXPECT_EQ(provider.GetLogoWidth(), 180);
    EXPECT_EQ(provider.GetLogoHeight(), 42);
}

// A manager with the framework's own content provider.
class EmbeddedImagesManager : public ParametersManagerBase {
public:
    std::string GetDescriptionJSON() override { return Document({Param("SourceClip", 1), Param("VersionInfo", 2)}); }
};

TEST(EmbeddedContentProviderTest, VersionInfoPanelTakesTheLogosSize)
{
    BinFileLoader files;
    EmbeddedImagesManager manager;
    manager.Init(HostApplication::AfterEffects, false, files);

    const ParameterDescription& version = manager.GetDescriptions()[1];
    ASSERT_TRUE(version.interactInfo);
    EXPECT_EQ(version.interactInfo->width, 180);
    EXPECT_EQ(version.interactInfo->height, 42);
    EXPECT_EQ(manager.GetContentProvider().GetLogoWidth(), 180);
}

} // namespace
} // namespace ko::test
