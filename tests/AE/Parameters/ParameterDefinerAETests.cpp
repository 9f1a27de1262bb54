/*
 * Checks how the After Effects parameter definer turns the plug-in's JSON control descriptions
 * into host parameter definitions during PARAMS_SETUP. Each test builds a control list with the
 * fake helpers and runs it through the fixture's SetUpParameters. It then reads back what the fake
 * host recorded from each add: type, ID, name, flags, UI flags and values in host units. The fake
 * host's fault table lets a test refuse a chosen call, to check that the error and message come
 * back and that the handle audit is unchanged. A second fixture runs the same definer under the
 * Premiere Pro application ID to check where that host differs.
 */
#include "AE/ParamsHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Parameters/ParameterProperties.h>

#include <cstring>
#include <limits>
#include <string>

namespace ko::test {
namespace {

using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds a file-path control. The two button indexes are positions in the control list, not unique
// IDs, and the buttons they name are left out of the host's list; in EveryControl, 12 and 13 point
// at the Button controls with IDs 20 and 21.
json FilePath(int uniqueID, int openButton, int resetButton)
{
    return Param("FilePath", uniqueID,
                 {{"openButtonIndex", openButton},
                  {"resetButtonIndex", resetButton},
                  {"openDialog", {{"caption", "Pick a LUT"}, {"filters", json::array()}}}});
}

// Uses four unique IDs: uniqueID for itself and uniqueID+1 to +3 for the nested Angle controls.
// Only those three angles reach the host, with defaults 90, -10.5 and 0 degrees.
json Angle3D(int uniqueID)
{
    return Param("Angle3D", uniqueID,
                 {{"defaultX", Value(90)},
                  {"defaultY", Value(-10.5)},
                  {"defaultZ", Value(0)},
                  {"xControl", Param("Angle", uniqueID + 1)},
                  {"yControl", Param("Angle", uniqueID + 2)},
                  {"zControl", Param("Angle", uniqueID + 3)}});
}

// Uses five unique IDs, uniqueID to uniqueID+4. The host receives one 3D point under uniqueID, and
// the nested Point2 and float sliders add nothing of their own.
json Point3(int uniqueID)
{
    return Param("Point3", uniqueID,
                 {{"defaultX", Value(10)},
                  {"defaultY", Value(20)},
                  {"defaultZ", Value(30)},
                  {"xyControl", Param("Point2", uniqueID + 1)},
                  {"xControl", Slider("FloatSlider", uniqueID + 2)},
                  {"yControl", Slider("FloatSlider", uniqueID + 3)},
                  {"zControl", Slider("FloatSlider", uniqueID + 4)}});
}

// Every control type this host defines, in host order; the controls that define nothing last, so
// that the host slots of the others are their places in the host's list.
std::vector<json> EveryControl()
{
    return {
        Param("SourceClip", 1),
        Param("Clip", 2),
        Param("GroupBegin", 3, {{"flags", {"ExpandedAtStart"}}}),
        Slider("IntSlider", 4, {{"default", Value(7)}, {"validMin", Value(-5)}, {"validMax", Value(50)}}),
        Slider(5, {{"default", Value(25)}, {"flags", {"DisplayPercent"}}, {"precision", Value(2)}}),
        Param("Angle", 6, {{"default", Value(-10.5)}}),
        Angle3D(7),
        Param("Color", 11, {{"defaultRed", Value(1.2)}, {"defaultGreen", Value(-0.1)}, {"defaultBlue", Value(0.5)}}),
        Param("Point2", 12, {{"defaultX", Value(0.25)}, {"defaultY", Value(0.5)}}),
        Point3(13),
        Param("Checkbox", 18,
              {{"label", Value("Enabled")}, {"default", Value(true)}, {"flags", {"NotAnimatable", "ReceiveOnChangeEvent"}}}),
        FilePath(19, 12, 13),
        Param("Button", 20, {{"label", Value("Open")}}),
        Param("Button", 21, {{"label", Value("Reset")}}),
        Param("Popup", 22, {{"enum", Value({"Low", "Mid", "High"})}, {"default", Value(1)}}),
        Param("Button", 23, {{"label", Value("Render Info")}}),
        Param("GroupEnd", 24),
        Param("ImagePreview", 25, {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}, {"height", Value(64)}}),
        Param("VersionInfo", 26),
        Param("Custom", 27, {{"valueType", "Note"}, {"default", {{"a", 1}}}}),
        Param("Camera3D", 28),
        Param("OutputDepth", 29),
    };
}

// Reads at most the whole fixed name array, so a name that fills the array with no terminator
// still yields all its bytes.
std::string Name(const PF_ParamDef& def)
{
    return std::string(def.name, strnlen(def.name, sizeof(def.name)));
}

class ParameterDefinerAETest : public ParamsHostTest { };

TEST_F(ParameterDefinerAETest, EveryControlIsAddedWithItsHeaderInHostOrder)
{
    ASSERT_EQ(SetUpParameters(EveryControl()), PF_Err_NONE) << mHost.LastMessage();

    struct Case {
        PF_ParamType type;
        A_long id;
        std::string name;
        PF_ParamFlags flags;
        PF_ParamUIFlags uiFlags;
    };
    constexpr PF_ParamFlags kCollapsed = PF_ParamFlag_START_COLLAPSED;
    // IDs 1, 7, 20, 21, 28 and 29 have no row: the input layer is not added, the Angle3D is
    // replaced by its three angles, the file path's buttons are skipped and the last two define
    // nothing. The file path (19) becomes a layer, and the button's header name is its label. Only
    // the group start, the button, the group end and the version control lack the start-collapsed
    // flag.
    const Case cases[] = {
        {PF_Param_LAYER, 2, "Parameter 2", kCollapsed, 0},
        {PF_Param_GROUP_START, 3, "Parameter 3", 0, 0},
        {PF_Param_SLIDER, 4, "Parameter 4", kCollapsed, 0},
        {PF_Param_FLOAT_SLIDER, 5, "Parameter 5", kCollapsed, 0},
        {PF_Param_ANGLE, 6, "Parameter 6", kCollapsed, 0},
        {PF_Param_ANGLE, 8, "Parameter 8", kCollapsed, 0},
        {PF_Param_ANGLE, 9, "Parameter 9", kCollapsed, 0},
        {PF_Param_ANGLE, 10, "Parameter 10", kCollapsed, 0},
        {PF_Param_COLOR, 11, "Parameter 11", kCollapsed, 0},
        {PF_Param_POINT, 12, "Parameter 12", kCollapsed, 0},
        {PF_Param_POINT_3D, 13, "Parameter 13", kCollapsed, 0},
        {PF_Param_CHECKBOX, 18, "Parameter 18",
         kCollapsed | PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_SUPERVISE, 0},
        {PF_Param_LAYER, 19, "Parameter 19", kCollapsed, 0},
        {PF_Param_POPUP, 22, "Parameter 22", kCollapsed, 0},
        {PF_Param_BUTTON, 23, "Render Info", PF_ParamFlag_SUPERVISE, 0},
        {PF_Param_GROUP_END, 24, "", 0, 0},
        {PF_Param_NO_DATA, 25, "Parameter 25", kCollapsed, PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL},
        {PF_Param_NO_DATA, 26, "v2.3.4beta", 0, PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL},
        {PF_Param_ARBITRARY_DATA, 27, "Parameter 27", kCollapsed, PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL},
    };
    // Row i is host slot i+1, since slot 0 is the input layer.
    ASSERT_EQ(mHost.GetAddedParams().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const PF_ParamDef& def = Added(i);
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(def.param_type, c.type);
        EXPECT_EQ(def.uu.id, c.id);
        EXPECT_EQ(Name(def), c.name);
        EXPECT_EQ(def.flags, c.flags);
        EXPECT_EQ(def.ui_flags, c.uiFlags);
    }
    // 19 added parameters plus the input layer make 20.
    EXPECT_EQ(mHost.LastOutData().num_params, A_long(std::size(cases) + 1));
}

TEST_F(ParameterDefinerAETest, ControlsCarryTheirValuesInTheHostsUnits)
{
    ASSERT_EQ(SetUpParameters(EveryControl()), PF_Err_NONE) << mHost.LastMessage();

    // Added(i) follows the case table of the previous test, so index 2 is the IntSlider with ID 4.
    const PF_SliderDef& intSlider = Added(2).u.sd;
    EXPECT_EQ(intSlider.value, 7);
    EXPECT_EQ(intSlider.dephault, 7);
    EXPECT_EQ(intSlider.valid_min, -5);
    EXPECT_EQ(intSlider.valid_max, 50);

    // The curve tolerance is not in the description, so 0.05 is what the definer supplies;
    // DisplayPercent becomes the percent display flag.
    const PF_FloatSliderDef& percent = Added(3).u.fs_d;
    EXPECT_EQ(percent.dephault, 25.0f);
    EXPECT_EQ(percent.value, 25.0);
    EXPECT_EQ(percent.display_flags, PF_ValueDisplayFlag_PERCENT);
    EXPECT_EQ(percent.precision, 2);
    EXPECT_EQ(percent.curve_tolerance, 0.05f);

    // -10.5 degrees.
    EXPECT_EQ(Added(4).u.ad.value, -688128);
    // In 16.16 fixed point, -10.5 is -10.5 × 65536 = -688128; as raw bits that is 0x100000000 -
    // 0xA8000 = 0xFFF58000.
    EXPECT_EQ(Added(4).u.ad.dephault, -688128);
    EXPECT_EQ(static_cast<uint32_t>(Added(4).u.ad.value), 0xFFF58000u);
    // The three angles of the Angle3D.
    EXPECT_EQ(Added(5).u.ad.value, 90 << 16);
    EXPECT_EQ(Added(6).u.ad.value, -688128);
    EXPECT_EQ(Added(7).u.ad.value, 0);

    // Channels are the defaults scaled to 0 to 255 and held in that range: 1.2 gives 255, -0.1
    // gives 0, and 0.5 (127.5) gives 127. Alpha is full and the value equals the default.
    const PF_ColorDef& colour = Added(8).u.cd;
    EXPECT_EQ(colour.value.alpha, 255);
    EXPECT_EQ(colour.value.red, 255);
    EXPECT_EQ(colour.value.green, 0);
    EXPECT_EQ(colour.value.blue, 127);
    EXPECT_EQ(std::memcmp(&colour.value, &colour.dephault, sizeof(PF_Pixel)), 0);

    // Point2 defaults are fractions carried as percent in 16.16 fixed point, so 0.25 becomes 25 <<
    // 16.
    const PF_PointDef& point = Added(9).u.td;
    EXPECT_EQ(point.x_value, 25 << 16);
    EXPECT_EQ(point.y_value, 50 << 16);
    EXPECT_EQ(point.x_dephault, 25 << 16);
    EXPECT_EQ(point.y_dephault, 50 << 16);

    // The 3D point's value keeps the given coordinates, while its default is 100 times them (10
    // becomes 1000, 30 becomes 3000).
    const PF_Point3DDef& point3 = Added(10).u.point3d_d;
    EXPECT_EQ(point3.x_value, 10.0);
    EXPECT_EQ(point3.z_value, 30.0);
    EXPECT_EQ(point3.x_dephault, 1000.0);
    EXPECT_EQ(point3.z_dephault, 3000.0);

    // The checkbox's own text is its label, not the parameter name.
    const PF_CheckBoxDef& checkbox = Added(11).u.bd;
    EXPECT_EQ(checkbox.value, 1);
    EXPECT_EQ(checkbox.dephault, 1);
    EXPECT_STREQ(checkbox.name, "Enabled");

    // Read after PARAMS_SETUP: the texts the host keeps outlive the call.
    const PF_PopupDef& popup = Added(13).u.pd;
    EXPECT_STREQ(popup.names, "Low|Mid|High");
    EXPECT_EQ(popup.num_choices, 3);
    // The zero-based default 1 becomes the host's one-based 2.
    EXPECT_EQ(popup.dephault, 2);
    EXPECT_EQ(popup.value, 2);

    // A button's own text is its full name, while its header name in the case table above is its
    // label.
    EXPECT_STREQ(Added(14).u.button_d.name, "Parameter 23");

    // ImagePreview takes its height from the description and a width of 100 that the description
    // does not give; the Custom control gets 120 by 40.
    EXPECT_EQ(Added(16).ui_width, 100);
    EXPECT_EQ(Added(16).ui_height, 64);
    EXPECT_EQ(Added(18).ui_width, 120);
    EXPECT_EQ(Added(18).ui_height, 40);

    // The arbitrary value starts empty and a reference constant is set. The default handle holds
    // the JSON default serialised without spaces.
    const PF_ArbitraryDef& custom = Added(18).u.arb_d;
    EXPECT_EQ(custom.value, nullptr);
    EXPECT_NE(custom.refconPV, nullptr);
    ASSERT_NE(custom.dephault, nullptr);
    EXPECT_EQ(NoteText(custom.dephault), R"({"a":1})");
}

// Each number of a float slider's description (its valid and slider limits and its default) reaches
// the host as the float it rounds to: the largest float as it is usually written, a rounding above
// it, as the largest float; only a number beyond halfway to 2^128 as an infinity.
TEST_F(ParameterDefinerAETest, FloatSliderNumbersReachTheHostAsTheFloatsTheyRoundTo)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        double number;
        float host;
    } cases[] = {
        {0.7, 0.7f},
        {3.4028235e38, kLargest},
        {-3.4028235e38, -kLargest},
        {3.4028236e38, kInfinity},
        {-3.4028236e38, -kInfinity},
        {1.7976931348623157e308, kInfinity},
        {-1.7976931348623157e308, -kInfinity},
    };
    // One float slider per case, with unique IDs from 2 up. Each sets all five numbers to the
    // case's value, so one expected float checks them all.
    std::vector<json> controls{Param("SourceClip", 1)};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const json number = Value(cases[i].number);
        controls.push_back(Slider(2 + int(i), {{"validMin", number},
                                               {"validMax", number},
                                               {"displayMin", number},
                                               {"displayMax", number},
                                               {"default", number}}));
    }
    ASSERT_EQ(SetUpParameters(controls), PF_Err_NONE) << mHost.LastMessage();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].number);
        const PF_FloatSliderDef& slider = Added(i).u.fs_d;
        EXPECT_EQ(slider.valid_min, cases[i].host);
        EXPECT_EQ(slider.valid_max, cases[i].host);
        EXPECT_EQ(slider.slider_min, cases[i].host);
        EXPECT_EQ(slider.slider_max, cases[i].host);
        EXPECT_EQ(slider.dephault, cases[i].host);
        // The current value is a double but still passes through the float, so it matches the
        // widened float.
        EXPECT_EQ(slider.value, double(cases[i].host));
    }
}

