/*
 * Tests the host-side dialogs: the scripted text window, the colour picker, information messages
 * next to error messages, and progress reports. The text window is driven through the scripting
 * fixture, which can return a fixed text, run the script for real, return no result, or be
 * unavailable. The colour picker and progress calls go to fixture hooks that record each call and
 * return a chosen PF_Err.
 */
#include "AE/AEGP/AegpFixture.h"

#include <PluginBase/AE/HostDialogsAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using host::ScriptEngine;

// Adds nothing to the scripting fixture, which already supplies InCall, SendInCall and the
// scripting hooks.
class HostDialogsTest : public AegpFixture {};

// ShowTextDialogAE takes the text before the title. The full script must match exactly, with the
// title in the Window constructor and the text assigned to h.text.
TEST_F(HostDialogsTest, TheTextWindowScriptHoldsTheTitleAndTextInItsLiterals)
{
    mAegp.Scripts().SetAnswer(ScriptEngine::Text("1"));
    InCall([](AEGP::Suites& suites) { EXPECT_FALSE(ShowTextDialogAE(suites, "GPU: Vulkan", "Render Info")); });
    EXPECT_THAT(mAegp.Scripts().Scripts(),
                ElementsAre("var w = new Window(\"dialog\", \"Render Info\", undefined, { resizeable : true })\n"
                            "w.orientation = \"column\"\n"
                            "var h = w.add('edittext {properties: {multiline: true, readonly: true}}')\n"
                            "h.minimumSize = [ 600, 400 ]\n"
                            "h.alignment = [ \"fill\", \"fill\" ]\n"
                            "h.text = \"GPU: Vulkan\"\n"
                            "w.add(\"button\", undefined, \"OK\")\n"
                            "w.layout.layout()\n"
                            "\n"
                            "// onResize needed on Mac OS X\n"
                            "w.onResizing = w.onResize = function() { this.layout.resize(); }\n"
                            "w.show()\n"));
}

// The engine runs the script for real: whatever the texts hold, the window shows them unchanged.
TEST_F(HostDialogsTest, HostileTitlesAndTextsReachTheWindowUnchanged)
{
    // The cases cover quotes, backslashes, control characters, non-ASCII bytes and text shaped
    // like script code. Each must reach the window byte for byte.
    const std::string texts[] = {
        "say \"hi\"\\n and \\",
        "two\nlines\r\nand\ttabs\x01\x1F",
        "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
        "*/ \"); alert('x'); //",
        "Lumière 光 \xF0\x9F\x92\xA1",
    };
    for (const std::string& text : texts) {
        // Run(2) runs the script and closes the window with result 2, so each call here returns
        // true.
        mAegp.Scripts().SetAnswer(ScriptEngine::Run(2));
        InCall([&](AEGP::Suites& suites) { EXPECT_TRUE(ShowTextDialogAE(suites, text, text)); });
        const auto& shown = mAegp.Scripts().ShownByLastRun();
        ASSERT_EQ(shown.size(), 1u) << text;
        EXPECT_EQ(shown[0].mTitle, text);
        EXPECT_EQ(shown[0].mText, text);
    }
}

// The returned bool is true when the window was not confirmed. A result starting with "1" ("1",
// "1.0", or a run closed with 1) gives false; "2" or a run closed with 2 gives true.
TEST_F(HostDialogsTest, TheWindowCountsAsConfirmedOnlyWhenItsResultStartsWithOne)
{
    const struct {
        ScriptEngine::Answer answer;
        bool notConfirmed;
    } cases[] = {
        {ScriptEngine::Text("1"), false},
        {ScriptEngine::Text("1.0"), false},
        {ScriptEngine::Text("2"), true},
        {ScriptEngine::Run(1), false},
        {ScriptEngine::Run(2), true},
    };
    for (const auto& entry : cases) {
        mAegp.Scripts().SetAnswer(entry.answer);
        InCall([&](AEGP::Suites& suites) { EXPECT_EQ(ShowTextDialogAE(suites, "text", "title"), entry.notConfirmed); });
    }
}

// Without scripting, the window is skipped and the call returns true (not confirmed) instead of
// throwing.
TEST_F(HostDialogsTest, WithoutScriptingTheWindowIsNotShown)
{
    mAegp.Scripts().SetAvailable(false);
    InCall([](AEGP::Suites& suites) { EXPECT_TRUE(ShowTextDialogAE(suites, "text", "title")); });
    EXPECT_THAT(mAegp.Scripts().Scripts(), IsEmpty());
}

