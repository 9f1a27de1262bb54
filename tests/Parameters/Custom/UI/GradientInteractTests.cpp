/*
 * Checks the gradient interacts from drawing to stored value: marker outlines, bar layout,
 * companion handlers, and what pointer events write into the stored JSON. Expected pictures are
 * built separately. RightHalf, LeftHalf and Marker give each marker polygon, and GradientText
 * builds values whose key colours follow their positions. GradientControlTest::ExpectBar paints
 * background, sampled columns and markers for comparison with the redrawn panel. Picker tests run
 * in After Effects with a stubbed colour picker. Selection tests run in Nuke, where interactInfo
 * holds the selected key index and the companion Color mirrors it; colour-space tests also bake
 * interpolation and read the space and hue popups.
 */
#include "Parameters/Custom/UI/ControlsFixture.h"
#include "Support/RecordingGraphics.h"

#include <PluginBase/Parameters/Custom/CustomInteracts.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/GradientHandlers.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using nlohmann::json;

// The marker halves of each key type as listed for the controls: the right half after the top
// centre, the left half before closing.
std::vector<ui::Point> RightHalf(int32_t type, float x, float v)
{
    // A type outside 0 to 3 adds no points, so the outline goes from the top centre straight on to
    // the left half.
    switch (type) {
    case 0:
        return {{x + 5, v + 7.5f}, {x, v + 15}};
    case 1:
        return {{x + 2.5f, v}, {x + 5, v + 3.75f}, {x + 5, v + 11.25f}, {x + 2.5f, v + 15}};
    case 2:
        return {{x + 5, v}, {x + 5, v + 15}, {x, v + 15}};
    case 3:
        return {{x + 1.25f, v}, {x + 5, v + 7.5f}, {x + 1.25f, v + 15}, {x, v + 15}};
    default:
        return {};
    }
}

std::vector<ui::Point> LeftHalf(int32_t type, float x, float v)
{
    // These points continue from the bottom up the left side toward the top centre, closing the
    // outline that RightHalf began; type 0 needs only its left corner because the bottom point
    // comes from the right half.
    switch (type) {
    case 0:
        return {{x - 5, v + 7.5f}};
    case 1:
        return {{x - 2.5f, v + 15}, {x - 5, v + 11.25f}, {x - 5, v + 3.75f}, {x - 2.5f, v}};
    case 2:
        return {{x - 5, v + 15}, {x - 5, v}};
    case 3:
        return {{x - 1.25f, v + 15}, {x - 5, v + 7.5f}, {x - 1.25f, v}};
    default:
        return {};
    }
}

// The outline of a marker centred at x with its top at v; the colour-space variant knows types 0
// to 2 only.
std::vector<ui::Point> Marker(int32_t type, int32_t previousType, float x, float v, int32_t typeCount = 4)
{
    // The right half follows the key's own type and the left half the type of the key before it,
    // so each marker shows the segments on both sides. A type at or above typeCount adds no half:
    // with typeCount 3, type 3 on the right leaves only the top centre and the left half.
    std::vector<ui::Point> points{{x, v}};
    if (type < typeCount) {
        const auto right = RightHalf(type, x, v);
        points.insert(points.end(), right.begin(), right.end());
    }
    if (previousType < typeCount) {
        const auto left = LeftHalf(previousType, x, v);
        points.insert(points.end(), left.begin(), left.end());
    }
    return points;
}

// For example {(1, 2), (3, 4.5)} becomes "[(1, 2) (3, 4.5) close]"; {:g} drops trailing zeros, so
// 110.5 and 33 print as written.
std::string PolygonText(const std::vector<ui::Point>& points)
{
    std::vector<std::string> texts;
    for (const ui::Point& point : points) {
        texts.push_back(fmt::format("({:g}, {:g})", point.x, point.y));
    }
    texts.emplace_back("close");
    return fmt::format("[{}]", fmt::join(texts, " "));
}

// An empty key list, used as the default of every gradient parameter below.
const json kNoKeys = {{"keys", json::array()}};

// Each key's colour is (position, 0.5, 1 − position), so a key at 1 is (1, 0.5, 0) and a test can
// predict colours from positions. The text in more is parsed and merged over the root, adding
// fields such as interactInfo or useOklabInsteadOfLinear.
std::string GradientText(const std::vector<std::pair<float, int32_t>>& keys, const std::string& more = "")
{
    json list = json::array();
    for (const auto& [position, type] : keys) {
        list.push_back({position, {{"color", {position, 0.5, 1.0 - position}}, {"type", type}}});
    }
    json root = {{"keys", list}};
    if (!more.empty()) {
        root.update(json::parse(more));
    }
    return root.dump();
}