TEST_F(ParameterDefinerAETest, NumParamsCountsTheInputAndEveryAddedParameter)
{
    ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2), Slider(3), Angle3D(4)}), PF_Err_NONE)
        << mHost.LastMessage();
    // The input, two sliders and the Angle3D's three angles give 1 + 2 + 3 = 6, of which 5 went
    // through add.
    EXPECT_EQ(mHost.LastOutData().num_params, 6);
    EXPECT_EQ(mHost.GetAddedParams().size(), 5u);
}

TEST_F(ParameterDefinerAETest, CustomUIIsRegisteredOnlyForControlsThatDrawThemselves)
{
    ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2), Param("Popup", 3, {{"enum", Value({"A"})}})}),
              PF_Err_NONE);
    // Neither sliders nor popups draw themselves, so no registration is recorded and the register
    // call is never made.
    EXPECT_THAT(mHost.Params().UIRegistrations(), IsEmpty());
    EXPECT_EQ(mHost.GetFaults().Calls().count("inter.register_ui"), 0u);
}

TEST_F(ParameterDefinerAETest, CustomUIAsksForEveryWindow)
{
    ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Param("VersionInfo", 2)}), PF_Err_NONE);
    // VersionInfo draws itself, so exactly one registration is made.
    ASSERT_EQ(mHost.Params().UIRegistrations().size(), 1u);
    EXPECT_EQ(mHost.Params().UIRegistrations()[0].events, 7);
}

