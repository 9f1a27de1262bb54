/*
 * Tests the file-open dialog, which runs through the host's scripting engine. It checks the filter
 * text that is built, the exact script sent, and how the chosen file reaches the callback.
 * FileDialogTest opens the dialog inside a host call. The scripting fixture records each script,
 * returns a scripted answer, and can report scripting as unavailable or fail with an error code
 * and text.
 */
#include "AE/AEGP/AegpFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/AE/FileDialogAE.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using host::ScriptEngine;

// Two filters: one with two extensions and one with a single extension; every test below expects
// them joined as "Images:*.png;*.jpg,Raw:*.exr".
const std::vector<FileDialogFilter> kImageFilters{{"Images", {"png", "jpg"}}, {"Raw", {"exr"}}};

// Names are followed by a colon and each extension becomes *.ext. Extensions are joined with ';'
// and filters with ','. An empty list gives an empty string, and a filter with no extensions gives
// just "Name:".
TEST(FileDialogFilterTextTest, JoinsNamesAndExtensionPatterns)
{
    const struct {
        std::vector<FileDialogFilter> filters;
        const char* text;
    } cases[] = {
        {kImageFilters, "Images:*.png;*.jpg,Raw:*.exr"},
        {{}, ""},
        {{{"Anything", {}}}, "Anything:"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(MakeFileDialogFilterText(entry.filters), entry.text);
    }
}

class FileDialogTest : public AegpFixture {
protected:
    // Opens the dialog in a host call; answers the paths the callback got and the call's result.
    PF_Err Open(const std::string& caption, std::vector<std::filesystem::path>& chosen)
    {
        // SendInCall runs the body inside a host call and returns that call's PF_Err, so a thrown
        // exception shows up as the result and message.
        return SendInCall([&](AEGP::Suites& suites) {
            OpenFileDialogAE(suites, caption, kImageFilters,
                             [&](const std::filesystem::path& path) { chosen.push_back(path); });
        });
    }
};

// The script must call File.openDialog with the caption and filter text as string literals. It
// evaluates to fsName, or to "" when the user cancels.
TEST_F(FileDialogTest, TheScriptOpensTheHostsDialogWithCaptionAndFilters)
{
    mAegp.Scripts().SetAnswer(ScriptEngine::Text(""));
    std::vector<std::filesystem::path> chosen;
    EXPECT_EQ(Open("Choose an image", chosen), PF_Err_NONE);
    EXPECT_THAT(mAegp.Scripts().Scripts(),
                ElementsAre("var result = File.openDialog(\"Choose an image\", \"Images:*.png;*.jpg,Raw:*.exr\")\n"
                            "if (result == null) {\n    \"\"\n} else {\n    result.fsName\n}"));
}

// The engine actually runs the script. A chosen path with non-ASCII characters and quotes must
// come back intact, and a cancel (nullopt) must produce one call with an empty path, not zero
// calls.
TEST_F(FileDialogTest, TheCallbackGetsTheChosenFileOrAnEmptyPathOnce)
{
    const struct {
        std::optional<std::string> file;
        std::filesystem::path expected;
    } cases[] = {
        {"/home/Élodie/光 \"quoted\".png", std::filesystem::path(u8"/home/Élodie/光 \"quoted\".png")},
        {std::nullopt, {}},
    };
    for (const auto& entry : cases) {
        mAegp.Scripts().SetAnswer(ScriptEngine::Run(1, entry.file));
        std::vector<std::filesystem::path> chosen;
        // The caption holds quotes, a backslash and a newline. The title the dialog received must
        // equal it, which shows the literal was escaped correctly.
        EXPECT_EQ(Open("Caption \"with\" \\ quotes\nand lines", chosen), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(chosen, ElementsAre(entry.expected));
        ASSERT_EQ(mAegp.Scripts().ShownByLastRun().size(), 1u);
        EXPECT_EQ(mAegp.Scripts().ShownByLastRun()[0].mTitle, "Caption \"with\" \\ quotes\nand lines");
        EXPECT_EQ(mAegp.Scripts().ShownByLastRun()[0].mText, "Images:*.png;*.jpg,Raw:*.exr");
    }
}

// With scripting unavailable, the call fails with 512 and a message, and no script is ever sent.
TEST_F(FileDialogTest, FailuresLeaveTheCallbackUncalled)
{
    std::vector<std::filesystem::path> chosen;
    mAegp.Scripts().SetAvailable(false);
    EXPECT_EQ(Open("Caption", chosen), 512);
    EXPECT_THAT(mHost.LastMessage(),
                HasSubstr("Failed to show the file open dialog because scripting is not available."));
    EXPECT_THAT(mAegp.Scripts().Scripts(), IsEmpty());

    mAegp.Scripts().SetAvailable(true);
    mAegp.Scripts().SetAnswer(ScriptEngine::Error(A_Err_GENERIC, "Error: the dialog failed"));
    // InCall is used here instead of SendInCall so the exception can be caught directly and its
    // engine code and text checked.
    InCall([&](AEGP::Suites& suites) {
        try {
            OpenFileDialogAE(suites, "Caption", kImageFilters,
                             [&](const std::filesystem::path& path) { chosen.push_back(path); });
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.mCode, A_Err_GENERIC);
            EXPECT_THAT(e.what(), HasSubstr("Error: the dialog failed"));
        }
    });
    EXPECT_THAT(chosen, IsEmpty());
}

} // namespace
} // namespace ko::test
