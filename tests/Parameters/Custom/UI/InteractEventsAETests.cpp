/*
 * Drives the After Effects event entry point through a simulated host UI and checks what reaches
 * the controls. The fixture registers a custom Probe type whose controls log each call and the
 * records they were given into a shared ProbeScript, and answer clicks with a scripted result. It
 * also routes the host's HandleEvent operation into HandleInteractEventAE. Tests open contexts,
 * aim the effect-panel area at a parameter and send draws, presses, drags and other events, then
 * read the probe log, the handled flag, the per-context state and the host's handle and
 * drawing-object counts. Expected pictures are drawn with cairo by DrawLogoPanel, and a second
 * fixture loads the effect's real description to check its VersionInfo panel.
 */
#include "Parameters/Custom/UI/UIHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>
#include <PluginBase/Parameters/Custom/ContentProvider.h>
#include <PluginBase/Parameters/Custom/Graphics.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <fmt/format.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using nlohmann::json;

// What the probe controls of a test saw and answer.
struct ProbeScript {
    // Log of every call as "<position> <operation>", appended to by all probes of the test in the
    // order the calls arrive.
    std::vector<std::string> mCalls;
    // The last draw record any probe was given, so tests can check how host areas and views were
    // translated.
    InteractDrawInfo mDrawInfo;
    // The last event record given to a click or pointer handler; it holds the mouse position and
    // modifiers.
    InteractEventInfo mEventInfo;
    // Copied whole into the result of every click, so each test decides whether a click is
    // handled, captures the pointer or reports a changed parameter and its index.
    InteractResult mClick;
    // Every probe made, in order.
    std::vector<const InteractBase*> mMade;
};

// A control that records each call as "<position> <operation>" with the records it was given.
class ProbeInteract : public InteractBase {
public:
    // Adds itself to mMade, so tests can count how many controls the host side made for each
    // context.
    ProbeInteract(int32_t position, ProbeScript& script)
        : mPosition(position)
        , mScript(script)
    {
        mScript.mMade.push_back(this);
    }

    void ResetState() override { }
    bool IsEnabled(int32_t, const ParameterCurrentValueGetter&) const override { return true; }
    // Clears the result before setting mHandled so that no flag or index from an earlier event is
    // left in it.
    void Draw(InteractResult& result, const ParameterCurrentValueGetter&, const InteractDrawInfo& info,
              ui::Graphics&) override
    {
        Record("Draw");
        mScript.mDrawInfo = info;
        result.Clear();
        result.mHandled = true;
    }
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                 const InteractEventInfo& info, int32_t clickCount) override
    {
        Record(fmt::format("Click{}", clickCount));
        mScript.mEventInfo = info;
        result = mScript.mClick;
    }
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                     const InteractEventInfo& info) override
    {
        Pointer("Move", result, info);
    }
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                     const InteractEventInfo& info) override
    {
        Pointer("Exit", result, info);
    }
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter&, const ParameterValueSetter&,
                const InteractEventInfo& info) override
    {
        Pointer("Drag", result, info);
    }
    std::vector<int32_t> GetParameterIndices() const override { return {mPosition}; }

private:
    void Record(const std::string& operation) { mScript.mCalls.push_back(fmt::format("{} {}", mPosition, operation)); }
    // Shared by move, exit and drag: logs the operation, keeps the record, and answers with a
    // cleared result marked handled.
    void Pointer(const std::string& operation, InteractResult& result, const InteractEventInfo& info)
    {
        Record(operation);
        mScript.mEventInfo = info;
        result.Clear();
        result.mHandled = true;
    }

    int32_t mPosition;
    // Reference into the fixture's script, so the script must outlive every probe made from it.
    ProbeScript& mScript;
};

// Handles an event with recording getters and setters over parameters.
void HandleEvent(ParametersManagerBase& parameters, PF_EventExtra& extra)
{
    // The entry point gets factories rather than objects, so getters and setters are made only
    // when it asks for them, and each one works over parameters.
    HandleInteractEventAE(
        parameters, [&] { return MakeOwningAs<ParameterCurrentValueGetter, RecordingGetter>(parameters); },
        [&] { return MakeOwningAs<ParameterValueSetter, RecordingSetter>(parameters); }, extra);
}