TEST_F(ParameterDefinerAETest, ARefusedCustomUIRegistrationFailsTheSetUp)
{
    mHost.GetFaults().FailNextCall("inter.register_ui", PF_Err_OUT_OF_MEMORY);
    // The refusal's error code comes back unchanged, and the message names the macro that failed.
    EXPECT_EQ(SetUpParameters({Param("SourceClip", 1), Param("VersionInfo", 2)}), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("PF_REGISTER_UI"));
}

TEST_F(ParameterDefinerAETest, AFailedAddStopsTheDefinitionAndFreesACustomDefault)
{
    struct Case {
        const char* name;
        int failingAdd;
    };
    // The slider is the first add, the custom parameter the second.
    const Case cases[] = {{"slider", 1}, {"custom", 2}};
    // The script is set directly rather than through SetUpParameters, so GLOBAL_SETUP runs once
    // and PARAMS_SETUP can be sent again for each case.
    ParamsScript::Get().mParameters = {Param("SourceClip", 1), Slider(2),
                                       Param("Custom", 3, {{"valueType", "Note"}, {"default", {{"b", 2}}}}), Slider(4)};
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault table counts calls over the whole test, so the failing call number is the
        // calls made so far plus failingAdd. The count check guards at(), which throws if the add
        // has never been called.
        mHost.GetFaults().FailCall("inter.add_param", mHost.GetFaults().Calls().count("inter.add_param")
                                                          ? mHost.GetFaults().Calls().at("inter.add_param") + c.failingAdd
                                                          : c.failingAdd,
                                   PF_Err_OUT_OF_MEMORY);
        const std::size_t before = mHost.GetAddedParams().size();
        const std::size_t handles = mHost.Handles().Audit().size();
        EXPECT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_OUT_OF_MEMORY);
        EXPECT_THAT(mHost.LastMessage(), HasSubstr("\"Failed to call PF_ADD_PARAM(ko::InData(), -1, &def)\""));
        // Only the adds before the refused one reach the host: none in the slider case and one in
        // the custom case.
        EXPECT_EQ(mHost.GetAddedParams().size() - before, std::size_t(c.failingAdd - 1));
        // A default handle made for the refused parameter is gone.
        EXPECT_EQ(mHost.Handles().Audit().size(), handles);
    }
}