// NoResult differs from an empty text: the call throws, and the host gets 512 with a message about
// the missing result.
TEST_F(HostDialogsTest, AnEmptyScriptResultIsAnError)
{
    mAegp.Scripts().SetAnswer(ScriptEngine::NoResult());
    EXPECT_EQ(SendInCall([](AEGP::Suites& suites) { ShowTextDialogAE(suites, "text", "title"); }), 512);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("The text window's script gave no result."));
}

// On success the picked colour is returned; on cancel the colour passed in comes back unchanged.
// The answered values 0.4, 0.1, 0.2, 0.3 are expected as red 0.1, green 0.2, blue 0.3, alpha 0.4.
TEST_F(HostDialogsTest, TheColorPickerAnswersThePickedColourOrTheOneGivenOnCancel)
{
    const glm::vec4 colour(0.25f, 0.5f, 0.75f, 1.0f);
    const struct {
        PF_Err answer;
        glm::vec4 expected;
    } cases[] = {
        {PF_Err_NONE, {0.1f, 0.2f, 0.3f, 0.4f}},
        {PF_Interrupt_CANCEL, colour},
    };
    for (const auto& entry : cases) {
        mAegp.AnswerColorPicker(entry.answer, {0.4f, 0.1f, 0.2f, 0.3f});
        // ColorPickerDialogAE takes no suites argument, so the empty lambda parameter is unused.
        InCall([&](AEGP::Suites&) { EXPECT_EQ(ColorPickerDialogAE(colour, "Stop colour"), entry.expected); });
    }
    // Only the first call's arguments are checked. The sample shows that the vec4's x, z and w
    // fields become red, blue and alpha, and that the working colour space is turned off.
    ASSERT_EQ(mAegp.ColorPickerCalls().size(), 2u);
    const auto& call = mAegp.ColorPickerCalls()[0];
    EXPECT_EQ(call.mTitle, "Stop colour");
    EXPECT_EQ(call.mUseWorkingSpace, 0);
    EXPECT_EQ(call.mSample.alpha, 1.0f);
    EXPECT_EQ(call.mSample.red, 0.25f);
    EXPECT_EQ(call.mSample.blue, 0.75f);
}

// A picker error becomes the host result with a fixed message. When the app suite is missing, the
// result is the suite loader's kSPSuiteNotFoundError.
TEST_F(HostDialogsTest, AFailingColorPickerThrowsItsResultAndReleasesTheSuite)
{
    mAegp.AnswerColorPicker(PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(SendInCall([](AEGP::Suites&) { ColorPickerDialogAE(glm::vec4(1.0f), "Colour"); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Failed to show a color picker dialog."));

    mHost.GetFaults().RemoveSuite(host::kPFAppSuite6);
    EXPECT_EQ(SendInCall([](AEGP::Suites&) { ColorPickerDialogAE(glm::vec4(1.0f), "Colour"); }),
              kSPSuiteNotFoundError);
}

// ShowMessageToHost sets the text without the error flag and keeps the result at PF_Err_NONE. Text
// longer than 255 bytes is cut to 255. After an error has been reported, a later message leaves
// both the error text and its flag in place.
TEST_F(HostDialogsTest, AMessageShowsAsInformationAndNeverReplacesAnError)
{
    const struct {
        std::function<void()> body;
        std::string message;
        bool error;
    } cases[] = {
        {[] { ShowMessageToHost("Values saved."); }, "Values saved.", false},
        {[] { ShowMessageToHost(std::string(300, 'x')); }, std::string(255, 'x'), false},
        {[] {
             ReportErrorToHost("The first error");
             ShowMessageToHost("Values saved.");
         },
         "The first error", true},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(SendRunning(PF_Cmd_ABOUT, "About", entry.body), PF_Err_NONE);
        EXPECT_EQ(mHost.LastMessage(), entry.message);
        EXPECT_EQ((mHost.LastOutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0, entry.error);
    }
}

TEST_F(HostDialogsTest, ProgressReachesTheHostWithItsAnswer)
{
    // Only the second progress call is made to answer PF_Interrupt_CANCEL.
    mHost.GetFaults().FailCall("inter.progress", 2, PF_Interrupt_CANCEL);
    // ReportProgressAE returns the host's answer instead of throwing. Both reports are recorded as
    // current/total pairs even though the second one was cancelled.
    InCall([](AEGP::Suites&) {
        EXPECT_EQ(ReportProgressAE(1, 4), PF_Err_NONE);
        EXPECT_EQ(ReportProgressAE(2, 4), PF_Interrupt_CANCEL);
    });
    EXPECT_THAT(mHost.ProgressReports(), ElementsAre(Pair(1, 4), Pair(2, 4)));
}

} // namespace
} // namespace ko::test