TEST(GradientMarkerTest, EveryPairOfKeyTypesHasItsOutline)
{
    TestManager parameters(Document({Param("Custom", 1, {{"valueType", "Gradient"}, {"colorIndex", -1},
                                                         {"showControlIndex", -1}, {"default", kNoKeys}})}));
    parameters.InitFor(HostApplication::AfterEffects);
    RecordingGetter getter(parameters);
    InteractDrawInfo info;
    info.mWidth = 150;
    info.mHeight = 50;
    // Bar from x = 6, 138 columns wide; markers from y = 33.5 down.
    const float v = 33.5f;
    // The second key at 0.75 sits at round(138 × 0.75) + 6.5 = round(103.5) + 6.5 = 110.5: bar
    // left plus the rounded column plus half a pixel.
    const float x = std::round(138.0f * 0.75f) + 6.5f;
    // Both loops run to 4, one past the last type, so the pairs also cover a type that adds no
    // half.
    for (int32_t previous = 0; previous <= 4; ++previous) {
        for (int32_t type = 0; type <= 4; ++type) {
            getter.mCustoms[1] = GradientText({{0.25f, previous}, {0.75f, type}});
            RecordingGraphics graphics;
            const OwningPtr<InteractBase> control = MakeGradientInteract(0, -1, -1, true);
            InteractResult result;
            control->Draw(result, getter, info, graphics);
            EXPECT_TRUE(result.mHandled);
            // Two calls come before the markers, then a fill and a stroke per marker, so indices 4
            // and 5 belong to the key at 0.75.
            ASSERT_EQ(graphics.mCalls.size(), 6u);
            const std::string expected = PolygonText(Marker(type, previous, x, v));
            EXPECT_THAT(graphics.mCalls[4], HasSubstr("FillPolygon " + expected)) << previous << " " << type;
            EXPECT_THAT(graphics.mCalls[5], HasSubstr("DrawPolygon " + expected)) << previous << " " << type;
        }
    }
    // The first key's left half is a Step's.
    getter.mCustoms[1] = GradientText({{0.0f, 3}});
    RecordingGraphics graphics;
    InteractResult result;
    MakeGradientInteract(0, -1, -1, true)->Draw(result, getter, info, graphics);
    // With one key its fill is call 2; x is 6.5 because a key at 0 sits on the bar's left edge
    // plus half a pixel.
    EXPECT_THAT(graphics.mCalls[2], HasSubstr(PolygonText(Marker(3, 2, 6.5f, v))));
}

TEST(GradientMarkerTest, UpwardWindowsPutTheBarAboveTheMarkers)
{
    TestManager parameters(Document({Param("Custom", 1, {{"valueType", "Gradient"}, {"colorIndex", -1},
                                                         {"showControlIndex", -1}, {"default", kNoKeys}})}));
    parameters.InitFor(HostApplication::AfterEffects);
    RecordingGetter getter(parameters);
    getter.mCustoms[1] = GradientText({{0.0f, 0}});
    InteractDrawInfo info;
    info.mTop = 100;
    info.mWidth = 150;
    info.mHeight = 50;
    // With y growing upward the bar takes the top 33 rows, from 117 to 150, and the markers hang
    // below it with their top at 102.5.
    info.mYUp = 1;
    RecordingGraphics graphics;
    InteractResult result;
    MakeGradientInteract(0, -1, -1, true)->Draw(result, getter, info, graphics);
    ASSERT_EQ(graphics.mCalls.size(), 4u);
    EXPECT_THAT(graphics.mCalls[1], HasSubstr("FillGradientRect (6, 117, 138, 33)"));
    EXPECT_THAT(graphics.mCalls[2], HasSubstr(PolygonText(Marker(0, 2, 6.5f, 102.5f))));
}

TEST(GradientParametersTest, CompanionsThatAreNotThereRegisterNoHandlers)
{
    // Two gradients without Color and popups: nothing claims position -1 twice.
    TestManager parameters(Document(
        {Param("Custom", 1, {{"valueType", "Gradient"}, {"colorIndex", -1}, {"showControlIndex", -1},
                             {"default", kNoKeys}}),
         Param("Custom", 2, {{"valueType", "Gradient"}, {"colorIndex", -1}, {"showControlIndex", -1},
                             {"default", kNoKeys}}),
         Param("Custom", 3, {{"valueType", "GradientColorSpace"}, {"colorIndex", -1}, {"showControlIndex", -1},
                             {"colorSpaceIndex", -1}, {"hueInterpolationIndex", -1}, {"default", kNoKeys}}),
         Param("Custom", 4, {{"valueType", "GradientColorSpace"}, {"colorIndex", -1}, {"showControlIndex", -1},
                             {"colorSpaceIndex", -1}, {"hueInterpolationIndex", -1}, {"default", kNoKeys}})}));
    // Initialising must not fail although all four gradients name -1 for every companion.
    EXPECT_NO_THROW(parameters.InitFor(HostApplication::Nuke));
    RecordingGetter getter(parameters);
    for (int32_t id = 1; id <= 4; ++id) {
        // interactInfo 0 selects the first key, which would drive companions if there were any.
        getter.mCustoms[id] = GradientText({{0.0f, 0}}, R"({"interactInfo":0})");
    }
    RecordingProperties properties(parameters);
    EXPECT_NO_THROW(parameters.UpdateUI(getter, properties));
    // Only the two colour-space gradients ask for visibility; no Show or Enable call is made.
    EXPECT_THAT(properties.mCalls, ElementsAre("IsVisible 3", "IsVisible 4"));
}