TEST_F(ParameterDefinerAETest, NamesAreCutToTheHostsLengthOnACharacterBoundary)
{
    const std::string ascii(40, 'a');
    // 30 ASCII bytes and a two-byte character whose second byte would be the 32nd.
    const std::string split = std::string(30, 'b') + "\xC3\xA9" + "c";
    ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2, {{"fullName", ascii}}),
                               Slider(3, {{"fullName", split}}),
                               Param("Button", 4, {{"fullName", ascii}, {"label", Value(split)}})}),
              PF_Err_NONE);
    // 31 bytes, because the host's name field keeps one byte for the terminator.
    EXPECT_EQ(Name(Added(0)), std::string(31, 'a'));
    // Byte 31 would split the two-byte character, so the cut falls back to 30.
    EXPECT_EQ(Name(Added(1)), std::string(30, 'b'));
    // The button's header name is its label, cut in the same way.
    EXPECT_EQ(Name(Added(2)), std::string(30, 'b'));
    EXPECT_STREQ(Added(2).u.button_d.name, std::string(31, 'a').c_str());
}

TEST_F(ParameterDefinerAETest, ParametersTheUIRulesHideStartHiddenInTheCompositor)
{
    // The UI rules hide description 1, which is the first added parameter (the slider with ID 2).
    ParamsScript::Get().mSetUpManager = [](ParametersManagerBase& manager) {
        manager.RegisterUpdateUIHandler([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
            properties.Show(getter.GetDescription(1), false);
        });
    };
    ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2), Slider(3)}), PF_Err_NONE);
    // In the compositor that slider starts invisible, and the next slider is untouched.
    EXPECT_EQ(Added(0).ui_flags, PF_PUI_INVISIBLE);
    EXPECT_EQ(Added(1).ui_flags, 0);
}

