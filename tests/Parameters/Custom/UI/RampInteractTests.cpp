#include "Parameters/Custom/UI/ControlsFixture.h"
#include "Support/RecordingGraphics.h"

#include <PluginBase/Parameters/Custom/CustomInteracts.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using nlohmann::json;

// The parameter's default: two keys at value 1, interpolation 0 and type 0.
const json kDefaultRamp = {{"interpolation", 0}, {"keys", {{0.0, 1.0}, {1.0, 1.0}}}, {"type", 0}};

std::vector<json> RampParameters()
{
    // The one Custom parameter, number 1, holding a Ramp. The panel tests reach it as index 0
    // through Store and Stored, while the bare tests use slot 1 of the getter and the "Custom 1
    // Ramp" text of the setter's calls.
    return {Param("Custom", 1, {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", kDefaultRamp}})};
}

// Builds ramp text in the same shape as kDefaultRamp, with keys written as [position, value] pairs
// in the given order; no keys give an empty array.
std::string RampText(int32_t type, int32_t interpolation, const std::vector<std::pair<float, float>>& keys)
{
    json list = json::array();
    for (const auto& [position, value] : keys) {
        list.push_back({position, value});
    }
    return json{{"interpolation", interpolation}, {"keys", list}, {"type", type}}.dump();
}

// The plot of a 150 x 140 control area at (10, 10): 138 x 128 pixels from (16, 16).
constexpr float kPlotX = 16.0f;
constexpr float kPlotY = 16.0f;
constexpr float kPlotWidth = 138.0f;
constexpr float kPlotHeight = 128.0f;

ui::Point PlotPoint(float position, float value)
{
    // Value 1 lies at the top of the plot. For example, (0.5, 0.25) maps to (0.5 * 138 + 16, 0.75
    // * 128 + 16) = (85, 112).
    return {position * kPlotWidth + kPlotX, (1.0f - value) * kPlotHeight + kPlotY};
}

// The curve through the plot as the ramp control draws it: a point every three pixels of a curved
// segment's extent, each key of a linear ramp, the corners of a step ramp, and the ends.
std::vector<ui::Point> ExpectedCurve(const Ramp& ramp)
{
    // Samples go through the ramp's own Evaluate, so only step corners and last keys use stored
    // key values directly.
    const auto at = [&](float x) { return PlotPoint(x, ramp.Evaluate(x)); };
    // A ramp without keys is drawn as one straight stroke between its evaluated ends.
    if (ramp.keys.empty()) {
        return {at(0.0f), at(1.0f)};
    }
    std::vector<ui::Point> points;
    // The left end is added only when the first key is more than 0.001 from 0; the same margin is
    // used at the right end below.
    if (ramp.keys.begin()->first > 0.001f) {
        points.push_back(at(0.0f));
    }
    for (auto key = ramp.keys.begin(); key != ramp.keys.end(); ++key) {
        const auto next = std::next(key);
        const bool last = next == ramp.keys.end();
        if (ramp.interpolation == Ramp::Linear) {
            points.push_back(at(key->first));
        } else if (ramp.interpolation == Ramp::Step) {
            points.push_back(PlotPoint(key->first, key->second));
            if (!last) {
                points.push_back(PlotPoint(next->first, key->second));
            }
        } else if (last) {
            points.push_back(PlotPoint(key->first, key->second));
        } else {
            const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
            // The pixel extent is the vertical span plus the horizontal span of the clamped keys.
            // For (0, 0) to (1, 1) that is 128 + 138 = 266, and 266 / 3 = 88.67 gives 88 samples.
            // Clamping keeps values such as 1e30 from inflating the count.
            const float extent = std::abs(unit(next->second) - unit(key->second)) * kPlotHeight +
                                 kPlotWidth * (unit(next->first) - unit(key->first));
            // At least one sample is taken, even for keys at the same place.
            const int count = std::max(1, static_cast<int>(extent / 3.0f));
            for (int i = 0; i < count; ++i) {
                points.push_back(
                    at(static_cast<float>(i) * (next->first - key->first) / static_cast<float>(count) + key->first));
            }
        }
    }
    if (std::prev(ramp.keys.end())->first < 0.999f) {
        points.push_back(at(1.0f));
    }
    return points;
}

class RampControlTest : public ControlsFixture {
protected:
    RampControlTest()
        : ControlsFixture(RampParameters(), HostApplication::AfterEffects)
    {
        mContext = OpenPanel(0, {10, 10, 160, 150}, 170, 160);
    }

    // Rounds to whole pixels, so a key reached through At can differ slightly from the requested
    // position and value.
    static PF_Point At(float position, float value)
    {
        const ui::Point point = PlotPoint(position, value);
        return {static_cast<A_long>(std::lround(point.x)), static_cast<A_long>(std::lround(point.y))};
    }

    Ramp StoredRamp()
    {
        Ramp ramp(0, 1.0f, 1.0f);
        ramp.FromJSON(Stored(0));
        return ramp;
    }

    // The control drawn from the stored ramp, with the key at hovered bold.
    void ExpectRamp(const std::string& name, int32_t hovered = -1)
    {
        // Redraws first, so the actual canvas shows the ramp stored now.
        Redraw(mContext);
        const Ramp ramp = StoredRamp();
        host::Canvas expected = Blank(mContext);
        Painter painter(expected);
        ui::Color background = StandardColor(0);
        background.a = 0.7f;
        // The paint order matters because pictures are compared pixel by pixel: translucent
        // background, curve, key squares, then a frame one pixel outside the plot.
        painter.FillRect({10, 10, 150, 140}, background);
        painter.Stroke(ExpectedCurve(ramp), StandardColor(5), 2.0f);
        int32_t index = 0;
        for (const auto& [position, value] : ramp.keys) {
            const ui::Point centre = PlotPoint(position, value);
            // Keys come in the ramp's own order, so hovered 1 marks the second key by position.
            painter.StrokeRect({centre.x - 5, centre.y - 5, 10, 10}, StandardColor(2), index == hovered ? 2.0f : 1.0f);
            ++index;
        }
        painter.StrokeRect({kPlotX - 1, kPlotY - 1, kPlotWidth + 2, kPlotHeight + 2}, StandardColor(1), 1.0f);
        ExpectPicture(mContext, expected, name);
    }

    PF_ContextH mContext = nullptr;
};

// Per type: type 0 cycles 0, 3, 1, 2; type 1 goes from 0 to 1, 1 to 2, and 2 or 3 to 1; type 2
// keeps 0. An unknown interpolation such as 7 is kept.
TEST_F(RampControlTest, CtrlClickCyclesTheInterpolationOfItsType)
{
    struct Case {
        int32_t mType;
        int32_t mInterpolation;
        int32_t mNext;
    };
    const Case cases[] = {
        {0, 0, 3}, {0, 3, 1}, {0, 1, 2}, {0, 2, 0}, {0, 7, 7},
        {1, 0, 1}, {1, 1, 2}, {1, 2, 1}, {1, 3, 1}, {1, 7, 7},
        {2, 0, 0},
    };
    for (const Case& c : cases) {
        Store(0, RampText(c.mType, c.mInterpolation, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
        // Clears earlier writes so that only this press's write is checked.
        mSetter.mCalls.clear();
        // x = 15 is inside the control area but one pixel left of the plot, so no key is hit.
        ASSERT_EQ(mUI.Press(mContext, {5 + 10, 40}, PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
        EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
        EXPECT_FALSE(mUI.LastEvent().u.do_click.send_drag);
        // Written every time, also unchanged.
        EXPECT_THAT(mSetter.mCalls, ElementsAre(HasSubstr("Custom 1 Ramp")));
        EXPECT_EQ(StoredRamp().interpolation, c.mNext) << c.mType << " " << c.mInterpolation;
    }
    // A hill with interpolation 3, drawn as a sampled curve.
    Store(0, RampText(0, 3, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.25f}}));
    ExpectRamp("RampSmooth");
}

TEST_F(RampControlTest, DoubleClicksAddAndRemoveKeys)
{
    Store(0, RampText(1, 2, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // Away from both keys, which lie at (16, 144) and (154, 16).
    const PF_Point empty{85, 48};
    ASSERT_EQ(mUI.DoubleClick(mContext, empty), PF_Err_NONE) << mHost.LastMessage();
    const Ramp added = StoredRamp();
    // (85 - 16) / 138 = 0.5, and the value is 1 - (48 - 16) / 128 = 0.75.
    const float position = (85.0f - kPlotX) / kPlotWidth;
    ASSERT_EQ(added.keys.size(), 3u);
    EXPECT_EQ(added.keys.at(position), 1.0f - (48.0f - kPlotY) / kPlotHeight);
    EXPECT_EQ(added.interpolation, 2);
    // The new key is second by position and lies under the pointer, so it is drawn bold.
    ExpectRamp("RampKeyAdded", 1);

    // The same point now hits the added key, so this double-click removes it.
    ASSERT_EQ(mUI.DoubleClick(mContext, empty), PF_Err_NONE);
    const Ramp removed = StoredRamp();
    EXPECT_EQ(removed.keys.size(), 2u);
    EXPECT_FALSE(removed.keys.contains(position));
    ExpectRamp("RampKeyRemoved");

    // In the margin around the plot the new key lies slightly outside [0, 1].
    ASSERT_EQ(mUI.DoubleClick(mContext, {85, 12}), PF_Err_NONE);
    // y = 12 lies 4 pixels above the plot top, giving 1 + 4 / 128 = 1.03125, which is not clamped.
    EXPECT_EQ(StoredRamp().keys.at(position), 1.0f + 4.0f / kPlotHeight);
}

TEST_F(RampControlTest, DragsClampToThePlotAndStepAside)
{
    Store(0, RampText(0, 1, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}));
    ASSERT_EQ(mUI.Press(mContext, At(0.5f, 0.5f)), PF_Err_NONE);
    // Pressing on a key asks the host for drags.
    EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
    ExpectRamp("RampKeyPressed", 1);

    // The dragged key is clamped to the plot and held 0.001 inside the end keys, so it never
    // shares a position with them.
    ASSERT_EQ(mUI.DragTo(mContext, {300, -100}), PF_Err_NONE);
    Ramp ramp = StoredRamp();
    EXPECT_THAT(ramp.keys, ElementsAre(std::pair(0.0f, 0.0f), std::pair(1.0f - 0.001f, 1.0f), std::pair(1.0f, 1.0f)));
    ExpectRamp("RampDraggedToTheTopRight", 1);

    ASSERT_EQ(mUI.DragTo(mContext, {-300, 400}), PF_Err_NONE);
    ramp = StoredRamp();
    EXPECT_THAT(ramp.keys, ElementsAre(std::pair(0.0f, 0.0f), std::pair(0.001f, 0.0f), std::pair(1.0f, 1.0f)));
    ExpectRamp("RampDraggedToTheBottomLeft", 1);

    // At(0.25, 0.75) rounds to pixel (51, 48), so the released key is at (35 / 138, 0.75) rather
    // than exactly 0.25.
    ASSERT_EQ(mUI.Release(mContext, At(0.25f, 0.75f)), PF_Err_NONE);
    EXPECT_THAT(StoredRamp().keys,
                ElementsAre(std::pair(0.0f, 0.0f), std::pair((At(0.25f, 0.75f).h - kPlotX) / kPlotWidth,
                                                             1.0f - (At(0.25f, 0.75f).v - kPlotY) / kPlotHeight),
                            std::pair(1.0f, 1.0f)));
}

TEST_F(RampControlTest, HoveredKeyIsDrawnBold)
{
    Store(0, RampText(0, 0, {{0.25f, 0.25f}, {0.75f, 0.5f}}));
    // The pointer moves onto the second key, at pixel (120, 80).
    ASSERT_EQ(mUI.MoveTo(mContext, At(0.75f, 0.5f)), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    ExpectRamp("RampHovered", 1);
    // Leaving the control clears the hover, so no key is bold.
    ASSERT_EQ(mUI.Exit(mContext), PF_Err_NONE);
    ExpectRamp("RampCosine");
}

TEST_F(RampControlTest, EmptyRampIsALineAtOne)
{
    Store(0, RampText(0, 0, {}));
    ExpectRamp("RampWithoutKeys");
}

// The control alone, with recorded drawing.
class RampInteractTest : public ::testing::Test {
protected:
    // The manager is set up for the host before any call on the control.
    RampInteractTest() { mParameters.InitFor(HostApplication::AfterEffects); }

    // Gives the same 150 x 140 control area at (10, 10) as the panel, with the mouse in window
    // pixels.
    static InteractEventInfo Pointer(float x, float y)
    {
        InteractEventInfo info;
        info.mLeft = 10;
        info.mTop = 10;
        info.mWidth = 150;
        info.mHeight = 140;
        info.mMouseX = x;
        info.mMouseY = y;
        return info;
    }

    // The number of points of the drawn curve.
    std::size_t CurvePointCount(const std::string& ramp)
    {
        mGetter.mCustoms[1] = ramp;
        RecordingGraphics graphics;
        InteractResult result;
        // The pointer at (0, 0) is outside the area, so no key is hovered.
        mControl->Draw(result, mGetter, Pointer(0, 0), graphics);
        const auto strip = std::find_if(graphics.mCalls.begin(), graphics.mCalls.end(),
                                        [](const std::string& call) { return call.starts_with("DrawLineStrip"); });
        // Counts '(' in the first line-strip call, one per point plus one for the pen colour, and
        // gives 0 when no strip was drawn.
        return strip == graphics.mCalls.end() ? 0 : static_cast<std::size_t>(std::count(strip->begin(), strip->end(), '('));
    }

    TestManager mParameters{Document(RampParameters())};
    RecordingGetter mGetter{mParameters};
    RecordingSetter mSetter{mParameters};
    OwningPtr<InteractBase> mControl = MakeRampInteract(0, -1);
};

TEST_F(RampInteractTest, CurvePointsFollowTheSegmentsExtent)
{
    // The pen colour is one more "(...)" in the recorded call.
    const struct {
        std::string mRamp;
        std::size_t mPoints;
    } cases[] = {
        // (128 + 138) / 3 points and the last key.
        {RampText(0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}), 88 + 1},
        {RampText(0, 3, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}), 65 + 65 + 1},
        // Values far out of range count as 1: the count stays that of the plot.
        {RampText(0, 0, {{0.0f, 0.0f}, {1.0f, 1e30f}}), 88 + 1},
        {RampText(0, 0, {{-1e30f, 0.0f}, {1.0f, 1.0f}}), 88 + 1},
        // The ends are added where no key is near them.
        {RampText(0, 1, {{0.25f, 0.0f}, {0.5f, 1.0f}}), 4},
        {RampText(0, 2, {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.9995f, 0.5f}}), 5},
        {RampText(0, 9, {{0.5f, 0.0f}}), 2},
        {RampText(0, 0, {}), 2},
    };
    for (const auto& c : cases) {
        // The extra one is the pen colour's parentheses.
        EXPECT_EQ(CurvePointCount(c.mRamp), c.mPoints + 1) << c.mRamp;
    }
}

TEST_F(RampInteractTest, HoverAsksForRedrawOnlyWhenItChanges)
{
    mGetter.mCustoms[1] = RampText(0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    struct Step {
        std::string mEvent;
        float mX, mY;
        bool mHandled, mRedraw;
    };
    // Key (0, 0) sits at pixel (16, 144). Redraw is asked only when the hovered key changes or the
    // hover is lost, including when the pointer leaves the control, which is then not handled.
    const Step steps[] = {
        {"move", 16, 144, true, true},   // onto the key at (0, 0)
        {"move", 18, 140, true, false},  // still on it
        {"move", 85, 80, true, true},    // off the keys, inside
        {"move", 85, 81, true, false},
        {"move", 154, 16, true, true},   // onto the key at (1, 1)
        {"move", 300, 16, false, true},  // outside the control
        {"move", 301, 16, false, false},
        {"move", 154, 16, true, true},
        {"exit", 0, 0, true, true},
        {"exit", 0, 0, true, false},
    };
    for (const Step& step : steps) {
        InteractResult result;
        if (step.mEvent == "move") {
            mControl->OnMouseMove(result, mGetter, mSetter, Pointer(step.mX, step.mY));
        } else {
            mControl->OnMouseExit(result, mGetter, mSetter, Pointer(step.mX, step.mY));
        }
        EXPECT_EQ(result.mHandled, step.mHandled) << step.mEvent << " " << step.mX << " " << step.mY;
        EXPECT_EQ(result.mRedraw, step.mRedraw) << step.mEvent << " " << step.mX << " " << step.mY;
    }
    // Outside the control area nothing happens.
    InteractEventInfo title = Pointer(16, 144);
    // With area kind 1 the control ignores moves and double-clicks and writes nothing.
    title.mAreaKind = 1;
    InteractResult result;
    mControl->OnMouseMove(result, mGetter, mSetter, title);
    EXPECT_FALSE(result.mHandled || result.mRedraw);
    mControl->OnClick(result, mGetter, mSetter, title, 2);
    EXPECT_FALSE(result.mHandled);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
}

TEST_F(RampInteractTest, UpwardWindowsFlipValues)
{
    mGetter.mCustoms[1] = RampText(0, 1, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    InteractEventInfo info = Pointer(85, 80);
    // mYUp measures the window's y upward, so the value is read from the plot top down.
    info.mYUp = 1;
    InteractResult result;
    mControl->OnClick(result, mGetter, mSetter, info, 2);
    ASSERT_EQ(mSetter.mCalls.size(), 1u);
    Ramp ramp(0, 1, 1);
    // Removes the setter call's "Custom 1 Ramp " prefix to leave the JSON.
    ramp.FromJSON(mSetter.mCalls[0].substr(std::string("Custom 1 Ramp ").size()));
    EXPECT_EQ(ramp.keys.at((85.0f - kPlotX) / kPlotWidth), (80.0f - kPlotY) / kPlotHeight);
}

} // namespace
} // namespace ko::test