// What a gradient test expects of the bar: the value and the key drawn selected.
struct BarPicture {
    // Fills exactly 138 colours, one per bar column.
    std::function<void(std::vector<ui::Color>&)> mColumns;
    // Position, type and colour of each marker.
    std::vector<std::tuple<float, int32_t, glm::vec3>> mMarkers;
    // Index into mMarkers of the marker stroked 2 pixels wide; -1 strokes every marker 1 pixel
    // wide.
    int32_t mSelected = -1;
    // Passed to Marker: types at or above it get no half; the colour-space control uses 3.
    int32_t mTypeCount = 4;
};

// The gradient controls in the effect panel: the control at position 0 fills the 150 x 50 area at
// (10, 10) of a 170 x 70 window.
class GradientControlTest : public ControlsFixture {
protected:
    // Left, top, right, bottom: a 150 x 50 area at (10, 10).
    static constexpr PF_Rect kArea{10, 10, 160, 60};
    // The bar starts 6 pixels into the area (10 + 6) and is 150 − 12 = 138 pixels wide.
    static constexpr float kBarX = 16.0f;
    static constexpr float kBarWidth = 138.0f;

    GradientControlTest(const std::vector<json>& parameters, HostApplication host)
        : ControlsFixture(parameters, host)
    {
    }

    // The pointer over position p of the bar.
    static PF_Point At(float p, int y = 30) { return {static_cast<A_long>(std::lround(kBarX + p * kBarWidth)), y}; }

    void ExpectBar(PF_ContextH context, const BarPicture& bar, const std::string& name)
    {
        // The panel is redrawn first so the compared picture reflects the latest stored value.
        Redraw(context);
        host::Canvas expected = Blank(context);
        Painter painter(expected);
        ui::Color background = StandardColor(0);
        background.a = 0.7f;
        // The background is standard colour 0 at alpha 0.7 over the whole area.
        painter.FillRect({10, 10, 150, 50}, background);
        std::vector<ui::Color> columns(138);
        bar.mColumns(columns);
        // The bar covers the top 33 of the area's 50 rows.
        painter.FillColumns({kBarX, 10, kBarWidth, 33}, columns);
        // Markers start 17 rows above the area's bottom, plus half a pixel: 10 + 50 − 17 + 0.5 =
        // 43.5.
        const float v = 10 + 50 - 17 + 0.5f;
        // The first marker's left half is drawn as for type 2, matching the first-key case in
        // GradientMarkerTest.
        int32_t previous = 2;
        for (std::size_t i = 0; i < bar.mMarkers.size(); ++i) {
            const auto& [position, type, color] = bar.mMarkers[i];
            // The centre is the rounded column plus half a pixel: a key at 0.5 is at round(69) +
            // 16.5 = 85.5.
            const auto outline = Marker(type, previous, std::round(138.0f * position) + kBarX + 0.5f, v,
                                        bar.mTypeCount);
            painter.Fill(outline, {color, 1.0f});
            painter.Stroke(outline, StandardColor(2), static_cast<int32_t>(i) == bar.mSelected ? 2.0f : 1.0f, true);
            // Each key supplies the left half of the next marker.
            previous = type;
        }
        ExpectPicture(context, expected, name);
    }

    void ExpectGradient(PF_ContextH context, const std::string& name)
    {
        Gradient value(3, glm::vec3(1.0f), glm::vec3(1.0f));
        value.FromJSON(Stored(0));
        BarPicture bar;
        // The lambda captures value by reference and is called only inside ExpectBar, while value
        // is alive.
        bar.mColumns = [&](std::vector<ui::Color>& columns) { value.SampleToArray(&columns[0].r, 138); };
        for (const auto& [position, key] : value.keys) {
            bar.mMarkers.emplace_back(position, key.type, key.color);
        }
        // interactInfo holds the selected index as JSON text; an empty string means no marker is
        // drawn selected.
        bar.mSelected = value.interactInfo.empty() ? -1 : json::parse(value.interactInfo).get<int32_t>();
        ExpectBar(context, bar, name);
    }

    Gradient StoredGradient()
    {
        Gradient value(3, glm::vec3(1.0f), glm::vec3(1.0f));
        value.FromJSON(Stored(0));
        return value;
    }

    std::vector<float> StoredPositions()
    {
        std::vector<float> positions;
        // Follows the keys container's iteration order, which the expectations below read as
        // ascending position.
        for (const auto& [position, key] : StoredGradient().keys) {
            positions.push_back(position);
        }
        return positions;
    }
};

// A gradient with its companion Color and Checkbox, in a host with a colour picker or without.
std::vector<json> GradientParameters(int32_t colorIndex = 1, int32_t showControlIndex = 2)
{
    // colorIndex and showControlIndex count parameter positions from 0: 1 is the Color (id 2) and
    // 2 the Checkbox (id 3).
    return {Param("Custom", 1, {{"valueType", "Gradient"}, {"colorIndex", colorIndex},
                                {"showControlIndex", showControlIndex}, {"default", kNoKeys}}),
            Param("Color", 2), Param("Checkbox", 3)};
}

