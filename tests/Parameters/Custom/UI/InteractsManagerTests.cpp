/*
 * Checks how InteractsManager and the overlay and composition builders route drawing and pointer
 * events to the interacts they hold. ScriptedInteract can stand in for any interact: it answers
 * each event with a preset InteractResult and appends one line per call to a log owned by the
 * fixture. Each test can therefore assert the exact order in which the manager asked its
 * interacts. OverlayTest loads parameter documents into a TestManager and checks the panel layout
 * that OverlayComponentsManager builds from them. The free tests cover FillCompositionInteracts
 * and the custom interacts made per parameter type.
 */
#include "Parameters/ParameterFakes.h"

#include "Support/RecordingGraphics.h"

#include <PluginBase/Parameters/Custom/CustomInteracts.h>
#include <PluginBase/Parameters/Custom/ImageInteract.h>
#include <PluginBase/Parameters/Custom/InteractsManager.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using nlohmann::json;

// An interact that answers as scripted and writes every call into a shared log as
// "<name> <operation> <area kind> <top> <height>".
class ScriptedInteract : public InteractBase {
public:
    // Holds the log by reference, so the log must outlive the interact; in the fixture mLog is
    // declared before mManager, so it is destroyed after the manager and the interacts it owns.
    ScriptedInteract(std::string name, std::vector<std::string>& log)
        : mName(std::move(name))
        , mLog(log)
    {
    }

    void ResetState() override { mLog.push_back(mName + " ResetState"); }
    // Area kind 2 is the composition, used by the overlay tests; the first fixture's events keep
    // area kind 0, so only mEnabled matters there.
    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter&) const override
    {
        return areaKind == 2 ? mEnabledOnComposition : mEnabled;
    }
    void Draw(InteractResult& result, const ParameterCurrentValueGetter&, const InteractDrawInfo& info,
              ui::Graphics&) override
    {
        Record("Draw", info);
        // Clears the result before setting mHandled, so whatever the caller left in it is gone
        // when this returns.
        result.Clear();
        result.mHandled = mDrawHandled;
    }
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                 const InteractEventInfo& info, int32_t clickCount) override
    {
        // A double click is logged as Click2, which lets a test check that the click count reaches
        // the interact.
        Record(fmt::format("Click{}", clickCount), info);
        result = mClick;
    }
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                     const InteractEventInfo& info) override
    {
        Record("Move", info);
        result = mMove;
    }
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                     const InteractEventInfo& info) override
    {
        Record("Exit", info);
        // Exits answer with the same scripted result as moves, so one script drives both in the
        // move test.
        result = mMove;
    }
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                const InteractEventInfo& info) override
    {
        Record("Drag", info);
        result = mDrag;
    }
    std::vector<int32_t> GetParameterIndices() const override { return mIndices; }

    bool mEnabled = true;
    bool mEnabledOnComposition = true;
    bool mDrawHandled = false;
    InteractResult mClick;
    InteractResult mMove;
    InteractResult mDrag;
    // Returned as is by GetParameterIndices, so a test can check how the manager joins indices.
    std::vector<int32_t> mIndices;

private:
    void Record(const std::string& operation, const InteractDrawInfo& info)
    {
        // With a default info every float is 0, and {:g} prints it as 0, giving lines such as "a
        // Draw 0 0 0".
        mLog.push_back(fmt::format("{} {} {} {:g} {:g}", mName, operation, info.mAreaKind, info.mTop, info.mHeight));
    }

    std::string mName;
    std::vector<std::string>& mLog;
};

InteractResult Handled()
{
    InteractResult result;
    result.mHandled = true;
    return result;
}

// Passing handled as false reports a change while still letting the manager go on to earlier
// interacts.
InteractResult Changed(int32_t index, bool handled)
{
    InteractResult result;
    result.mParameterChanged = true;
    result.mParameterIndex = index;
    result.mHandled = handled;
    return result;
}

// A handled result that also asks the manager to send later drags to this interact.
InteractResult Capturing()
{
    InteractResult result = Handled();
    result.mCapture = true;
    return result;
}

class InteractsManagerTest : public ::testing::Test {
protected:
    // The reference stays valid after ownership moves to the manager because the object itself is
    // not moved; the static_cast holds because the pointer was just made as a ScriptedInteract.
    ScriptedInteract& Add(const std::string& name)
    {
        auto interact = MakeOwningAs<InteractBase, ScriptedInteract>(name, mLog);
        auto& scripted = static_cast<ScriptedInteract&>(*interact);
        mManager.AddInteract(std::move(interact));
        return scripted;
    }

