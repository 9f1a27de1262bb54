/*
 * Tests a text custom parameter's panel in a simulated effect window: what the panel draws, and
 * how a click runs an editor script whose answer decides the stored text. SendEvent builds a
 * parameter array from the host's store and hands it to the user interface for one event. It
 * records the event's out flags and message, then copies the array's changes back into the store
 * only when the event succeeded. A handler on parameter index 1 counts reported changes in
 * mChanged. TearDown closes the context and requires that the interface's audit found nothing.
 */
#include "Parameters/Custom/AE/CustomDataHostFixture.h"

#include <GlimmerholdHost/UserInterface.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using host::ScriptEngine;

// The editor's script for a text whose JSON string in ASCII is quoted.
std::string EditorScript(const std::string& quoted)
{
    // The quoted JSON text is spliced in unchanged as the edit field's initial text; the dialog
    // returns '1' followed by the edited text when closed with the first button, and '0'
    // otherwise.
    return "(function(){\n"
           "            var w = new Window('dialog', 'JavaScript', undefined, {resizeable:true});\n"
           "            w.orientation = 'column'; w.alignChildren = ['fill','fill'];\n"
           "            var e = w.add('edittext', undefined, " +
           quoted +
           ", {multiline:true, scrolling:true});\n"
           "            e.preferredSize = [760,520]; e.active = true;\n"
           "            var buttons = w.add('group'); buttons.alignment = ['right','bottom'];\n"
           "            buttons.add('button', undefined, 'Apply', {name:'ok'});\n"
           "            buttons.add('button', undefined, 'Cancel', {name:'cancel'});\n"
           "            w.onResizing = w.onResize = function(){this.layout.resize();};\n"
           "            return w.show() == 1 ? '1'+e.text : '0';\n"
           "        })()";
}

// A text parameter (host index 1) after a slider, with its panel of 300 x 140 pixels in an effect
// window; events go with a parameter array whose changes the host takes afterwards.
class TextParameterEventTest : public CustomDataHostTest {
protected:
    // Index used for every host call about the text parameter: effect areas, ScanValue and
    // PrintValue.
    static constexpr PF_ParamIndex kText = 2;
    // PF_Rect is left, top, right, bottom, so this is 300 x 140; the drawn strings below start 4
    // pixels in (x 14) and are 292 wide, which is 300 minus 4 on each side.
    static constexpr PF_Rect kPanel{10, 20, 310, 160};

    void SetUp() override
    {
        // Every change reported for index 1 bumps mChanged, which each edit case compares with the
        // count it expects.
        ParamsScript::Get().mSetUpManager = [this](ParametersManagerBase& manager) {
            manager.RegisterParameterChangedHandler(1, [this](const ParameterCurrentValueGetter&,
                                                              const ParameterValueSetter&, int32_t) { ++mChanged; });
        };
        // The text defaults to "start", which the script-error test expects to find unchanged
        // afterwards.
        SetUpPlugin({Slider("IntSlider", 3),
                     Param("Custom", 5, {{"valueType", "Text"}, {"default", "start"}})});
        // A 320 x 170 window, so the panel ending at 310, 160 lies inside it.
        mContext = mUI.OpenContext(PF_Window_EFFECT, 320, 170);
        mUI.SetEffectArea(mContext, {kText, PF_EA_CONTROL, kPanel, {10, 2, 310, 18}});
    }

    void TearDown() override
    {
        // The context stays null if SetUp stopped before opening it, and then there is nothing to
        // close.
        if (mContext) {
            EXPECT_EQ(mUI.CloseContext(mContext), PF_Err_NONE);
        }
        // Anything the fake interface flagged during the test fails it here.
        EXPECT_THAT(mUI.Audit(), IsEmpty());
        CustomDataHostTest::TearDown();
    }

