#include "Parameters/Custom/AE/CustomDataHostFixture.h"

#include <PluginBase/Parameters/Custom/CustomInteracts.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Ramp.h>

#include <GlimmerholdHost/Canvas.h>
#include <GlimmerholdHost/UserInterface.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using nlohmann::json;

// Positions of the parameters; the host numbers them from 1, after the layer.
constexpr int32_t kRamp = 0;
constexpr int32_t kGradient = 1;
constexpr int32_t kSpaces = 2;
constexpr int32_t kSpacePopup = 3;
constexpr int32_t kHuePopup = 4;
constexpr int32_t kPaths = 5;

PF_ParamIndex HostIndex(int32_t position)
{
    return position + 1;
}

json GradientKey(float position, const std::vector<float>& color, int32_t type)
{
    return {position, {{"color", color}, {"type", type}}};
}

std::vector<json> Parameters()
{
    const json ramp = {{"interpolation", 0}, {"keys", {{0.0, 1.0}, {1.0, 1.0}}}, {"type", 0}};
    const json gradient = {
        {"keys", {GradientKey(0.0f, {1.0f, 0.5f, 0.0f}, 0), GradientKey(1.0f, {0.0f, 0.25f, 1.0f}, 1)}},
        {"useOklabInsteadOfLinear", true}};
    const json spaces = {{"keys", json::array()}};
    return {
        Param("Custom", 1, {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", ramp}}),
        Param("Custom", 2,
              {{"valueType", "Gradient"}, {"colorIndex", -1}, {"showControlIndex", -1}, {"default", gradient}}),
        Param("Custom", 3,
              {{"valueType", "GradientColorSpace"},
               {"colorIndex", -1},
               {"showControlIndex", -1},
               {"colorSpaceIndex", kSpacePopup},
               {"hueInterpolationIndex", kHuePopup},
               {"default", spaces}}),
        Param("Popup", 4, {{"enum", Value({"Linear", "Oklab", "LCh"})}}),
        Param("Popup", 5, {{"enum", Value({"Shorter", "Longer", "Increasing", "Decreasing"})}}),
        Param("Custom", 6, {{"valueType", "VectorPath2D"}, {"default", {{"paths", json::array()}}}}),
    };
}

// The editing controls on values that the host stand-in keeps: events through EffectMain carry the
// host's parameter array and the host takes what they change, through the plug-in's arbitrary-data
// handlers. A project save flattens every value, and opening it unflattens them into new handles.
class ControlsProjectTest : public CustomDataHostTest {
protected:
    void SetUp() override
    {
        SetUpPlugin(Parameters());
        mUI.mHostParams = true;
    }

    void TearDown() override
    {
        for (const PF_ContextH context : mOpen) {
            EXPECT_EQ(mUI.CloseContext(context), PF_Err_NONE);
        }
        EXPECT_THAT(mUI.Audit(), IsEmpty());
        CustomDataHostTest::TearDown();
    }

    // An effect-panel window whose events land on the control area of the parameter at position.
    PF_ContextH OpenPanel(int32_t position, const PF_Rect& area)
    {
        const PF_ContextH context = mUI.OpenContext(PF_Window_EFFECT, area.right + 10, area.bottom + 10);
        mOpen.push_back(context);
        mUI.SetEffectArea(context, {HostIndex(position), PF_EA_CONTROL, area, {}});
        return context;
    }

    PF_ContextH OpenComposition(double zoom, double panX, double panY)
    {
        const PF_ContextH context = mUI.OpenContext(PF_Window_COMP, 128, 128);
        mOpen.push_back(context);
        mUI.SetView(context, zoom, panX, panY);
        return context;
    }

    // The value at position as the plug-in's getter reads it at the current time.
    std::string Read(int32_t position)
    {
        std::string text;
        const auto read = [&](ParamsPlugin& plugin) { text = plugin.MakeCurrentValueGetter()->GetCustom(position); };
        EXPECT_EQ(WithParams(read), PF_Err_NONE) << mHost.LastMessage();
        return text;
    }

    // The value read into value, which the text replaces whole.
    template <typename T> T ReadAs(int32_t position, T value)
    {
        value.FromJSON(Read(position));
        return value;
    }

    void Write(const std::function<void(const ParameterValueSetter&)>& body)
    {
        ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) { body(*plugin.MakeValueSetter()); }), PF_Err_NONE)
            << mHost.LastMessage();
    }

    host::Picture Redraw(PF_ContextH context)
    {
        host::Canvas& canvas = mUI.GetCanvas(context);
        host::SetSourceColor(canvas.Cairo(), mUI.Background());
        cairo_paint(canvas.Cairo());
        EXPECT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();
        return canvas.Snapshot();
    }

    // Saves the project and opens it again. The value at position comes back in a new handle that
    // the plug-in compares equal to the edited one, the getter reads the same text, and windows
    // draw the same pictures, which are written as name0.png, name1.png ...
    void ExpectSurvivesSaveAndOpen(int32_t position, const std::vector<PF_ContextH>& windows,
                                   const std::string& name)
    {
        const PF_ParamIndex index = HostIndex(position);
        void* refcon = mArbitrary.Refcon(index);
        const PF_Handle before = mArbitrary.Value(index);
        PF_Handle edited = nullptr;
        ASSERT_EQ(mArbitrary.Copy(refcon, before, edited), PF_Err_NONE) << mHost.LastMessage();
        const std::string read = Read(position);
        std::vector<host::Picture> pictures;
        for (const PF_ContextH context : windows) {
            pictures.push_back(Redraw(context));
        }

        host::ArbitraryParams::SavedProject saved;
        EXPECT_EQ(mArbitrary.Save(saved), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mArbitrary.Open(saved), PF_Err_NONE) << mHost.LastMessage();

        EXPECT_NE(mArbitrary.Value(index), before) << "the value was not opened from the project";
        A_long compared = -1;
        EXPECT_EQ(mArbitrary.Compare(refcon, edited, mArbitrary.Value(index), compared), PF_Err_NONE)
            << mHost.LastMessage();
        EXPECT_EQ(compared, PF_ArbCompare_EQUAL);
        EXPECT_EQ(mArbitrary.Dispose(refcon, edited), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(Read(position), read);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_TRUE(Redraw(windows[i]) == pictures[i]) << name << i << " draws differently after opening";
            mUI.GetCanvas(windows[i]).SavePNG(std::filesystem::path(KO_UI_RENDERS_DIR) /
                                               (name + std::to_string(i) + ".png"));
        }
    }

    host::UserInterface mUI{mHost};
    std::vector<PF_ContextH> mOpen;
};