    // A fresh result per call keeps flags from one event out of the next check.
    InteractResult Click(int32_t clicks = 1)
    {
        InteractResult result;
        mManager.OnClick(result, mGetter, mSetter, mEvent, clicks);
        return result;
    }

    InteractResult Drag()
    {
        InteractResult result;
        mManager.OnDrag(result, mGetter, mSetter, mEvent);
        return result;
    }

    std::vector<std::string> mLog;
    // An empty document: these tests use only scripted interacts, not parameters.
    TestManager mParameters{Document({})};
    RecordingGetter mGetter{mParameters};
    RecordingSetter mSetter{mParameters};
    RecordingGraphics mGraphics;
    InteractEventInfo mEvent;
    InteractsManager mManager;
};

TEST_F(InteractsManagerTest, DrawsFirstToLastAndReportsAnyHandled)
{
    Add("a");
    Add("b").mEnabled = false;
    ScriptedInteract& c = Add("c");
    InteractResult result;
    result.mRedraw = true;
    mManager.Draw(result, mGetter, mEvent, mGraphics);
    // b is disabled and never drawn; a and c draw in insertion order.
    EXPECT_THAT(mLog, ElementsAre("a Draw 0 0 0", "c Draw 0 0 0"));
    EXPECT_FALSE(result.mHandled);
    // The mRedraw set before the call does not survive it.
    EXPECT_FALSE(result.mRedraw);

    c.mDrawHandled = true;
    mManager.Draw(result, mGetter, mEvent, mGraphics);
    EXPECT_TRUE(result.mHandled);
}

TEST_F(InteractsManagerTest, ClicksGoLastToFirstUntilOneHandles)
{
    ScriptedInteract& a = Add("a");
    ScriptedInteract& b = Add("b");
    ScriptedInteract& c = Add("c");
    ScriptedInteract& d = Add("d");
    a.mClick = Handled();
    b.mClick = Changed(2, true);
    c.mEnabled = false;
    d.mClick = Changed(5, false);
    d.mClick.mRedraw = true;

    // Asked from the last added: d reports a change to 5 without handling, so the walk goes on. c
    // is disabled and skipped without a log line. b handles with a change to 2 and stops the walk.
    // The merged result keeps d's mRedraw but takes b's index.
    const InteractResult result = Click(2);
    // a never sees the click; b's change overwrites d's.
    EXPECT_THAT(mLog, ElementsAre("d Click2 0 0 0", "b Click2 0 0 0"));
    EXPECT_TRUE(result.mHandled);
    EXPECT_TRUE(result.mRedraw);
    EXPECT_TRUE(result.mParameterChanged);
    EXPECT_EQ(result.mParameterIndex, 2);
    EXPECT_FALSE(result.mCapture);
    // No click captured, so no interact is marked.
    EXPECT_EQ(mManager.GetCapturedIndex(), -1);
}

TEST_F(InteractsManagerTest, DragsGoToTheInteractThatCaptured)
{
    ScriptedInteract& a = Add("a");
    ScriptedInteract& b = Add("b");
    a.mDrag = Handled();
    b.mDrag = Handled();

    // No capturing click yet: nobody is asked.
    EXPECT_FALSE(Drag().mHandled);
    EXPECT_THAT(mLog, IsEmpty());

    a.mClick = Capturing();
    // b is asked first and does not handle; a handles with capture, so its position 0 becomes the
    // captured index.
    const InteractResult click = Click();
    EXPECT_TRUE(click.mCapture);
    EXPECT_EQ(mManager.GetCapturedIndex(), 0);
    // A later click that captures nothing keeps the capture.
    a.mClick = Handled();
    Click();
    mLog.clear();
    EXPECT_TRUE(Drag().mHandled);
    EXPECT_THAT(mLog, ElementsAre("a Drag 0 0 0"));

    // A disabled capturer gets no drags.
    a.mEnabled = false;
    mLog.clear();
    EXPECT_FALSE(Drag().mHandled);
    EXPECT_THAT(mLog, IsEmpty());

    a.mEnabled = true;
    // Only the captured interact a logs ResetState; b, never captured, is not told to reset. The
    // capture is dropped, so the next drag reaches nobody.
    mManager.ResetState();
    EXPECT_EQ(mManager.GetCapturedIndex(), -1);
    EXPECT_THAT(mLog, ElementsAre("a ResetState"));
    EXPECT_FALSE(Drag().mHandled);
}

