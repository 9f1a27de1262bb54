/*
 * Checks the registry of built-in texts that TextFileLoader serves by key. Load returns an info
 * whose GetText views the registered bytes. A key must match a registered one exactly, and an
 * unknown key throws an Exception rather than returning nothing. Infos share the registered
 * storage and stay valid after the loader is gone, and AddFile replaces the text under an existing
 * key.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextFileLoader.h>

#include "Misc/FileTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kProjectDir = KO_SOURCE_DIR;

// Expects Load to throw with the damaged-structure code and a message quoting the key as given. A
// Load that returns instead counts as a failure.
void ExpectNotFound(const TextFileLoader& loader, const std::filesystem::path& path, const std::string& shown)
{
    try {
        loader.Load(path);
        ADD_FAILURE() << "found " << path;
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
        EXPECT_THAT(e.what(), HasSubstr("with message \"Failed to open text file \"" + shown + "\"\""));
    }
}

TEST(TextFileLoaderTest, ServesThePluginTextsWithTheirExactBytes)
{
    const TextFileLoader loader;
    for (const char* key : {"plugin-base/Assets/LinkFusionCamera.lua", "plugin-base/Assets/LinkFusionCamera.txt"}) {
        const auto info = loader.Load(key);
        ASSERT_TRUE(info);
        const std::string expected = test::ReadBytes(kProjectDir / key);
        ASSERT_FALSE(expected.empty()) << key;
        EXPECT_EQ(info->GetText(), expected) << key;
        // Reads the byte just past the end of the view, which must be a terminating zero.
        EXPECT_EQ(info->GetText().data()[info->GetText().size()], '\0') << "texts stay zero-terminated";
    }
}

TEST(TextFileLoaderTest, KeysMatchOnlyAsRegistered)
{
    const TextFileLoader loader;
    // Keys are compared as plain strings: backslashes, a different case and a ".." step are not
    // normalized. A key nobody registered is missing.
    ExpectNotFound(loader, "plugin-base\\Assets\\LinkFusionCamera.lua", "plugin-base\\Assets\\LinkFusionCamera.lua");
    ExpectNotFound(loader, "plugin-base/assets/LinkFusionCamera.lua", "plugin-base/assets/LinkFusionCamera.lua");
    ExpectNotFound(loader, "plugin-base/Assets/../Assets/LinkFusionCamera.lua",
                   "plugin-base/Assets/../Assets/LinkFusionCamera.lua");
    ExpectNotFound(loader, "Script/PackedParameters.txt", "Script/PackedParameters.txt");
}

TEST(TextFileLoaderTest, InfosAreIndependentViewsOfTheRegisteredText)
{
    const TextFileLoader loader;
    auto first = loader.Load("plugin-base/Assets/LinkFusionCamera.txt");
    const std::string_view text = first->GetText();
    first.reset();
    const auto second = loader.Load("plugin-base/Assets/LinkFusionCamera.txt");
    // The second info points at the same bytes as the released first one, so the text is shared
    // storage, not a copy made per Load.
    EXPECT_EQ(second->GetText().data(), text.data());
    EXPECT_EQ(second->GetText().size(), text.size());
}

TEST(TextFileLoaderTest, InfosOutliveTheirRegistry)
{
    auto loader = std::make_unique<TextFileLoader>();
    const auto info = loader->Load("plugin-base/Assets/LinkFusionCamera.txt");
    loader.reset();
    // The text read after the loader is destroyed must still equal the file's bytes.
    EXPECT_EQ(info->GetText(), test::ReadBytes(kProjectDir / "plugin-base/Assets/LinkFusionCamera.txt"));
}

TEST(TextFileLoaderTest, ALaterRegistrationReplacesTheText)
{
    TextFileLoader loader;
    loader.AddFile("Extra/Notes.txt", "first");
    loader.AddFile("Extra/Notes.txt", "second");
    EXPECT_EQ(loader.Load("Extra/Notes.txt")->GetText(), "second");
}

} // namespace
} // namespace ko