// The pointer over a point of the ramp's plot in the 150 x 140 area at (10, 10): 138 x 128 pixels
// from (16, 16), values growing upward.
PF_Point RampAt(float position, float value)
{
    return {static_cast<A_long>(std::lround(16.0f + position * 138.0f)),
            static_cast<A_long>(std::lround(16.0f + (1.0f - value) * 128.0f))};
}

TEST_F(ControlsProjectTest, AnEditedRampSurvivesSaveAndOpen)
{
    const PF_ContextH panel = OpenPanel(kRamp, {10, 10, 160, 150});
    ASSERT_EQ(mUI.DoubleClick(panel, RampAt(0.5f, 0.25f)), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mUI.Press(panel, RampAt(0.5f, 0.25f)), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(panel, RampAt(0.3f, 0.6f)), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(panel, RampAt(0.3f, 0.6f)), PF_Err_NONE);
    ASSERT_EQ(mUI.Press(panel, RampAt(0.3f, 0.6f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    // In the margin above the plot: a value above 1, which the binary record carries as it is.
    ASSERT_EQ(mUI.DoubleClick(panel, {RampAt(0.7f, 1.0f).h, 12}), PF_Err_NONE);

    const Ramp edited = ReadAs(kRamp, Ramp(0, 1.0f, 1.0f));
    EXPECT_EQ(edited.interpolation, 3);
    ASSERT_EQ(edited.keys.size(), 4u);
    EXPECT_GT(std::prev(edited.keys.end(), 2)->second, 1.0f);
    ExpectSurvivesSaveAndOpen(kRamp, {panel}, "ProjectRamp");
}

// The pointer over position p of a gradient bar in the 150 x 50 area at (10, 10): 138 columns from
// x = 16.
PF_Point BarAt(float position)
{
    return {static_cast<A_long>(std::lround(16.0f + position * 138.0f)), 30};
}

TEST_F(ControlsProjectTest, AGradientAfterAddDragCycleAndPickerSurvivesSaveAndOpen)
{
    mUI.mColorPicker = [](const A_char*, const PF_PixelFloat*, PF_Boolean, PF_PixelFloat* result) {
        *result = {1.0f, 0.2f, 0.9f, 0.4f};
        return PF_Err_NONE;
    };
    const PF_ContextH panel = OpenPanel(kGradient, {10, 10, 160, 60});
    ASSERT_EQ(mUI.DoubleClick(panel, BarAt(0.5f)), PF_Err_NONE) << mHost.LastMessage();
    // The new key dragged past the right end onto the key at 1 steps aside to 0.999.
    ASSERT_EQ(mUI.Press(panel, BarAt(0.5f)), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(panel, {200, 30}), PF_Err_NONE);
    ASSERT_EQ(mUI.Release(panel, {200, 30}), PF_Err_NONE);
    ASSERT_EQ(mUI.Press(panel, BarAt(0.0f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    ASSERT_EQ(mUI.DoubleClick(panel, BarAt(0.0f)), PF_Err_NONE) << mHost.LastMessage();

    const Gradient edited = ReadAs(kGradient, Gradient(3, glm::vec3(1.0f), glm::vec3(1.0f)));
    std::vector<float> positions;
    for (const auto& [position, key] : edited.keys) {
        positions.push_back(position);
    }
    EXPECT_THAT(positions, ElementsAre(0.0f, 1.0f - 0.001f, 1.0f));
    EXPECT_EQ(edited.keys.at(0.0f).type, 1);
    EXPECT_EQ(edited.keys.at(0.0f).color, glm::vec3(0.2f, 0.9f, 0.4f));
    EXPECT_TRUE(edited.useOklabInsteadOfLinear);
    ExpectSurvivesSaveAndOpen(kGradient, {panel}, "ProjectGradient");
}

TEST_F(ControlsProjectTest, AColorSpaceGradientBetweenKeyframesSurvivesSaveAndOpenAndAfterItsEdits)
{
    Write([](const ParameterValueSetter& setter) {
        setter.SetPopup(kSpacePopup, 2);
        setter.SetPopup(kHuePopup, 1);
    });
    const std::string first =
        json{{"keys", {GradientKey(0.0f, {1.0f, 0.0f, 0.0f}, 0), GradientKey(1.0f, {0.0f, 0.0f, 1.0f}, 1)}}}.dump();
    const std::string second =
        json{{"keys", {GradientKey(0.0f, {0.0f, 1.0f, 0.0f}, 1), GradientKey(0.5f, {1.0f, 1.0f, 1.0f}, 2)}}}.dump();
    ASSERT_EQ(mArbitrary.ScanKeyframe(HostIndex(kSpaces), 0, 24, first), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mArbitrary.ScanKeyframe(HostIndex(kSpaces), 24, 24, second), PF_Err_NONE) << mHost.LastMessage();
    mHost.InData().current_time = 6;
    mHost.InData().time_scale = 24;
    const PF_ContextH panel = OpenPanel(kSpaces, {10, 10, 160, 60});

    // A quarter of the way: the value the control edits is in interpolation mode, with keys at 0
    // and 0.875. The keyframes make it again after opening.
    const GradientColorSpace between = ReadAs(kSpaces, GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f)));
    ASSERT_TRUE(between.interpolationMode);
    EXPECT_EQ(between.interpolationT, 0.25);
    ExpectSurvivesSaveAndOpen(kSpaces, {panel}, "ProjectColorSpaceKeyframed");

    // A drag step writes it baked, which replaces the animation; then a ctrl-click and a key added.
    ASSERT_EQ(mUI.Press(panel, BarAt(0.875f)), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mUI.DragTo(panel, BarAt(0.625f)), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mUI.Release(panel, BarAt(0.625f)), PF_Err_NONE);
    EXPECT_FALSE(ReadAs(kSpaces, GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f))).interpolationMode);
    ASSERT_EQ(mUI.Press(panel, BarAt(0.0f), PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    ASSERT_EQ(mUI.DoubleClick(panel, BarAt(0.3f)), PF_Err_NONE) << mHost.LastMessage();

    mHost.InData().current_time = 20;
    const GradientColorSpace edited = ReadAs(kSpaces, GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f)));
    EXPECT_FALSE(edited.interpolationMode);
    ASSERT_EQ(edited.keys.size(), 3u);
    EXPECT_EQ(edited.keys.begin()->second.type, 1) << "Linear in the blend, Sin after the ctrl-click";
    ExpectSurvivesSaveAndOpen(kSpaces, {panel}, "ProjectColorSpaceEdited");
}

// The selection of a host without colour picker: its control, driven inside a command with the
// host's parameter array, selects a key of the blended value, which it writes unbaked with the
// selection.
TEST_F(ControlsProjectTest, AColorSpaceGradientSelectedInInterpolationModeSurvivesSaveAndOpen)
{
    Write([](const ParameterValueSetter& setter) { setter.SetPopup(kSpacePopup, 2); });
    ASSERT_EQ(mArbitrary.ScanKeyframe(HostIndex(kSpaces), 0, 24, R"({"keys":[[0.0,{"color":[1,0,0],"type":0}]]})"),
              PF_Err_NONE);
    ASSERT_EQ(mArbitrary.ScanKeyframe(HostIndex(kSpaces), 24, 24, R"({"keys":[[0.5,{"color":[0,0,1],"type":2}]]})"),
              PF_Err_NONE);
    mHost.InData().current_time = 5;
    mHost.InData().time_scale = 24;
    ASSERT_EQ(WithParams([](ParamsPlugin& plugin) {
                  const OwningPtr<InteractBase> control =
                      MakeGradientColorSpaceInteract(kSpaces, -1, -1, kSpacePopup, kHuePopup, false);
                  InteractEventInfo click;
                  click.mWidth = 150;
                  click.mHeight = 50;
                  // The blended key lies at 5 / 24 x 0.5 of the 138-column bar from x = 6.
                  click.mMouseX = 6.0f + 138.0f * 0.5f * 5.0f / 24.0f;
                  click.mMouseY = 20.0f;
                  InteractResult result;
                  control->OnClick(result, *plugin.MakeCurrentValueGetter(), *plugin.MakeValueSetter(), click, 1);
                  EXPECT_TRUE(result.mCapture);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();

    mHost.InData().current_time = 20;
    const GradientColorSpace selected = ReadAs(kSpaces, GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f)));
    EXPECT_TRUE(selected.interpolationMode);
    EXPECT_EQ(selected.interpolationT, double(5.0f / 24.0f));
    EXPECT_EQ(selected.interactInfo, "0");
    ExpectSurvivesSaveAndOpen(kSpaces, {OpenPanel(kSpaces, {10, 10, 160, 60})}, "ProjectColorSpaceSelected");
}

// Layer point p shows at p x 0.75 + (8, 4) in the composition window.
PF_Point CompAt(float x, float y)
{
    return {static_cast<A_long>(std::lround(x * 0.75f + 8.0f)), static_cast<A_long>(std::lround(y * 0.75f + 4.0f))};
}

TEST_F(ControlsProjectTest, VectorPathsEditedWithEveryToolSurviveSaveAndOpen)
{
    ASSERT_EQ(mArbitrary.ScanValue(HostIndex(kPaths),
                                   R"({"paths":[{"open":false,"vertices":[)"
                                   R"({"pos":[20,20],"type":"corner"},)"
                                   R"({"pos":[100,20],"tanIn":[-10,0],"tanOut":[10,10],"type":"bezier"},)"
                                   R"({"pos":[60,100],"type":"corner"}]},)"
                                   R"({"open":true,"vertices":[{"pos":[30,130],"type":"corner"},)"
                                   R"({"pos":[120,140],"type":"corner"}]}]})"),
              PF_Err_NONE)
        << mHost.LastMessage();
    const PF_ContextH panel = OpenPanel(kPaths, {10, 10, 119, 38});
    const PF_ContextH composition = OpenComposition(0.75, 8.0, 4.0);
    // The palette's tool governs the composition window's edits.
    const auto pick = [&](VectorPath2DTool tool) {
        ASSERT_EQ(mUI.Press(panel, {10 + 3 + 25 * static_cast<A_long>(tool) + 11, 24}), PF_Err_NONE);
    };
    const auto click = [&](PF_Point point) {
        ASSERT_EQ(mUI.Press(composition, point), PF_Err_NONE) << mHost.LastMessage();
        ASSERT_EQ(mUI.Release(composition, point), PF_Err_NONE) << mHost.LastMessage();
    };

    // Add near the first path's top edge inserts a vertex on it and pulls out its handles; far
    // from every curve it appends a corner.
    pick(VectorPath2DTool::Add);
    ASSERT_EQ(mUI.Press(composition, CompAt(50, 21)), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mUI.DragTo(composition, CompAt(62, 30)), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mUI.Release(composition, CompAt(62, 30)), PF_Err_NONE);
    click(CompAt(136, 75));
    // A corner of the second path becomes a Bezier vertex with automatic tangents.
    pick(VectorPath2DTool::ToggleCorner);
    click(CompAt(30, 130));
    pick(VectorPath2DTool::Move);
    ASSERT_EQ(mUI.Press(composition, CompAt(120, 140)), PF_Err_NONE);
    ASSERT_EQ(mUI.DragTo(composition, CompAt(126, 149)), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mUI.Release(composition, CompAt(126, 149)), PF_Err_NONE);
    pick(VectorPath2DTool::Delete);
    click(CompAt(60, 100));

    const VectorPath2DData edited = ReadAs(kPaths, VectorPath2DData());
    ASSERT_EQ(edited.paths.size(), 2u);
    const auto& first = edited.paths[0].vertices;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[1].type, VectorPath2DVertex::Bezier);
    EXPECT_NE(first[1].tanOut, glm::vec2(0.0f));
    EXPECT_EQ(first[1].tanIn, -first[1].tanOut);
    EXPECT_EQ(first[3].type, VectorPath2DVertex::Corner);
    const auto& second = edited.paths[1].vertices;
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].type, VectorPath2DVertex::Bezier);
    EXPECT_NE(second[0].tanOut, glm::vec2(0.0f));
    EXPECT_EQ(second[1].type, VectorPath2DVertex::Corner);
    EXPECT_NE(second[1].pos, glm::vec2(120.0f, 140.0f));
    ExpectSurvivesSaveAndOpen(kPaths, {panel, composition}, "ProjectVectorPaths");
}

} // namespace
} // namespace ko::test