TEST_F(InteractsManagerTest, MovesAndExitsStopAtTheFirstHandler)
{
    ScriptedInteract& a = Add("a");
    ScriptedInteract& b = Add("b");
    ScriptedInteract& c = Add("c");
    a.mMove = Handled();
    b.mMove = Handled();
    c.mMove.mRedraw = true;
    InteractResult result;
    // c answers first, unhandled but asking for a redraw; b handles and stops the walk, so a is
    // never asked.
    mManager.OnMouseMove(result, mGetter, mSetter, mEvent);
    // The same result object is reused, and the exit walk follows the same order, ending at b.
    mManager.OnMouseExit(result, mGetter, mSetter, mEvent);
    EXPECT_THAT(mLog, ElementsAre("c Move 0 0 0", "b Move 0 0 0", "c Exit 0 0 0", "b Exit 0 0 0"));
    EXPECT_TRUE(result.mHandled);
    EXPECT_TRUE(result.mRedraw);
}

TEST_F(InteractsManagerTest, LeavesOutEmptyInteractsAndJoinsParameterIndices)
{
    Add("a").mIndices = {1, 2};
    // A null interact with a no-op deleter is dropped on add, so the count is 2 and the indices
    // join in insertion order as 1, 2, 7.
    mManager.AddInteract(OwningPtr<InteractBase>(nullptr, [](void*) {}));
    Add("b").mIndices = {7};
    EXPECT_EQ(mManager.GetInteractCount(), 2u);
    EXPECT_THAT(mManager.GetParameterIndices(), ElementsAre(1, 2, 7));
    EXPECT_TRUE(mManager.IsEnabled(0, mGetter));
    // The click walks only the two real interacts.
    Click();
}

// Parameters of the overlay tests: image panels of different heights, one switched by a Checkbox,
// one skipped, a text parameter without a control object, and a vector path.
std::string OverlayDocument(int32_t firstHeight)
{
    // Only three panels become components: the first image, the image switched by parameter 0, and
    // the last image. The image flagged Skip and the text custom parameter yield none.
    return Document(
        {Param("Checkbox", 1),
         Param("ImagePreview", 2,
               {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}, {"height", Value(firstHeight)}}),
         Param("ImagePreview", 3,
               {{"showControlIndex", 0}, {"masterControlIndexes", json::array()}, {"height", Value(30)}}),
         Param("ImagePreview", 4,
               {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}, {"height", Value(20)},
                {"flags", {"Skip"}}}),
         Param("Custom", 5, {{"valueType", "Text"}, {"default", ""}}),
         Param("ImagePreview", 6,
               {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}, {"height", Value(25)}})});
}

class OverlayTest : public ::testing::Test {
protected:
    // Entry 1 of the getter reports the Checkbox as on, so the switched panel starts expanded.
    void Load(int32_t firstHeight = 64)
    {
        mParameters.mDescription = OverlayDocument(firstHeight);
        mParameters.InitFor(HostApplication::AfterEffects);
        mGetter.mBools[1] = true;
    }

    TestManager mParameters;
    RecordingGetter mGetter{mParameters};
    RecordingSetter mSetter{mParameters};
    RecordingGraphics mGraphics;
};