    // Sends an event of type to the panel; the values it changed become the parameters' values.
    // Keeps the event's out_flags and message before the host's requests about the values.
    PF_Err SendEvent(A_long type, A_long area = PF_EA_CONTROL)
    {
        // Set again on each call so that the area argument (control or title) applies to this
        // event.
        mUI.SetEffectArea(mContext, {kText, area, kPanel, {10, 2, 310, 18}});
        // The array holds the values at the host's current time, the same ones a real host would
        // pass with the event.
        host::ParamStore::ParamArray params =
            mHost.Params().MakeArray(mHost.InData().current_time, mHost.InData().time_scale);
        mUI.SetParams(params.List());
        PF_EventExtra extra = mUI.MakeEvent(mContext, type);
        const PF_Err result = mUI.Send(extra);
        mEventOutFlags = mHost.LastOutData().out_flags;
        mEventMessage = mHost.LastMessage();
        // Detaches the array before it goes out of scope, so the interface keeps no pointer to it.
        mUI.SetParams(nullptr);
        // On an error the array's changes are dropped, so a failed event leaves the stored value
        // as it was.
        if (result == PF_Err_NONE) {
            mHost.Params().TakeChanges(params);
        }
        return result;
    }

    // Keeps only the DrawString calls from the drawbot log, in the order they were drawn.
    std::vector<std::string> DrawnTexts()
    {
        std::vector<std::string> texts;
        for (const std::string& call : mUI.GetDrawbot().Log()) {
            if (call.starts_with("DrawString(")) {
                texts.push_back(call);
            }
        }
        return texts;
    }

    // Built from mHost, which the base fixture constructs before this member.
    host::UserInterface mUI{mHost};
    PF_ContextH mContext = nullptr;
    int mChanged = 0;
    A_long mEventOutFlags = 0;
    std::string mEventMessage;
};

TEST_F(TextParameterEventTest, ThePanelShowsTheHeaderAndTheLinesThatFit)
{
    // Ten lines, more than the panel can show.
    ASSERT_EQ(mArbitrary.ScanValue(kText, R"("line 0\nline 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\n)"
                                          R"(line 8\nline 9")"),
              PF_Err_NONE);
    // Clears what earlier drawing logged, so only this event's strings are compared.
    mUI.GetDrawbot().ClearLog();
    ASSERT_EQ(SendEvent(PF_Event_DRAW), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    std::vector<std::string> expected = {R"(DrawString("Click to edit JavaScript", (14, 35), 0, 2, 292))"};
    for (int line = 0; line < 8; ++line) {
        expected.push_back(fmt::format(R"(DrawString("line {}", (14, {}), 0, 2, 292))", line, 50 + 15 * line));
    }
    EXPECT_EQ(DrawnTexts(), expected);
    // The render is written out as a PNG for inspection; the folder is created when missing.
    const std::filesystem::path folder(KO_UI_RENDERS_DIR);
    std::filesystem::create_directories(folder);
    mUI.GetCanvas(mContext).SavePNG(folder / "TextParameterPanel.png");
}

TEST_F(TextParameterEventTest, AnErrorTextIsShownInPlaceOfTheValue)
{
    // An error at position 1 replaces the value, so only the header and the error line are drawn,
    // the error taking the first text line's place at y 50.
    ParamsScript::Get().mErrorText = [](int32_t position) { return position == 1 ? "no such function" : ""; };
    mUI.GetDrawbot().ClearLog();
    ASSERT_EQ(SendEvent(PF_Event_DRAW), PF_Err_NONE) << mHost.LastMessage();
    const std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[1], HasSubstr(R"("Error: no such function", (14, 50))"));
}