// The picture of an image control: its area filled with the background, the logo at its corner.
void DrawLogoPanel(host::Canvas& canvas, const PF_Rect& area, const PF_App_Color& background, const ui::Image& logo)
{
    cairo_t* cairo = canvas.Cairo();
    // Host colour channels run from 0 to 65535, so this scale maps 65535 to 1.0 and, for example,
    // 9000 to about 0.137.
    constexpr float kScale = 1.0f / 65535.0f;
    cairo_rectangle(cairo, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_set_source_rgba(cairo, background.red * kScale, background.green * kScale, background.blue * kScale, 1.0f);
    cairo_fill(cairo);
    std::vector<uint8_t> argb;
    // Each logo pixel is four bytes. Its last byte is moved to the front to build the argb buffer,
    // and the surface is given a row stride of four bytes times the width.
    for (int i = 0; i < logo.mWidth * logo.mHeight; ++i) {
        const uint8_t* p = logo.mPixels + 4 * i;
        argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
    }
    cairo_surface_t* surface = host::MakeImageSurface(logo.mWidth, logo.mHeight, 4 * logo.mWidth, 4, argb.data());
    cairo_set_source_surface(cairo, surface, area.left, area.top);
    cairo_paint(cairo);
    // Releases this function's reference to the surface once the logo has been painted.
    cairo_surface_destroy(surface);
}

// Parameters: the input layer, the logo, a probe that also works on the composition, a skipped
// probe and an image preview without a picture.
class InteractEventsTest : public UIHostFixture {
protected:
    // Probe is registered before InitFor so that the Probe parameters at positions 2 and 3 in the
    // document can use it. Its controls are 120x40 and also draw on the composition.
    explicit InteractEventsTest(host::HostOptions options = {})
        : UIHostFixture(options)
    {
        ParametersManagerBase::CustomParameterType probe;
        probe.interactInfoFactory = [this](const ParameterDescription&, const json&) {
            ParameterInteractInfo info;
            info.factory = [this](int32_t position) {
                return MakeOwningAs<InteractBase, ProbeInteract>(position, mProbes);
            };
            info.width = 120;
            info.height = 40;
            info.drawsOnComposition = true;
            return info;
        };
        probe.settingsFactory = [](const ParameterDescription&, const json&) {
            auto settings = MakeOwning<ParameterCustomSettings>();
            settings->valueType = "Probe";
            return settings;
        };
        mParameters.RegisterCustomParameterType("Probe", std::move(probe));
        // Records each position this handler is called with. Tests expect it to run for the logo
        // at position 1 and not for a change reported with index -1.
        mParameters.RegisterParameterChangedHandler(
            1, [this](const ParameterCurrentValueGetter&, const ParameterValueSetter&, int32_t position) {
                mChanged.push_back(position);
            });
        mParameters.InitFor(HostApplication::AfterEffects);
        // Routes the host's HandleEvent operation into the entry point, using the event record the
        // script currently holds.
        Script().mOperations["HandleEvent"] = [this] { HandleEvent(mParameters, *Script().mEventExtra); };
    }

    void TearDown() override
    {
        // Closes only the contexts made through Open. A test that calls mUI.OpenContext directly
        // must close that context itself or add it to mOpen.
        for (const PF_ContextH context : mOpen) {
            mUI.CloseContext(context);
        }
        UIHostFixture::TearDown();
    }

    PF_ContextH Open(A_long windowType, int width = 128, int height = 64)
    {
        const PF_ContextH context = mUI.OpenContext(windowType, width, height);
        mOpen.push_back(context);
        return context;
    }

    // Maps a parameter position to the index the host knows it by.
    int32_t HostIndex(int32_t position) const
    {
        return mParameters.GetDescriptions()[static_cast<std::size_t>(position)].hostIndex;
    }

    // Points the effect-panel events of context at the parameter at position.
    void Aim(PF_ContextH context, int32_t position, A_long area = PF_EA_CONTROL)
    {
        // Rects are left, top, right, bottom. The control here is 180x42 at (10, 20), and the
        // title is 90x16 at (0, 2).
        mUI.SetEffectArea(context, {HostIndex(position), area, {10, 20, 190, 62}, {0, 2, 90, 18}});
    }

    static bool Handled(const PF_EventExtra& extra) { return (extra.evt_out_flags & PF_EO_HANDLED_EVENT) != 0; }

    // The first plugin_state slot holds the per-context state kept by the entry point.
    static void* State(PF_ContextH context) { return (*context)->plugin_state[0]; }

    // Positions 0 to 4 are the input layer, the logo, a probe, a probe with the Skip flag, and an
    // image preview with no master controls.
    TestManager mParameters{Document(
        {Param("SourceClip", 1), Param("VersionInfo", 2), Param("Custom", 3, {{"valueType", "Probe"}, {"default", 0}}),
         Param("Custom", 4, {{"valueType", "Probe"}, {"default", 0}, {"flags", {"Skip"}}}),
         Param("ImagePreview", 5,
               {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}, {"height", Value(20)}})})};
    RecordingGetter mGetter{mParameters};
    ProbeScript mProbes;
    std::vector<int32_t> mChanged;
    std::vector<PF_ContextH> mOpen;
};