TEST_F(OverlayTest, StacksEnabledComponentsDownwardInAPanelAtLeast300Wide)
{
    Load();
    OverlayComponentsManager overlay(mParameters);
    // The three image panels, in document order.
    EXPECT_EQ(overlay.GetInteractCount(), 3u);
    // 300 is the narrowest panel width, and none of these images asks for more.
    EXPECT_EQ(overlay.GetPanelWidth(), 300);

    InteractDrawInfo composition;
    composition.mAreaKind = 2;
    composition.mScaleX = 0.5f;
    InteractResult result;
    overlay.Draw(result, mGetter, composition, mGraphics);
    EXPECT_TRUE(result.mHandled);
    // The image controls draw only in the panel: their panel backgrounds, stacked.
    EXPECT_THAT(mGraphics.mCalls,
                ElementsAre("FillRect (0, 0, 300, 64) brush (0, 0, 0, 1)", "FillRect (0, 64, 300, 30) brush (0, 0, 0, 1)",
                            "FillRect (0, 94, 300, 25) brush (0, 0, 0, 1)"));

    // Switched off, the second component takes no space.
    mGetter.mBools[1] = false;
    // Tops are running sums of the heights above: 0, 64, then 64 + 0 = 64 once the second panel
    // collapses. Each entry keeps the caller's scale but gets area kind 0, the panel.
    const std::vector<InteractDrawInfo> panel = overlay.MakeDrawInfos(mGetter, composition);
    ASSERT_EQ(panel.size(), 3u);
    EXPECT_EQ(panel[1].mHeight, 0.0f);
    EXPECT_EQ(panel[2].mTop, 64.0f);
    EXPECT_EQ(panel[2].mScaleX, 0.5f);
    EXPECT_EQ(panel[2].mAreaKind, 0);
    mGraphics.mCalls.clear();
    overlay.Draw(result, mGetter, composition, mGraphics);
    // Only two backgrounds are filled; the zero-height component adds none.
    EXPECT_EQ(mGraphics.mCalls.size(), 2u);
}

TEST_F(OverlayTest, ClicksReachTheComponentUnderThePointer)
{
    Load();
    OverlayComponentsManager overlay(mParameters);
    InteractEventInfo event;
    event.mAreaKind = 2;
    event.mMouseX = 150;
    event.mMouseY = 70;
    InteractResult result;
    // y 70 lies in 64..94, the second panel, so parameter index 2, the third parameter of the
    // document, answers.
    overlay.OnClick(result, mGetter, mSetter, event, 1);
    EXPECT_TRUE(result.mHandled);
    EXPECT_TRUE(result.mParameterChanged);
    EXPECT_EQ(result.mParameterIndex, 2);

    // Collapsed, it receives nothing: the point now lies in the last component.
    mGetter.mBools[1] = false;
    // Collapsed, the last panel spans 64..89, so y 70 now reaches index 5.
    overlay.OnClick(result, mGetter, mSetter, event, 1);
    EXPECT_EQ(result.mParameterIndex, 5);

    // Beside the panel, nothing handles the click; moving there neither.
    event.mMouseX = 301;
    // x 301 is past the 300-wide panel; the result no longer carries the previous click's change.
    overlay.OnClick(result, mGetter, mSetter, event, 1);
    EXPECT_FALSE(result.mHandled);
    EXPECT_FALSE(result.mParameterChanged);
    overlay.OnMouseMove(result, mGetter, mSetter, event);
    EXPECT_FALSE(result.mHandled);
}

TEST_F(OverlayTest, AWiderControlWidensThePanel)
{
    ParametersManagerBase::CustomParameterType wide;
    // Describes a control 420 wide and 10 high whose interact is a ramp at the given position.
    wide.interactInfoFactory = [](const ParameterDescription&, const json&) {
        ParameterInteractInfo info;
        info.factory = [](int32_t position) { return MakeRampInteract(position, -1); };
        info.width = 420;
        info.height = 10;
        return info;
    };
    wide.settingsFactory = [](const ParameterDescription&, const json&) {
        auto settings = MakeOwning<ParameterCustomSettings>();
        settings->valueType = "Wide";
        return settings;
    };
    mParameters.RegisterCustomParameterType("Wide", std::move(wide));
    mParameters.mDescription = Document({Param("VersionInfo", 1), Param("Custom", 2, {{"valueType", "Wide"}, {"default", 0}})});
    mParameters.InitFor(HostApplication::AfterEffects);
    OverlayComponentsManager overlay(mParameters);
    // 420 exceeds 300, so the panel grows to the widest control.
    EXPECT_EQ(overlay.GetPanelWidth(), 420);
    // Works from a default draw info, since only the layout is checked here.
    const std::vector<InteractDrawInfo> panel = overlay.MakeDrawInfos(mGetter, InteractDrawInfo{});
    ASSERT_EQ(panel.size(), 2u);
    // The logo's panel is the logo's height.
    EXPECT_EQ(panel[0].mHeight, 42.0f);
    // The Wide control starts just below the logo and spans the full panel width.
    EXPECT_EQ(panel[1].mTop, 42.0f);
    EXPECT_EQ(panel[1].mWidth, 420.0f);
}