TEST_F(ParameterDefinerAETest, APlugInWithoutParametersHasOnlyTheInputLayer)
{
    // Sends both commands without SetUpParameters, so no control from this test reaches the
    // definer; num_params still counts the input layer.
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_EQ(mHost.LastOutData().num_params, 1);
    EXPECT_THAT(mHost.GetAddedParams(), IsEmpty());
}

class ParameterDefinerEditorTest : public ParamsHostTest {
protected:
    // Runs the same host fake under the Premiere Pro application ID.
    ParameterDefinerEditorTest()
        : ParamsHostTest(host::kApplIdPremierePro)
    {
    }
};

TEST_F(ParameterDefinerEditorTest, HiddenParametersStartVisibleAndOwnUIIsFullWidth)
{
    ParamsScript::Get().mSetUpManager = [](ParametersManagerBase& manager) {
        manager.RegisterUpdateUIHandler([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
            properties.Show(getter.GetDescription(1), false);
        });
    };
    ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2), Param("VersionInfo", 3)}), PF_Err_NONE);
    // Under this host the hiding rule leaves no UI flag at setup, and the self-drawing VersionInfo
    // in slot 2 is 2048 wide.
    EXPECT_EQ(Added(0).ui_flags, 0);
    EXPECT_EQ(Added(1).ui_width, 2048);
}

TEST_F(ParameterDefinerEditorTest, APoint3DIsRefused)
{
    // The Point3 control is refused with the damaged-structure error, and setup fails with that
    // error.
    EXPECT_EQ(SetUpParameters({Param("SourceClip", 1), Point3(2)}), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Point3D parameter config is unsupported in Adobe Premiere Pro."));
}

} // namespace
} // namespace ko::test