// NEW_CONTEXT creates the state as one host handle, a second NEW_CONTEXT swaps it without raising
// the count, and closing frees it and empties the slot.
TEST_F(InteractEventsTest, ContextStateLivesFromNewToCloseContext)
{
    const std::size_t handlesBefore = mHost.Handles().LiveCount();
    const PF_ContextH context = mUI.OpenContext(PF_Window_EFFECT);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    void* state = State(context);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(mHost.Handles().LiveCount(), handlesBefore + 1);

    // A repeated NEW_CONTEXT replaces the state without leaking the old one.
    PF_EventExtra again = mUI.MakeEvent(context, PF_Event_NEW_CONTEXT);
    EXPECT_EQ(mUI.Send(again), PF_Err_NONE);
    EXPECT_NE(State(context), nullptr);
    EXPECT_EQ(mHost.Handles().LiveCount(), handlesBefore + 1);

    EXPECT_EQ(mUI.CloseContext(context), PF_Err_NONE);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    EXPECT_EQ(State(context), nullptr);
    EXPECT_EQ(mHost.Handles().LiveCount(), handlesBefore);
}

TEST_F(InteractEventsTest, EventsWithoutContextOrStateAreSafe)
{
    // An event with no context is answered without error and is not marked handled.
    PF_EventExtra orphan{};
    orphan.e_type = PF_Event_DRAW;
    EXPECT_EQ(mUI.Send(orphan), PF_Err_NONE);
    EXPECT_FALSE(Handled(orphan));

    // The host always announces a context first; one that did not still gets its state.
    const PF_ContextH silent = mUI.OpenContext(PF_Window_EFFECT, 64, 64, false);
    mOpen.push_back(silent);
    Aim(silent, 2);
    EXPECT_EQ(mUI.Draw(silent), PF_Err_NONE);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    EXPECT_NE(State(silent), nullptr);
}

// The title area becomes kind 1 with its rect turned into 90 wide and 16 high. The control area
// becomes kind 0 with a 180x42 rect, scale 1 and y pointing down.
TEST_F(InteractEventsTest, EffectPanelAreasGiveTheirKindAndRectangle)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    Aim(context, 2, PF_EA_PARAM_TITLE);
    ASSERT_EQ(mUI.Draw(context), PF_Err_NONE);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    EXPECT_EQ(mProbes.mDrawInfo.mAreaKind, 1);
    EXPECT_EQ(mProbes.mDrawInfo.mLeft, 0.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mTop, 2.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mWidth, 90.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mHeight, 16.0f);

    Aim(context, 2, PF_EA_CONTROL);
    ASSERT_EQ(mUI.Draw(context), PF_Err_NONE);
    EXPECT_EQ(mProbes.mDrawInfo.mAreaKind, 0);
    EXPECT_EQ(mProbes.mDrawInfo.mLeft, 10.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mTop, 20.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mWidth, 180.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mHeight, 42.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mScaleX, 1.0f);
    EXPECT_EQ(mProbes.mDrawInfo.mYUp, 0);

    // One control per parameter and context: a new context makes a new one.
    ASSERT_EQ(mProbes.mMade.size(), 1u);
    const PF_ContextH other = Open(PF_Window_EFFECT);
    Aim(other, 2);
    ASSERT_EQ(mUI.Draw(other), PF_Err_NONE);
    EXPECT_EQ(mProbes.mMade.size(), 2u);
    // Two draws in the first context and one in the second all reach position 2.
    EXPECT_THAT(mProbes.mCalls, ElementsAre("2 Draw", "2 Draw", "2 Draw"));
}