TEST(CompositionInteractsTest, ExtraInteractsComeFirstThenComposionControls)
{
    TestManager parameters(Document({Param("Custom", 1, {{"valueType", "VectorPath2D"}, {"default", json::object()}}),
                                     Param("Custom", 2, {{"valueType", "Ramp"}, {"showControlIndex", -1},
                                                         {"default", json::object()}}),
                                     Param("Custom", 3, {{"valueType", "VectorPath2D"}, {"default", json::object()},
                                                         {"flags", {"Skip"}}})}));
    // Both managers below list 9, and each must own its own ramp; the final count of 2 shows that
    // each fill calls the factory once and InitFor calls it not at all.
    int made = 0;
    parameters.AddOverlayInteractFactory([&] {
        ++made;
        return MakeRampInteract(9, -1);
    });
    // A factory returning null adds nothing, because the manager drops null interacts.
    parameters.AddOverlayInteractFactory([] { return OwningPtr<InteractBase>(nullptr, [](void*) {}); });
    parameters.InitFor(HostApplication::AfterEffects);

    InteractsManager withParameters;
    FillCompositionInteracts(withParameters, parameters, true);
    // Extras come first with 9, then the composition controls: only the vector path at index 0.
    // The ramp and the skipped vector path add nothing.
    EXPECT_THAT(withParameters.GetParameterIndices(), ElementsAre(9, 0));
    InteractsManager extrasOnly;
    // False leaves out the parameter controls and keeps only the extras.
    FillCompositionInteracts(extrasOnly, parameters, false);
    EXPECT_THAT(extrasOnly.GetParameterIndices(), ElementsAre(9));
    EXPECT_EQ(made, 2);
}

TEST(CompositionInteractsTest, OverlayAndItsCompositionControlBothTakePart)
{
    TestManager parameters(
        Document({Param("Custom", 1, {{"valueType", "VectorPath2D"}, {"default", json::object()}})}));
    // The overlay becomes an extra interact built from the same parameters.
    parameters.AddOverlayInteractFactory(MakeOverlayComponentsFactory(parameters));
    parameters.InitFor(HostApplication::AfterEffects);
    InteractsManager manager;
    FillCompositionInteracts(manager, parameters, true);
    // The vector path inside the overlay, and on its own.
    EXPECT_THAT(manager.GetParameterIndices(), ElementsAre(0, 0));
}

// Each control names the parameters it depends on, and its Checkbox switches it in the effect panel
// only when the Checkbox has a host slot.
TEST(CustomInteractsTest, KnowTheirIndicesAndSwitches)
{
    // The Checkbox at index 0 has a host slot; the one at index 1 is flagged Skip and has none.
    TestManager parameters(Document({Param("Checkbox", 1), Param("Checkbox", 2, {{"flags", {"Skip"}}})}));
    parameters.InitFor(HostApplication::AfterEffects);
    RecordingGetter getter(parameters);
    // Reports the Checkbox at index 0 as off.
    getter.mBools[1] = false;

    struct Case {
        OwningPtr<InteractBase> mInteract;
        std::vector<int32_t> mIndices;
        bool mEnabledInPanel;
    };
    std::vector<Case> cases;
    // A ramp switched by 0 is off in both panel kinds; switched by the slotless Checkbox 1, or by
    // -1, it stays on.
    cases.push_back({MakeRampInteract(4, 0), {4}, false});
    cases.push_back({MakeRampInteract(4, 1), {4}, true});
    cases.push_back({MakeRampInteract(4, -1), {4}, true});
    // Both gradients list their later arguments rather than the first, include 0 among them, and
    // are off in the panel here.
    cases.push_back({MakeGradientInteract(4, 5, 0, true), {5, 0}, false});
    cases.push_back({MakeGradientColorSpaceInteract(4, 5, 0, 6, 7, false), {5, 0, 6, 7}, false});
    cases.push_back({MakeVectorPath2DInteract(4), {4}, true});
    for (Case& c : cases) {
        InteractBase& interact = *c.mInteract;
        EXPECT_EQ(interact.GetParameterIndices(), c.mIndices);
        EXPECT_EQ(interact.IsEnabled(0, getter), c.mEnabledInPanel);
        EXPECT_EQ(interact.IsEnabled(1, getter), c.mEnabledInPanel);
        // Area kind 2, the composition, enables every interact whatever its switch reads.
        EXPECT_TRUE(interact.IsEnabled(2, getter));
    }
}

} // namespace
} // namespace ko::test
