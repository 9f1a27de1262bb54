#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>

#include "Misc/FileTestUtil.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::HasSubstr;
using test::ReadBytes;
using test::WriteBytes;

std::set<std::string> SettingsFileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class PersistentJsonDataTest : public ::testing::Test {
protected:
    test::TempDir mConfig;
    test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    const std::filesystem::path mFolder = mConfig.Path() / "Veltrano" / "Plugins" / "KoTestPluginAE";

    void SetUp() override { std::filesystem::create_directories(mFolder); }
};

TEST_F(PersistentJsonDataTest, AMissingFolderIsCreatedAndNothingIsWritten)
{
    std::filesystem::remove_all(mConfig.Path() / "Veltrano");
    auto store = PersistentJsonData::Create();
    EXPECT_EQ(store->GetDirectory(), mFolder);
    EXPECT_TRUE(std::filesystem::is_directory(mFolder));
    store.reset();
    EXPECT_TRUE(SettingsFileNames(mFolder).empty());
}

TEST_F(PersistentJsonDataTest, SectionsAreWrittenBackInTheStoreFormat)
{
    WriteBytes(mFolder / "Recent.json", "{\"name\":\"L\xC3\xA4mpchen\"}  trailing text is ignored");
    WriteBytes(mFolder / "Layout.json", "[1,2]");
    WriteBytes(mFolder / "Notes.txt", "{\"a\":1}");
    WriteBytes(mFolder / "Upper.JSON", "{\"a\":1}");
    WriteBytes(mFolder / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.log", "log line\n");

    PersistentJsonData::Create().reset();

    EXPECT_EQ(ReadBytes(mFolder / "Recent.json"), "{\n    \"name\": \"L\xC3\xA4mpchen\"\n}");
    EXPECT_EQ(ReadBytes(mFolder / "Layout.json"), "[\n    1,\n    2\n]");
    EXPECT_EQ(ReadBytes(mFolder / "Notes.txt"), "{\"a\":1}");
    EXPECT_EQ(ReadBytes(mFolder / "Upper.JSON"), "{\"a\":1}");
    EXPECT_EQ(ReadBytes(mFolder / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.log"), "log line\n");
    EXPECT_EQ(SettingsFileNames(mFolder).size(), 5u) << "no temporary file stays behind";
}

TEST_F(PersistentJsonDataTest, AMalformedSectionFailsTheLoadAndNamesTheFile)
{
    WriteBytes(mFolder / "Broken.json", "{\"a\":");
    test::LogCapture log;
    EXPECT_THROW(PersistentJsonData::Create(), nlohmann::json::parse_error);
    EXPECT_THAT(log.Text(), HasSubstr("Failed to parse settings file " + (mFolder / "Broken.json").string()));
    EXPECT_EQ(ReadBytes(mFolder / "Broken.json"), "{\"a\":") << "left for the user to repair";
}

// Writing a section back recurses once per level, and the indented form grows with the square of
// the depth: a section nested beyond the limit is refused as it is read, and stays as it was.
TEST_F(PersistentJsonDataTest, ASectionNestedBeyondTheLimitFailsTheLoadAndIsLeftAsItWas)
{
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    WriteBytes(mFolder / "Deepest.json", nested(kMaxJSONDepth));
    PersistentJsonData::Create().reset();
    EXPECT_EQ(nlohmann::json::parse(ReadBytes(mFolder / "Deepest.json")), nlohmann::json::parse(nested(kMaxJSONDepth)));

    for (const std::size_t depth : {kMaxJSONDepth + 1, std::size_t{3000}, std::size_t{50000}}) {
        WriteBytes(mFolder / "Deep.json", nested(depth));
        try {
            PersistentJsonData::Create();
            ADD_FAILURE() << "loaded a section nested " << depth << " levels";
        } catch (const nlohmann::json::parse_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("nested deeper than 128 levels"));
        }
        EXPECT_EQ(ReadBytes(mFolder / "Deep.json"), nested(depth));
    }
}

TEST_F(PersistentJsonDataTest, AFolderNamedLikeASectionCannotBeRead)
{
    std::filesystem::create_directory(mFolder / "Folder.json");
    try {
        PersistentJsonData store;
        ADD_FAILURE() << "loaded a folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
        EXPECT_THAT(e.what(), HasSubstr("Failed to open file for reading: " + (mFolder / "Folder.json").string()));
    }
}

TEST_F(PersistentJsonDataTest, AFailedReloadKeepsTheSectionsItHad)
{
    PersistentJsonData store;
    WriteBytes(mFolder / "Kept.json", "{\"a\":1}");
    store.LoadSections();
    WriteBytes(mFolder / "Broken.json", "nonsense");
    EXPECT_THROW(store.LoadSections(), nlohmann::json::parse_error);
    std::filesystem::remove(mFolder / "Broken.json");
    std::filesystem::remove(mFolder / "Kept.json");
    store.SaveSections();
    EXPECT_EQ(ReadBytes(mFolder / "Kept.json"), "{\n    \"a\": 1\n}");
}

TEST_F(PersistentJsonDataTest, AFailedWriteLeavesThePreviousFileAndTheOtherSectionsAreWritten)
{
    WriteBytes(mFolder / "Blocked.json", "{\"keep\":true}");
    WriteBytes(mFolder / "Other.json", "{\"b\":2}");
    PersistentJsonData store;
    // The new content cannot be created beside the section file.
    std::filesystem::create_directory(mFolder / fmt::format("Blocked.json.{}.tmp", getpid()));

    try {
        store.SaveSections();
        ADD_FAILURE() << "saved a blocked section";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
        EXPECT_THAT(e.what(), HasSubstr("Failed to open file for writing: " + (mFolder / "Blocked.json").string()));
    }
    EXPECT_EQ(ReadBytes(mFolder / "Blocked.json"), "{\"keep\":true}");
    EXPECT_EQ(ReadBytes(mFolder / "Other.json"), "{\n    \"b\": 2\n}");
}

TEST_F(PersistentJsonDataTest, AFolderInPlaceOfTheSectionFileFailsWithTheWriteError)
{
    WriteBytes(mFolder / "Replaced.json", "{\"a\":1}");
    PersistentJsonData store;
    std::filesystem::remove(mFolder / "Replaced.json");
    std::filesystem::create_directories(mFolder / "Replaced.json" / "inside");

    try {
        store.SaveSections();
        ADD_FAILURE() << "saved over a folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
        EXPECT_THAT(e.what(), HasSubstr("Failed to open file for writing: " + (mFolder / "Replaced.json").string()));
    }
    EXPECT_EQ(SettingsFileNames(mFolder), (std::set<std::string>{"Replaced.json"})) << "the unfinished file is removed";
}

TEST_F(PersistentJsonDataTest, TheDeleterLogsAFailedSaveInsteadOfThrowing)
{
    WriteBytes(mFolder / "Replaced.json", "{\"a\":1}");
    WriteBytes(mFolder / "Other.json", "{\"b\":2}");
    auto store = PersistentJsonData::Create();
    // A folder in place of the section file: the finished content cannot be moved there.
    std::filesystem::remove(mFolder / "Replaced.json");
    std::filesystem::create_directories(mFolder / "Replaced.json" / "inside");
    test::LogCapture log;

    EXPECT_NO_THROW(store.reset());

    EXPECT_THAT(log.Text(), HasSubstr((mFolder / "Replaced.json").string()));
    EXPECT_EQ(ReadBytes(mFolder / "Other.json"), "{\n    \"b\": 2\n}");
    EXPECT_EQ(SettingsFileNames(mFolder), (std::set<std::string>{"Other.json", "Replaced.json"}))
        << "the unfinished file is removed";
}

TEST_F(PersistentJsonDataTest, AFolderThatCannotBeCreatedFailsTheLoad)
{
    std::filesystem::remove_all(mConfig.Path() / "Veltrano");
    WriteBytes(mConfig.Path() / "Veltrano", "a file where the folder belongs");
    EXPECT_THROW(PersistentJsonData store, std::filesystem::filesystem_error);
}

} // namespace
} // namespace ko