TEST_F(InteractEventsTest, PointerEventsCarryPositionAndModifiers)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    Aim(context, 2);
    // Shift with Ctrl gives 3, Caps Lock alone gives 0, and Alt with Caps Lock gives 4, so Caps
    // Lock is left out of the control's modifiers in these cases.
    const struct {
        A_long mHostKeys;
        int32_t mModifiers;
    } cases[] = {
        {PF_Mod_SHIFT_KEY | PF_Mod_CMD_CTRL_KEY, 3},
        {PF_Mod_CAPS_LOCK_KEY, 0},
        {PF_Mod_OPT_ALT_KEY | PF_Mod_CAPS_LOCK_KEY, 4},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(mUI.Press(context, {33, 44}, c.mHostKeys), PF_Err_NONE);
        EXPECT_EQ(mProbes.mEventInfo.mModifiers, c.mModifiers);
        ASSERT_EQ(mUI.MoveTo(context, {35, 46}, c.mHostKeys), PF_Err_NONE);
        EXPECT_EQ(mProbes.mEventInfo.mModifiers, c.mModifiers);
    }
    // The probe keeps the position of the last move.
    EXPECT_EQ(mProbes.mEventInfo.mMouseX, 35.0f);
    EXPECT_EQ(mProbes.mEventInfo.mMouseY, 46.0f);
    ASSERT_EQ(mUI.Exit(context), PF_Err_NONE);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    EXPECT_THAT(mProbes.mCalls, ElementsAre("2 Click1", "2 Move", "2 Click1", "2 Move", "2 Click1", "2 Move", "2 Exit"));
}

TEST_F(InteractEventsTest, CapturingClickGetsTheDragsOfItsPress)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    Aim(context, 2);
    mProbes.mClick.mHandled = true;
    mProbes.mClick.mCapture = true;
    // Each pass sends the continuing pointer events first as drag events and then as clicks during
    // the captured press. Either way the probe sees only drags after its first click.
    for (const bool asClicks : {false, true}) {
        mUI.mDragsAsClicks = asClicks;
        mProbes.mCalls.clear();
        ASSERT_EQ(mUI.Press(context, {20, 30}), PF_Err_NONE);
        // A handled, capturing click asks the host for drags through send_drag.
        EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
        ASSERT_EQ(mUI.DragTo(context, {25, 30}), PF_Err_NONE);
        // A click that continues a captured press is handled as a drag, and says so.
        EXPECT_EQ(mUI.LastEvent().e_type, PF_Event_DRAG);
        // The release also arrives as a drag, and it leaves the release point x 26 in the probe's
        // record.
        ASSERT_EQ(mUI.Release(context, {26, 31}), PF_Err_NONE);
        EXPECT_THAT(mProbes.mCalls, ElementsAre("2 Click1", "2 Drag", "2 Drag"));
        EXPECT_EQ(mProbes.mEventInfo.mMouseX, 26.0f);
    }

    // Without capture the host sends no drags.
    mProbes.mClick.mCapture = false;
    mProbes.mCalls.clear();
    ASSERT_EQ(mUI.Press(context, {20, 30}), PF_Err_NONE);
    EXPECT_FALSE(mUI.LastEvent().u.do_click.send_drag);
    ASSERT_EQ(mUI.DragTo(context, {25, 30}), PF_Err_NONE);
    EXPECT_THAT(mProbes.mCalls, ElementsAre("2 Click1"));
}

TEST_F(InteractEventsTest, ChangedParametersRunTheirHandler)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    Aim(context, 2);
    mProbes.mClick.mHandled = true;
    mProbes.mClick.mParameterChanged = true;
    mProbes.mClick.mParameterIndex = -1;
    ASSERT_EQ(mUI.Press(context, {20, 30}), PF_Err_NONE);
    EXPECT_THAT(mChanged, IsEmpty());

    // The logo reports itself changed on every click, single or double.
    Aim(context, 1);
    // The press together with the double click gives three reports for position 1.
    ASSERT_EQ(mUI.Press(context, {20, 30}), PF_Err_NONE);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    ASSERT_EQ(mUI.DoubleClick(context, {20, 30}), PF_Err_NONE);
    EXPECT_THAT(mChanged, ElementsAre(1, 1, 1));
    // Beside the logo nothing happens.
    ASSERT_EQ(mUI.Press(context, {200, 30}), PF_Err_NONE);
    EXPECT_FALSE(Handled(mUI.LastEvent()));
    EXPECT_THAT(mChanged, ElementsAre(1, 1, 1));
}