class GradientPickerTest : public GradientControlTest {
protected:
    GradientPickerTest()
        : GradientControlTest(GradientParameters(), HostApplication::AfterEffects)
    {
        // Key 0 has type 0 and colour (0, 0.5, 1); key 1 has type 1 and colour (1, 0.5, 0).
        Store(0, GradientText({{0.0f, 0}, {1.0f, 1}}));
        mContext = OpenPanel(0, kArea, 170, 70);
    }

    PF_ContextH mContext = nullptr;
};

TEST_F(GradientPickerTest, DoubleClickOnTheBarAddsTheSampledKey)
{
    ExpectGradient(mContext, "GradientTwoKeys");
    const Gradient before = StoredGradient();
    int32_t type = -1;
    // The sample is taken before the edit, so the new key's colour can be compared with the old
    // gradient at 0.5.
    const glm::vec3 sampled = before.Sample(0.5f, &type);

    // At(0.5) is lround(16 + 69) = 85, and (85 − 16) / 138 gives exactly 0.5, so the new key lands
    // at 0.5.
    ASSERT_EQ(mUI.DoubleClick(mContext, At(0.5f)), PF_Err_NONE) << mHost.LastMessage();
    const Gradient after = StoredGradient();
    ASSERT_EQ(after.keys.size(), 3u);
    const GradientKey& added = after.keys.at(0.5f);
    EXPECT_EQ(added.type, 1) << "a linear segment reports no type: Smooth";
    EXPECT_EQ(added.color, sampled);
    // Adding a key here leaves no selection in the value.
    EXPECT_TRUE(after.interactInfo.empty());
    ExpectGradient(mContext, "GradientKeyAdded");

    // Inside a step segment the new key is a Step; the double click also starts a drag.
    Store(0, GradientText({{0.0f, 2}, {1.0f, 1}}));
    ASSERT_EQ(mUI.Press(mContext, At(0.25f), 0, 2), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
    ASSERT_EQ(mUI.DragTo(mContext, At(0.375f)), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(mContext, At(0.375f)), PF_Err_NONE);
    const Gradient stepped = StoredGradient();
    ASSERT_EQ(stepped.keys.size(), 3u);
    EXPECT_EQ(std::next(stepped.keys.begin())->second.type, 2);
    // At(0.375) is lround(67.75) = 68, so the key ends at 52 / 138, the pointer's pixel, not at
    // 0.375 itself.
    EXPECT_EQ(std::next(stepped.keys.begin())->first, (At(0.375f).h - kBarX) / kBarWidth);
    ExpectGradient(mContext, "GradientStepKeyDragged");
}

TEST_F(GradientPickerTest, DraggedKeysStepAsideAndLeaveBelowTheControl)
{
    Store(0, GradientText({{0.0f, 0}, {0.5f, 1}, {1.0f, 2}}));
    ASSERT_EQ(mUI.Press(mContext, At(0.5f)), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
    // Pressing on a key is handled and asks the host for drag events.
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);

    // Past the right end onto the key at 1: it lands at 0.999.
    ASSERT_EQ(mUI.DragTo(mContext, {200, 30}), PF_Err_NONE);
    // A key cannot share another key's position, so landing on the key at 1 places it 0.001
    // inward.
    EXPECT_THAT(StoredPositions(), ElementsAre(0.0f, 1.0f - 0.001f, 1.0f));
    ExpectGradient(mContext, "GradientDraggedToTheEnd");
    // Past the left end onto the key at 0: at 0.001.
    ASSERT_EQ(mUI.DragTo(mContext, {-40, 30}), PF_Err_NONE);
    EXPECT_THAT(StoredPositions(), ElementsAre(0.0f, 0.001f, 1.0f));
    ExpectGradient(mContext, "GradientDraggedToTheStart");
    // Below the control the key is gone; back inside it returns with its type and colour.
    const GradientKey dragged = StoredGradient().keys.at(0.001f);
    // y 61 is one below the area's bottom edge at 60, so the key leaves the value; its type and
    // colour were read first to compare on return.
    ASSERT_EQ(mUI.DragTo(mContext, {80, 61}), PF_Err_NONE);
    EXPECT_THAT(StoredPositions(), ElementsAre(0.0f, 1.0f));
    ExpectGradient(mContext, "GradientDraggedBelow");
    // y 60 still counts as inside, so the key comes back.
    ASSERT_EQ(mUI.DragTo(mContext, {80, 60}), PF_Err_NONE);
    const Gradient back = StoredGradient();
    ASSERT_EQ(back.keys.size(), 3u);
    const auto& [position, key] = *std::next(back.keys.begin());
    // The returned key lands at the pointer: (80 − 16) / 138 = 64 / 138.
    EXPECT_EQ(position, (80.0f - kBarX) / kBarWidth);
    EXPECT_EQ(key.type, dragged.type);
    EXPECT_EQ(key.color, dragged.color);
    ASSERT_EQ(mUI.Release(mContext, {80, 60}), PF_Err_NONE);
    ExpectGradient(mContext, "GradientDraggedBack");
}

TEST_F(GradientPickerTest, TheOnlyKeyDraggedBelowLeavesNoKeys)
{
    Store(0, GradientText({{0.5f, 3}}));
    ASSERT_EQ(mUI.Press(mContext, At(0.5f)), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(mContext, {85, 100}), PF_Err_NONE);
    // With no keys left, the value is written as an empty key list.
    EXPECT_EQ(Stored(0), R"({"keys":[]})");
    ExpectGradient(mContext, "GradientWithoutKeys");
    ASSERT_EQ(mUI.DragTo(mContext, {85, 40}), PF_Err_NONE);
    // x 85 maps back to (85 − 16) / 138 = 0.5 exactly, so the restored value matches the original
    // text.
    EXPECT_EQ(Stored(0), GradientText({{0.5f, 3}}));
}

TEST_F(GradientPickerTest, FirstKeyInReachWinsAClick)
{
    // 0.55 lies within 8 pixels of the pointer, 0.5 too but farther: the first in order is taken.
    Store(0, GradientText({{0.5f, 0}, {0.55f, 0}}));
    // At(0.55) is lround(91.9) = 92 and the key at 0.5 is at 85, 7 pixels away; the ctrl-click
    // changes the type of the key it takes, which shows which key won.
    ASSERT_EQ(mUI.Press(mContext, At(0.55f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    const Gradient value = StoredGradient();
    EXPECT_EQ(value.keys.at(0.5f).type, 1);
    EXPECT_EQ(value.keys.at(0.55f).type, 0);
}

TEST_F(GradientPickerTest, CtrlClickCyclesTheKeyType)
{
    // useOklabInsteadOfLinear takes type 0 out of the cycle: after 3 the type goes to 1 instead of
    // 0.
    for (const bool oklab : {false, true}) {
        Store(0, GradientText({{0.0f, 0}, {1.0f, 0}}, oklab ? R"({"useOklabInsteadOfLinear":true})" : ""));
        std::vector<int32_t> types;
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(mUI.Press(mContext, At(0.0f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
            EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
            // A ctrl-click changes the type on press and never starts a drag.
            EXPECT_FALSE(mUI.LastEvent().u.do_click.send_drag);
            types.push_back(StoredGradient().keys.at(0.0f).type);
        }
        if (oklab) {
            EXPECT_THAT(types, ElementsAre(1, 2, 3, 1, 2));
        } else {
            EXPECT_THAT(types, ElementsAre(1, 2, 3, 0, 1));
        }
        ExpectGradient(mContext, oklab ? "GradientCycledOklab" : "GradientCycled");
    }

    // Away from the keys a ctrl-click is handled and changes nothing.
    mSetter.mCalls.clear();
    ASSERT_EQ(mUI.Press(mContext, At(0.5f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
}

TEST_F(GradientPickerTest, BarsNarrowerThanTwoPixelsIgnoreClicks)
{
    // A 13-pixel-wide area leaves a bar of 13 − 12 = 1 pixel.
    const PF_ContextH narrow = OpenPanel(0, {10, 10, 23, 60}, 40, 70);
    ASSERT_EQ(mUI.DoubleClick(narrow, {16, 30}), PF_Err_NONE);
    // Not handled, so the host keeps the event.
    EXPECT_FALSE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());

    // Only the background is drawn.
    Redraw(narrow);
    host::Canvas expected = Blank(narrow);
    ui::Color background = StandardColor(0);
    background.a = 0.7f;
    Painter(expected).FillRect({10, 10, 13, 50}, background);
    ExpectPicture(narrow, expected, "GradientNarrowBar");
}

TEST_F(GradientPickerTest, PickerRecoloursTheKeyUnlessTheValueMoved)
{
    std::vector<std::string> titles;
    std::vector<glm::vec4> samples;
    std::function<void()> whilePicking;
    // PF_PixelFloat is alpha, red, green, blue, so this answer is alpha 1 with colour (0.25, 0.75,
    // 0.125).
    PF_PixelFloat answer{1.0f, 0.25f, 0.75f, 0.125f};
    // Replaces the host picker: it records the title and offered colour, optionally changes the
    // stored value while open, then answers.
    mUI.mColorPicker = [&](const A_char* title, const PF_PixelFloat* sample, PF_Boolean, PF_PixelFloat* result) {
        titles.emplace_back(title);
        samples.emplace_back(sample->red, sample->green, sample->blue, sample->alpha);
        if (whilePicking) {
            whilePicking();
        }
        *result = answer;
        return PF_Err_NONE;
    };

    ASSERT_EQ(mUI.DoubleClick(mContext, At(1.0f)), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_THAT(titles, ElementsAre("Gradient Color"));
    // The offered sample is key 1's colour (1, 0.5, 0) with alpha 1, in red, green, blue, alpha
    // order.
    EXPECT_THAT(samples, ElementsAre(glm::vec4(1.0f, 0.5f, 0.0f, 1.0f)));
    EXPECT_EQ(StoredGradient().keys.at(1.0f).color, glm::vec3(0.25f, 0.75f, 0.125f));
    ExpectGradient(mContext, "GradientPicked");

    // The same colour again: nothing is written.
    answer = {1.0f, 0.25f, 0.75f, 0.125f};
    mSetter.mCalls.clear();
    ASSERT_EQ(mUI.DoubleClick(mContext, At(1.0f)), PF_Err_NONE);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());

    // A value that changed while the picker was open, here with its key moved away, stays.
    const std::string moved = GradientText({{0.0f, 0}, {0.75f, 1}});
    // whilePicking runs inside the picker call, before the answer comes back.
    whilePicking = [&] { Store(0, moved); };
    // This colour differs from the key's, so only the changed value prevents the write.
    answer = {1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(mUI.DoubleClick(mContext, At(1.0f)), PF_Err_NONE);
    EXPECT_EQ(Stored(0), moved);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
}

// Hosts without a picker select keys in the value and show them in the companion Color.
class GradientSelectionTest : public GradientControlTest {
protected:
    explicit GradientSelectionTest(int32_t colorIndex = 1, int32_t showControlIndex = 2)
        : GradientControlTest(GradientParameters(colorIndex, showControlIndex), HostApplication::Nuke)
    {
        Store(0, GradientText({{0.0f, 0}, {1.0f, 1}}));
        // Checkbox id 3 is on and Color id 2 is black, so selecting a key visibly changes the
        // Color.
        mStore.mBools[3] = true;
        mStore.mVec3s[2] = glm::vec3(0.0f);
        mContext = OpenPanel(0, kArea, 170, 70);
    }

    PF_ContextH mContext = nullptr;
};

TEST_F(GradientSelectionTest, ClickSelectsAndTheColorRecoloursTheSelection)
{
    ASSERT_EQ(mUI.Press(mContext, At(1.0f)), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(mContext, At(1.0f)), PF_Err_NONE);
    // The selected index is stored as JSON text in interactInfo.
    EXPECT_EQ(StoredGradient().interactInfo, "1");
    // The Color now holds key 1's colour (1, 0.5, 0).
    EXPECT_EQ(mStore.mVec3s[2], glm::vec3(1.0f, 0.5f, 0.0f));
    ExpectGradient(mContext, "GradientSelected");

    // The Color's changed handler recolours the selected key; its UI shows and enables it.
    mStore.mVec3s[2] = glm::vec3(0.0f, 1.0f, 0.0f);
    // Position 1 is the Color; its change handler writes the colour into the selected key.
    mParameters.OnParameterChanged(mStore, mSetter, 1);
    EXPECT_EQ(StoredGradient().keys.at(1.0f).color, glm::vec3(0.0f, 1.0f, 0.0f));
    RecordingProperties properties(mParameters);
    mParameters.UpdateUI(mStore, properties);
    EXPECT_THAT(properties.mCalls, ElementsAre("Show 2 true", "Enable 2 true"));

    // A click on the bar away from the keys clears the selection and nothing else.
    ASSERT_EQ(mUI.Press(mContext, At(0.5f)), PF_Err_NONE);
    // Clearing writes "-1" rather than an empty interactInfo.
    EXPECT_EQ(StoredGradient().interactInfo, "-1");
    EXPECT_EQ(StoredGradient().keys.size(), 2u);
    properties.mCalls.clear();
    mParameters.UpdateUI(mStore, properties);
    // Without a selection the Color stays shown but is disabled.
    EXPECT_THAT(properties.mCalls, ElementsAre("Show 2 true", "Enable 2 false"));
    ExpectGradient(mContext, "GradientUnselected");

    // A double click on a key selects it and drags it.
    ASSERT_EQ(mUI.DoubleClick(mContext, At(0.0f)), PF_Err_NONE);
    EXPECT_EQ(StoredGradient().interactInfo, "0");
    ASSERT_EQ(mUI.Press(mContext, At(0.0f)), PF_Err_NONE);
    EXPECT_TRUE(mUI.LastEvent().u.do_click.send_drag);
    ASSERT_EQ(mUI.DragTo(mContext, At(0.25f)), PF_Err_NONE);
    EXPECT_EQ(StoredGradient().interactInfo, "0");
    // At(0.25) is lround(50.5) = 51, so the key moves to 35 / 138 and the selection stays on key
    // 0.
    EXPECT_THAT(StoredPositions(), ElementsAre((At(0.25f).h - kBarX) / kBarWidth, 1.0f));
    ExpectGradient(mContext, "GradientSelectedDragged");
}

// Without Color and Checkbox (-1) the selection still works and the handlers have nothing to do.
class GradientWithoutCompanionsTest : public GradientSelectionTest {
protected:
    GradientWithoutCompanionsTest()
        : GradientSelectionTest(-1, -1)
    {
    }
};

TEST_F(GradientWithoutCompanionsTest, SelectsWithoutAColor)
{
    ASSERT_EQ(mUI.Press(mContext, At(1.0f)), PF_Err_NONE);
    EXPECT_EQ(StoredGradient().interactInfo, "1");
    // Exactly one write, the gradient's own; no Color is set.
    EXPECT_THAT(mSetter.mCalls, ElementsAre(HasSubstr("Custom 1 Gradient")));
    RecordingProperties properties(mParameters);
    mParameters.UpdateUI(mStore, properties);
    EXPECT_THAT(properties.mCalls, IsEmpty());
    // Called directly with -1 for the Color, it writes nothing, so the log keeps its single call.
    SetSelectedGradientKeyColor(mStore, mSetter, 0, -1);
    UpdateGradientParametersUI(mStore, properties, 0, -1, -1);
    EXPECT_THAT(mSetter.mCalls.size(), 1u);
}

// A colour-space gradient with its companions: Color, Checkbox, colour-space and hue popups.
std::vector<json> GradientColorSpaceParameters(int32_t colorIndex = 1, int32_t showControlIndex = 2,
                                               int32_t colorSpaceIndex = 3, int32_t hueIndex = 4)
{
    // The companions follow the gradient at positions 1 to 4: Color (id 2), Checkbox (id 3),
    // colour-space popup (id 4) and hue popup (id 5).
    return {Param("Custom", 1, {{"valueType", "GradientColorSpace"}, {"colorIndex", colorIndex},
                                {"showControlIndex", showControlIndex}, {"colorSpaceIndex", colorSpaceIndex},
                                {"hueInterpolationIndex", hueIndex}, {"default", kNoKeys}}),
            Param("Color", 2), Param("Checkbox", 3), Param("Popup", 4, {{"enum", Value({"Linear", "Oklab", "LCh"})}}),
            Param("Popup", 5, {{"enum", Value({"Shorter", "Longer", "Increasing", "Decreasing"})}})};
}

// A value in interpolation mode: keys at 0 and 1, interpolation keys at 0 and 0.5, and
// interpolationT 0.25.
constexpr const char* kInterpolated =
    R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]],)"
    R"("interpolationMode":true,"interpolationKeys":[[0.0,{"color":[0.0,1.0,0.0],"type":1}],)"
    R"([0.5,{"color":[1.0,1.0,1.0],"type":2}]],"interpolationT":0.25})";

class GradientColorSpaceControlTest : public GradientControlTest {
protected:
    GradientColorSpaceControlTest()
        : GradientControlTest(GradientColorSpaceParameters(), HostApplication::Nuke)
    {
        Store(0, kInterpolated);
        mStore.mBools[3] = true;
        // Popup items 2 and 1 read as space 2 and hue mode 1, the arguments ExpectValue samples
        // with.
        mStore.mPopups[4] = 2;
        mStore.mPopups[5] = 1;
        mContext = OpenPanel(0, kArea, 170, 70);
    }

    GradientColorSpace StoredValue()
    {
        GradientColorSpace value(0, glm::vec3(1.0f), glm::vec3(1.0f));
        value.FromJSON(Stored(0));
        return value;
    }

    void ExpectValue(const std::string& name)
    {
        const GradientColorSpace value = StoredValue();
        BarPicture bar;
        // Columns and markers are sampled with space 2 and hue mode 1; each marker takes the
        // sampled colour at its position, not a stored key colour.
        bar.mColumns = [&](std::vector<ui::Color>& columns) { value.SampleToArray(&columns[0].r, 138, 2, 1); };
        for (const auto& [position, key] : value.GetEffectiveKeys()) {
            bar.mMarkers.emplace_back(position, key.type, value.Sample(position, 2, 1));
        }
        bar.mSelected = value.interactInfo.empty() ? -1 : json::parse(value.interactInfo).get<int32_t>();
        // The colour-space control knows types 0 to 2 only.
        bar.mTypeCount = 3;
        ExpectBar(mContext, bar, name);
    }

    PF_ContextH mContext = nullptr;
};

TEST_F(GradientColorSpaceControlTest, SelectionKeepsInterpolationAndChangesBakeIt)
{
    ExpectValue("GradientColorSpaceInterpolated");
    GradientColorSpace baked = StoredValue();
    // Baked with the popups' choice, this is the reference for colours the Color and dragged key
    // should get.
    baked.BakeInterpolation(2, 1);

    // The blend has keys at 0 and 0.875. Selecting the second writes the value unbaked with the
    // selection, and shows the key's sampled colour in the Color.
    ASSERT_EQ(mUI.Press(mContext, At(0.875f)), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(mContext, At(0.875f)), PF_Err_NONE);
    EXPECT_TRUE(StoredValue().interpolationMode);
    EXPECT_EQ(StoredValue().interactInfo, "1");
    // The Color gets the baked colour at 0.875.
    EXPECT_EQ(mStore.mVec3s[2], baked.keys.at(0.875f).color);
    ExpectValue("GradientColorSpaceSelected");

    // A drag step bakes it.
    ASSERT_EQ(mUI.Press(mContext, At(0.875f)), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(mContext, At(0.5f)), PF_Err_NONE);
    const GradientColorSpace dragged = StoredValue();
    EXPECT_FALSE(dragged.interpolationMode);
    EXPECT_EQ(dragged.keys.size(), 2u);
    // The pointer grabbed the marker a quarter pixel right of the key.
    const float grab = 0.875f * kBarWidth + kBarX - static_cast<float>(At(0.875f).h);
    // The dragged key ends at (85 − 0.25 − 16) / 138 = 68.75 / 138 and keeps the baked colour.
    EXPECT_EQ(dragged.keys.at((static_cast<float>(At(0.5f).h) + grab - kBarX) / kBarWidth).color,
              baked.keys.at(0.875f).color);
    ExpectValue("GradientColorSpaceDragged");

    // So does a ctrl-click: Linear, Sin, Edge, Linear.
    Store(0, kInterpolated);
    std::vector<int32_t> types;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(mUI.Press(mContext, At(0.0f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
        EXPECT_FALSE(StoredValue().interpolationMode);
        types.push_back(StoredValue().keys.begin()->second.type);
    }
    // Three ctrl-clicks walk through all three types and return to the start.
    EXPECT_THAT(types, ElementsAre(1, 2, 0));
    ExpectValue("GradientColorSpaceCycled");
}

TEST_F(GradientColorSpaceControlTest, ColorRecoloursTheBakedSelection)
{
    // A press alone already selects key 1.
    ASSERT_EQ(mUI.Press(mContext, At(0.875f)), PF_Err_NONE);
    EXPECT_EQ(StoredValue().interactInfo, "1");
    mStore.mVec3s[2] = glm::vec3(0.5f, 0.5f, 0.0f);
    mParameters.OnParameterChanged(mStore, mSetter, 1);
    const GradientColorSpace value = StoredValue();
    EXPECT_FALSE(value.interpolationMode);
    // The last key is the selected one; recolouring writes a baked value.
    EXPECT_EQ(std::prev(value.keys.end())->second.color, glm::vec3(0.5f, 0.5f, 0.0f));

    RecordingProperties properties(mParameters);
    mParameters.UpdateUI(mStore, properties);
    // The colour-space control also asks for its visibility and shows both popups and the
    // Checkbox, besides showing and enabling the Color.
    EXPECT_THAT(properties.mCalls, ElementsAre("IsVisible 1", "Show 4 true", "Show 3 true", "Show 5 true",
                                               "Show 2 true", "Enable 2 true"));
}

// -1 names no parameter: no Color to set, the popups read as their first items.
class GradientColorSpaceWithoutCompanionsTest : public GradientControlTest {
protected:
    GradientColorSpaceWithoutCompanionsTest()
        : GradientControlTest(GradientColorSpaceParameters(-1, -1, -1, -1), HostApplication::Nuke)
    {
        Store(0, kInterpolated);
        mContext = OpenPanel(0, kArea, 170, 70);
    }

    PF_ContextH mContext = nullptr;
};

TEST_F(GradientColorSpaceWithoutCompanionsTest, EditsInLinearWithoutCompanions)
{
    ASSERT_EQ(mUI.Press(mContext, At(0.0f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    GradientColorSpace expected(0, glm::vec3(1.0f), glm::vec3(1.0f));
    expected.FromJSON(kInterpolated);
    // Without popups the choice reads as space 0 and hue 0, so the ctrl-click bakes like this
    // reference and then sets the first key's type to 1.
    expected.BakeInterpolation(0, 0);
    expected.keys.begin()->second.type = 1;
    EXPECT_EQ(Stored(0), expected.ToJSON());

    ASSERT_EQ(mUI.Press(mContext, At(1.0f)), PF_Err_NONE);
    // Every write goes to the gradient itself; there is no Color to update.
    EXPECT_THAT(mSetter.mCalls, ::testing::Each(HasSubstr("Custom 1 GradientColorSpace")));
    RecordingProperties properties(mParameters);
    mParameters.UpdateUI(mStore, properties);
    EXPECT_THAT(properties.mCalls, ElementsAre("IsVisible 1"));
    const std::string before = Stored(0);
    // With every companion -1 the stored value stays as it was.
    SetSelectedGradientColorSpaceKeyColor(mStore, mSetter, 0, -1, -1, -1);
    EXPECT_EQ(Stored(0), before);
    const GradientColorChoice choice = ReadGradientColorChoice(mStore, -1, -1);
    EXPECT_EQ(choice.colorSpace, 0);
    EXPECT_EQ(choice.hueMode, 0);
}

TEST(GradientColorChoiceTest, PopupItemsChooseSpaceAndHue)
{
    TestManager parameters(Document(GradientColorSpaceParameters()));
    parameters.InitFor(HostApplication::Nuke);
    RecordingGetter getter(parameters);
    // Item to (space, hue): items outside a popup's range fall back, space to 1 and hue to 0. Item
    // 3 gives space 1 but hue 3 because the hue popup has four items. Item -1 gives space 1, while
    // a missing popup (index -1) reads as 0.
    const std::map<int32_t, std::pair<int32_t, int32_t>> cases{
        {0, {0, 0}}, {1, {1, 1}}, {2, {2, 2}}, {3, {1, 3}}, {4, {1, 0}}, {-1, {1, 0}}};
    for (const auto& [item, expected] : cases) {
        getter.mPopups[4] = item;
        getter.mPopups[5] = item;
        // The same item goes to both popups: index 3 is the colour-space popup (id 4) and index 4
        // the hue popup (id 5).
        const GradientColorChoice choice = ReadGradientColorChoice(getter, 3, 4);
        EXPECT_EQ(choice.colorSpace, expected.first) << item;
        EXPECT_EQ(choice.hueMode, expected.second) << item;
    }
}

} // namespace
} // namespace ko::test