TEST_F(TextParameterEventTest, TheEditorScriptEscapesEverythingBeyondASCII)
{
    // The stored text holds an escaped quote, a backslash, a newline, a two-byte UTF-8 sequence
    // and a four-byte one.
    ASSERT_EQ(mArbitrary.ScanValue(kText, "\"say \\\"hi\\\" \\\\ next\\nline \xC3\xA9 \xF0\x9F\x98\x80\""),
              PF_Err_NONE);
    // The answer '0' closes the editor without a change, so only the script sent is checked.
    mAegp.Scripts().SetAnswer(ScriptEngine::Text("0"));
    ASSERT_EQ(SendEvent(PF_Event_DO_CLICK), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_THAT(mAegp.Scripts().Scripts(),
                ElementsAre(EditorScript(R"("say \"hi\" \\ next\nline \u00e9 \ud83d\ude00")")));
}

// How the user closes the editor, and what the parameter holds afterwards.
struct EditCase {
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    // What the fake script engine returns for the editor script.
    ScriptEngine::Answer answer;
    // The JSON text PrintValue must give after the click.
    std::string stored;
    // The number of change reports expected: 1 when a new text is stored, 0 otherwise.
    int changed;
};

TEST_F(TextParameterEventTest, OnlyAnAppliedChangeSetsTheText)
{
    const std::string start = "\"\xF0\x9F\x98\x80 start\"";
    // Only answers that apply a text different from the start are stored and reported; an
    // unchanged apply, a cancel with typed text, the plain answer '0' and no result at all keep
    // the start text.
    const std::vector<EditCase> cases = {
        {"Apply with a change", ScriptEngine::Text("1edited \xC3\xA9"), "\"edited \xC3\xA9\"", 1},
        {"typed in the window", ScriptEngine::Run(1, std::nullopt, "typed\nline"), R"("typed\nline")", 1},
        {"Apply unchanged, run for real", ScriptEngine::Run(1), start, 0},
        {"Cancel", ScriptEngine::Run(2, std::nullopt, "lost"), start, 0},
        {"the answer 0", ScriptEngine::Text("0"), start, 0},
        {"no answer", ScriptEngine::NoResult(), start, 0},
    };
    for (const EditCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case starts from the same value, so no case depends on the one before.
        ASSERT_EQ(mArbitrary.ScanValue(kText, start), PF_Err_NONE);
        mChanged = 0;
        mAegp.Scripts().SetAnswer(entry.answer);
        ASSERT_EQ(SendEvent(PF_Event_DO_CLICK), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
        EXPECT_EQ(mArbitrary.PrintValue(kText), entry.stored);
        EXPECT_EQ(mChanged, entry.changed);
        // Both refresh flags are expected exactly when a change was stored, and neither otherwise.
        const A_long refresh = PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;
        EXPECT_EQ(mEventOutFlags & refresh, entry.changed ? refresh : 0);
    }
}

// A failing script must surface as the event's error rather than act like Cancel.
TEST_F(TextParameterEventTest, AScriptErrorIsReportedNotTakenAsCancel)
{
    mAegp.Scripts().SetAnswer(ScriptEngine::Error(A_Err_GENERIC, "SyntaxError: unterminated string"));
    // SendEvent skips taking changes on this error, which is why the value stays "start" below.
    EXPECT_EQ(SendEvent(PF_Event_DO_CLICK), A_Err_GENERIC);
    EXPECT_THAT(mEventMessage, HasSubstr(": SyntaxError"));
    EXPECT_EQ(mArbitrary.PrintValue(kText), R"("start")");
    EXPECT_EQ(mChanged, 0);
}

TEST_F(TextParameterEventTest, AClickOnTheTitleDoesNothingAndStaysWithThePanel)
{
    // The title area gets no editor script, and the event is left unhandled.
    ASSERT_EQ(SendEvent(PF_Event_DO_CLICK, PF_EA_PARAM_TITLE), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_THAT(mAegp.Scripts().Scripts(), IsEmpty());
    EXPECT_EQ(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT, 0);
    // Sent with the default control area; a cursor event over the panel is not handled either.
    EXPECT_EQ(SendEvent(PF_Event_ADJUST_CURSOR), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT, 0);
}

} // namespace
} // namespace ko::test