TEST_F(InteractEventsTest, LogoPanelShowsTheLogoForItsBackground)
{
    const ui::Image dark = mParameters.GetContentProvider().GetImage(mGetter, 1, true);
    const ui::Image light = mParameters.GetContentProvider().GetImage(mGetter, 1, false);
    const struct {
        const char* mName;
        PF_App_Color mBackground;
        const ui::Image& mLogo;
    } cases[] = {{"LogoOnDarkPanel", {9000, 9000, 9000}, dark}, {"LogoOnLightPanel", {52000, 52000, 52000}, light}};
    for (const auto& c : cases) {
        mUI.Background() = c.mBackground;
        const PF_ContextH context = Open(PF_Window_EFFECT, 200, 70);
        Aim(context, 1);
        ASSERT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_TRUE(Handled(mUI.LastEvent()));

        // The expected picture is the blank context with the control rect filled and the logo at
        // its corner, compared under the case name.
        host::Canvas expected = Blank(context);
        DrawLogoPanel(expected, {10, 20, 190, 62}, c.mBackground, c.mLogo);
        ExpectPicture(context, expected, c.mName);
    }
}

TEST_F(InteractEventsTest, CompositionScaleFollowsZoomAndPan)
{
    // Each view maps zoom to both scales and pan to left and top, with kind 2 and no width or
    // height. For example, zoom 2 with pan (-3.5, 7.25) gives scale 2 at left -3.5 and top 7.25.
    const PF_ContextH context = Open(PF_Window_COMP);
    const struct {
        double mZoom, mPanX, mPanY;
    } cases[] = {{1.0, 0, 0}, {0.5, 0, 0}, {0.5, 10, 20}, {2.0, -3.5, 7.25}};
    for (const auto& c : cases) {
        mUI.SetView(context, c.mZoom, c.mPanX, c.mPanY);
        ASSERT_EQ(mUI.Draw(context), PF_Err_NONE);
        const InteractDrawInfo& info = mProbes.mDrawInfo;
        EXPECT_EQ(info.mAreaKind, 2);
        EXPECT_FLOAT_EQ(info.mScaleX, static_cast<float>(c.mZoom));
        EXPECT_FLOAT_EQ(info.mScaleY, static_cast<float>(c.mZoom));
        EXPECT_FLOAT_EQ(info.mLeft, static_cast<float>(c.mPanX));
        EXPECT_FLOAT_EQ(info.mTop, static_cast<float>(c.mPanY));
        EXPECT_EQ(info.mWidth, 0.0f);
        EXPECT_EQ(info.mHeight, 0.0f);
    }
    // Only the composition controls with a host slot are there, made once for the context.
    EXPECT_EQ(mProbes.mMade.size(), 1u);

    // Through the manager a drag needs a capturing click first.
    ASSERT_EQ(mUI.Press(context, {1, 1}), PF_Err_NONE);
    EXPECT_FALSE(Handled(mUI.LastEvent()));
    PF_EventExtra drag = mUI.MakeEvent(context, PF_Event_DRAG);
    ASSERT_EQ(mUI.Send(drag), PF_Err_NONE);
    EXPECT_FALSE(Handled(drag));
    // Once the click is handled and captures, the drag after the press reaches the probe and is
    // marked handled.
    mProbes.mClick.mHandled = true;
    mProbes.mClick.mCapture = true;
    ASSERT_EQ(mUI.Press(context, {1, 1}), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(context, {4, 4}), PF_Err_NONE);
    EXPECT_TRUE(Handled(mUI.LastEvent()));
    EXPECT_EQ(mProbes.mCalls.back(), "2 Drag");
}

TEST_F(InteractEventsTest, OtherEventsAndWindowsAreLeftAlone)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    Aim(context, 2);
    // Key, idle and activation events leave every out flag at zero.
    for (const A_long type : {PF_Event_KEYDOWN, PF_Event_IDLE, PF_Event_ACTIVATE, PF_Event_DEACTIVATE}) {
        PF_EventExtra extra = mUI.MakeEvent(context, type);
        ASSERT_EQ(mUI.Send(extra), PF_Err_NONE);
        EXPECT_EQ(extra.evt_out_flags, 0) << type;
    }
    // Contexts of these windows are still accepted when opened, but draws and presses in them are
    // not handled and no probe is called.
    for (const A_long window : {PF_Window_NONE, PF_Window_PREVIEW}) {
        const PF_ContextH unusable = Open(window);
        EXPECT_TRUE(Handled(mUI.LastEvent()));
        Aim(unusable, 2);
        ASSERT_EQ(mUI.Draw(unusable), PF_Err_NONE);
        EXPECT_FALSE(Handled(mUI.LastEvent()));
        ASSERT_EQ(mUI.Press(unusable, {1, 1}), PF_Err_NONE);
        EXPECT_FALSE(Handled(mUI.LastEvent()));
    }
    EXPECT_THAT(mProbes.mCalls, IsEmpty());
}

TEST_F(InteractEventsTest, ParametersWithoutControlsFailClearly)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    // Position 0 is the input layer, which has no on-screen control, so drawing at its host index
    // fails with a message and is not marked handled.
    mUI.SetEffectArea(context, {HostIndex(0), PF_EA_CONTROL, {0, 0, 10, 10}, {}});
    EXPECT_EQ(mUI.Draw(context), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("has no on-screen control"));
    EXPECT_FALSE(Handled(mUI.LastEvent()));
}

TEST_F(InteractEventsTest, FailedDrawLeavesNothingBehind)
{
    const PF_ContextH context = Open(PF_Window_EFFECT);
    Aim(context, 1);
    // Failing the image draw once makes Draw return out of memory. Every drawbot object made for
    // that draw is released, and the next draw succeeds.
    mHost.GetFaults().FailNextCall("DRAWBOT Surface Suite.DrawImage", PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(mUI.Draw(context), PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(Handled(mUI.LastEvent()));
    EXPECT_EQ(mUI.GetDrawbot().LiveObjects(), 0);
    EXPECT_EQ(mUI.Draw(context), PF_Err_NONE);
}

// The effect's own description: its VersionInfo panel shows the logo as the background says.
class EffectVersionPanelTest : public UIHostFixture {
protected:
    EffectVersionPanelTest()
    {
        // Reads the asset from the source tree into the description, then InitFor builds the
        // descriptions from it.
        std::ifstream file(std::filesystem::path(KO_SOURCE_DIR) / "Assets/ParametersDescription.json");
        mParameters.mDescription.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        mParameters.InitFor(HostApplication::AfterEffects);
        Script().mOperations["HandleEvent"] = [this] { HandleEvent(mParameters, *Script().mEventExtra); };
    }

    TestManager mParameters;
    RecordingGetter mGetter{mParameters};
};

TEST_F(EffectVersionPanelTest, ShowsTheDarkOrLightLogo)
{
    const auto& descriptions = mParameters.GetDescriptions();
    const auto version = std::find_if(descriptions.begin(), descriptions.end(), [](const ParameterDescription& d) {
        return d.controlType == ParameterControlType::VersionInfo;
    });
    ASSERT_NE(version, descriptions.end());
    ASSERT_NE(version->hostIndex, -1);
    ASSERT_TRUE(version->interactInfo);
    EXPECT_EQ(version->interactInfo->width, 180);
    EXPECT_EQ(version->interactInfo->height, 42);

    // Levels 6000 and 60000 fall on either side of 32768, giving the dark and the light logo. The
    // rect from (4, 4) to (184, 46) is 180x42, the control's own size.
    for (const A_u_short level : {6000, 60000}) {
        const PF_App_Color background{level, level, level};
        mUI.Background() = background;
        const PF_ContextH context = mUI.OpenContext(PF_Window_EFFECT, 190, 50);
        const PF_Rect area{4, 4, 184, 46};
        mUI.SetEffectArea(context, {version->hostIndex, PF_EA_CONTROL, area, {}});
        EXPECT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();

        host::Canvas expected = Blank(context);
        // A level below half of the 16-bit range counts as a dark panel.
        const bool dark = level < 32768;
        DrawLogoPanel(expected, area, background,
                      mParameters.GetContentProvider().GetImage(mGetter, version->index, dark));
        ExpectPicture(context, expected, fmt::format("EffectVersionPanel{}", dark ? "Dark" : "Light"));
        // This fixture keeps no list of open contexts, so each context is closed here, before the
        // next pass opens another.
        EXPECT_EQ(mUI.CloseContext(context), PF_Err_NONE);
    }
}

} // namespace
} // namespace ko::test
