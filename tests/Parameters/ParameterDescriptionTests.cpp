/*
 * Checks how ParametersManagerBase turns a JSON parameter description into ParameterDescription
 * records. It also checks how each record is given a host slot for a chosen HostApplication. Every
 * test builds a document with the Param, Slider, Value and Document helpers and wraps it in a
 * TestManager. It then calls InitFor, reads the results through GetDescriptions and the lookup
 * methods, or checks the exception that loading throws. The cases cover control and flag names,
 * skip rules, multi-slot controls (Point3, Angle3D, FilePath), setting defaults, integer range
 * checks, JSON limits, duplicate IDs, and custom types registered before InitFor.
 */
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/ImageInteract.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

namespace ko::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Takes four unique IDs, uniqueID to uniqueID + 3: one for the Angle3D and one for each of its x,
// y and z Angle sub-controls. Callers must space their IDs so these do not collide, because
// duplicates are refused even inside sub-controls.
json DescriptionAngle3D(int uniqueID)
{
    return Param("Angle3D", uniqueID,
                 {{"xControl", Param("Angle", uniqueID + 1)},
                  {"yControl", Param("Angle", uniqueID + 2)},
                  {"zControl", Param("Angle", uniqueID + 3)}});
}

// Takes five unique IDs, uniqueID to uniqueID + 4, one per sub-control. update() lets the four
// sub-control keys replace same-named keys in `more`, while other keys such as "config" pass
// through to Param.
json DescriptionPoint3(int uniqueID, json more = json::object())
{
    more.update({{"xyControl", Param("Point2", uniqueID + 1)},
                 {"xControl", Slider("FloatSlider", uniqueID + 2)},
                 {"yControl", Slider("FloatSlider", uniqueID + 3)},
                 {"zControl", Slider("FloatSlider", uniqueID + 4)}});
    return Param("Point3", uniqueID, more);
}

// The open and reset button positions are stored as given. The open dialog gets one "Images"
// filter with two extensions, which FilePathAndPopupSettingsKeepTheirLists reads back.
json DescriptionFilePath(int uniqueID, int openButton, int resetButton)
{
    return Param("FilePath", uniqueID,
                 {{"openButtonIndex", openButton},
                  {"resetButtonIndex", resetButton},
                  {"openDialog",
                   {{"caption", "Open"}, {"filters", {{{"caption", "Images"}, {"extensions", {"png", "jpg"}}}}}}}});
}

// Collects each description's host slot in document order. Skipped parameters show as -1, so a
// whole slot layout can be compared in one ElementsAre.
std::vector<int32_t> HostIndices(const ParametersManagerBase& manager)
{
    std::vector<int32_t> indices;
    for (const ParameterDescription& description : manager.GetDescriptions()) {
        indices.push_back(description.hostIndex);
    }
    return indices;
}

// Each control name is paired with the control and value type it must produce. The description's
// position in GetDescriptions must also equal its position in the document. Helper IDs are spaced
// (10, 30, 41) so the sub-controls of Angle3D and Point3 do not reuse another parameter's unique
// ID.
TEST(ParameterDescriptionTest, ControlNamesGiveTheirControlAndValueTypes)
{
    const std::vector<std::pair<json, std::pair<ParameterControlType, ParameterValueType>>> cases = {
        {Param("SourceClip", 1), {ParameterControlType::SourceClip, ParameterValueType::Clip}},
        {Param("Clip", 2), {ParameterControlType::Clip, ParameterValueType::Clip}},
        {Param("GroupBegin", 3), {ParameterControlType::GroupBegin, ParameterValueType::None}},
        {Param("GroupEnd", 4), {ParameterControlType::GroupEnd, ParameterValueType::None}},
        {Param("Button", 5), {ParameterControlType::Button, ParameterValueType::None}},
        {Slider("IntSlider", 6), {ParameterControlType::IntSlider, ParameterValueType::Int}},
        {Slider("FloatSlider", 7), {ParameterControlType::FloatSlider, ParameterValueType::Double}},
        {Param("Angle", 8), {ParameterControlType::Angle, ParameterValueType::Double}},
        {DescriptionAngle3D(10), {ParameterControlType::Angle3D, ParameterValueType::Vec3}},
        {Param("Color", 20), {ParameterControlType::Color, ParameterValueType::Vec3}},
        {Param("Point2", 21), {ParameterControlType::Point2, ParameterValueType::Vec2}},
        {DescriptionPoint3(30), {ParameterControlType::Point3, ParameterValueType::Vec3}},
        {Param("Checkbox", 40), {ParameterControlType::Checkbox, ParameterValueType::Bool}},
        {DescriptionFilePath(41, 4, 4), {ParameterControlType::FilePath, ParameterValueType::FilePath}},
        {Param("Popup", 42, {{"enum", Value({"A", "B"})}}), {ParameterControlType::Popup, ParameterValueType::Popup}},
        {Param("Camera3D", 43), {ParameterControlType::Camera3D, ParameterValueType::None}},
        {Param("OutputDepth", 44), {ParameterControlType::OutputDepth, ParameterValueType::None}},
        {Param("Custom", 45, {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", json::object()}}),
         {ParameterControlType::Custom, ParameterValueType::Custom}},
        {Param("ImagePreview", 46, {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}}),
         {ParameterControlType::ImagePreview, ParameterValueType::None}},
        {Param("VersionInfo", 47), {ParameterControlType::VersionInfo, ParameterValueType::None}},
    };
    std::vector<json> parameters;
    for (const auto& [object, types] : cases) {
        parameters.push_back(object);
    }
    TestManager manager(Document(parameters));
    manager.InitFor(HostApplication::AfterEffects);

    // The size check comes first so the indexed loop below cannot read past the end if a parameter
    // was dropped.
    ASSERT_EQ(manager.GetDescriptions().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ParameterDescription& description = manager.GetDescriptions()[i];
        EXPECT_EQ(description.controlType, cases[i].second.first) << i;
        EXPECT_EQ(description.valueType, cases[i].second.second) << i;
        EXPECT_EQ(description.index, static_cast<int32_t>(i));
    }
}

// "floatslider" differs from "FloatSlider" only in case, so the name lookup must be
// case-sensitive. The test also checks the exception's numeric code and full message, including
// the throwing function's name.
TEST(ParameterDescriptionTest, ControlNamesAreMatchedExactly)
{
    TestManager manager(Document({Slider("floatslider", 1)}));
    try {
        manager.InitFor(HostApplication::AfterEffects);
        FAIL() << "lower-case control name accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        EXPECT_THAT(e.what(),
                    HasSubstr("Throw in function `anonymous-namespace'::GetControlTypeFromString() with "
                              "message \"Failed to get a control type from string floatslider\" and code "
                              "PF_Err_INTERNAL_STRUCT_DAMAGED"));
    }
}

// The eleven flag names are listed in the order their numeric values run. The parsed flags must
// come out as 0 through 10, which shows both the mapping and that document order is kept. A
// "flags" key set to null must give an empty list rather than an error.
TEST(ParameterDescriptionTest, FlagNamesGiveTheirValuesInDocumentOrder)
{
    const json names = {
        "Default",     "ReceiveOnChangeEvent", "ExpandedAtStart", "DisplayPercent", "SerializeAbsoluteCoordinate",
        "XCoordinate", "YCoordinate",          "ZCoordinate",     "NotAnimatable",  "Optional",
        "Skip"};
    TestManager manager(
        Document({Param("Checkbox", 1, {{"flags", names}}), Param("Checkbox", 2, {{"flags", nullptr}})}));
    manager.InitFor(HostApplication::AfterEffects);

    std::vector<int32_t> values;
    for (const ParameterFlag flag : manager.GetDescriptions()[0].flags) {
        values.push_back(static_cast<int32_t>(flag));
    }
    EXPECT_THAT(values, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_TRUE(manager.GetDescriptions()[1].flags.empty());
}

// An unknown flag name makes loading throw, and the message includes the offending name.
TEST(ParameterDescriptionTest, UnknownFlagNameFails)
{
    TestManager manager(Document({Param("Checkbox", 1, {{"flags", {"Hidden"}}})}));
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(
                    HasSubstr("Throw in function `anonymous-namespace'::GetParameterFlagFromString() with message "
                              "\"Failed to get a parameter flag from string Hidden\"")));
}

// A SourceClip, a VersionInfo, a Popup skipped for the AE API, a Checkbox kept only in Nuke, a
// Clip, a group with two sliders.
std::string WorkedExample()
{
    // Traced for AfterEffects: the SourceClip takes slot 0 and VersionInfo slot 1. The Popup is
    // skipped by skipAPI "AE". The Checkbox is skipped because "!Nuke" skips it on every editor
    // but Nuke. Clip, GroupBegin, the two sliders and GroupEnd then take 2 to 6, so the next free
    // slot is 7.
    return Document({Param("SourceClip", 1), Param("VersionInfo", 2),
                     Param("Popup", 3, {{"enum", Value({"A"})}, {"skipAPI", {"AE"}}}),
                     Param("Checkbox", 4, {{"skipEditor", {"!Nuke"}}}), Param("Clip", 5), Param("GroupBegin", 6),
                     Slider("FloatSlider", 7), Slider("FloatSlider", 8), Param("GroupEnd", 9)});
}

TEST(ParameterDescriptionTest, WorkedExampleForAfterEffectsSkipsThePopupAndTheCheckbox)
{
    TestManager manager(WorkedExample());
    manager.InitFor(HostApplication::AfterEffects);

    // Skipped parameters keep their place in the description list but take no slot. Host slots
    // therefore drift from document positions: slot 2 belongs to the Clip at position 4.
    EXPECT_THAT(HostIndices(manager), ElementsAre(0, 1, -1, -1, 2, 3, 4, 5, 6));
    EXPECT_EQ(manager.GetNextHostIndex(), 7);
    // GetDescriptionByHostIndex maps a host slot back to its description, skipping over the two
    // unslotted entries.
    EXPECT_EQ(manager.GetDescriptionByHostIndex(2).index, 4);
}

TEST(ParameterDescriptionTest, WorkedExampleForNukeKeepsEveryParameter)
{
    TestManager manager(WorkedExample());
    manager.InitFor(HostApplication::Nuke);

    // On Nuke neither skip rule fires, so all nine parameters take consecutive slots 0 to 8 and
    // the next free slot is 9.
    EXPECT_THAT(HostIndices(manager), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(manager.GetNextHostIndex(), 9);
}

// Each case puts one Checkbox behind a SourceClip and checks whether its rules skip it on the
// given host.
TEST(ParameterDescriptionTest, SkipRulesFollowTheHostsNames)
{
    struct Case {
        json rules;
        HostApplication host;
        bool skipped;
    };
    // An empty or null skipEditor skips on every host. A "!" name skips everywhere but that
    // editor. A plain name skips only that editor. Names are case-sensitive, so "ae" never
    // matches. skipAPI "AE" covers both AfterEffects and Premiere, and "OpenFX" covers OFXOther.
    // skipConfigs matches the build configuration name. The "Skip" flag skips on any host. The
    // mixed list {"!Nuke", "AE"} skips on AfterEffects only, not on Nuke or DaVinci.
    const Case cases[] = {
        {{{"skipEditor", json::array()}}, HostApplication::AfterEffects, true},
        {{{"skipEditor", nullptr}}, HostApplication::Nuke, true},
        {{{"skipEditor", {"!AE"}}}, HostApplication::AfterEffects, false},
        {{{"skipEditor", {"!AE"}}}, HostApplication::Premiere, true},
        {{{"skipEditor", {"Premiere"}}}, HostApplication::Premiere, true},
        {{{"skipEditor", {"Premiere"}}}, HostApplication::AfterEffects, false},
        {{{"skipEditor", {"!Nuke", "AE"}}}, HostApplication::AfterEffects, true},
        {{{"skipEditor", {"!Nuke", "AE"}}}, HostApplication::Nuke, false},
        {{{"skipEditor", {"!Nuke", "AE"}}}, HostApplication::DaVinci, false},
        {{{"skipEditor", {"ae"}}}, HostApplication::AfterEffects, false},
        {{{"skipAPI", {"AE"}}}, HostApplication::AfterEffects, true},
        {{{"skipAPI", {"AE"}}}, HostApplication::Premiere, true},
        {{{"skipAPI", {"AE"}}}, HostApplication::Nuke, false},
        {{{"skipAPI", {"OpenFX"}}}, HostApplication::OFXOther, true},
        {{{"skipAPI", nullptr}}, HostApplication::AfterEffects, false},
        {{{"skipConfigs", {KO_BUILD_CONFIGURATION}}}, HostApplication::AfterEffects, true},
        {{{"skipConfigs", {"Elsewhere"}}}, HostApplication::AfterEffects, false},
        {{{"flags", {"Skip"}}}, HostApplication::Nuke, true},
    };
    for (const Case& c : cases) {
        TestManager manager(Document({Param("SourceClip", 1), Param("Checkbox", 2, c.rules)}));
        manager.InitFor(c.host);
        const ParameterDescription& description = manager.GetDescriptions()[1];
        // A skip must show in two ways at once: no host slot (-1) and a Skip flag. The rules and
        // host are printed so a failing case can be identified.
        EXPECT_EQ(description.hostIndex == -1, c.skipped) << c.rules.dump() << " host " << static_cast<int>(c.host);
        EXPECT_EQ(description.HasFlag(ParameterFlag::Skip), c.skipped) << c.rules.dump();
    }
}

// Three rules fire here, the explicit Skip flag, skipAPI "AE" and an empty skipEditor, yet the
// flag list must hold Skip only once.
TEST(ParameterDescriptionTest, RulesThatFireTogetherAddOneSkip)
{
    TestManager manager(
        Document({Param("Checkbox", 1, {{"flags", {"Skip"}}, {"skipAPI", {"AE"}}, {"skipEditor", {}}})}));
    manager.InitFor(HostApplication::AfterEffects);
    EXPECT_THAT(manager.GetDescriptions()[0].flags, ElementsAre(ParameterFlag::Skip));
}

// A skip list given as a single string instead of an array of names makes the JSON library throw
// its type_error.
TEST(ParameterDescriptionTest, SkipListsMustBeListsOfNames)
{
    TestManager manager(Document({Param("Checkbox", 1, {{"skipAPI", "AE"}})}));
    EXPECT_THROW(manager.InitFor(HostApplication::AfterEffects), json::type_error);
}

// With no SourceClip first, slot 0 is left unused: the only unskipped Checkbox gets slot 1 and the
// next free slot is 2.
TEST(ParameterDescriptionTest, WithoutLeadingSourceClipSlotsStartAtOne)
{
    TestManager manager(Document({Param("Checkbox", 1, {{"flags", {"Skip"}}}), Param("Checkbox", 2)}));
    manager.InitFor(HostApplication::AfterEffects);
    EXPECT_THAT(HostIndices(manager), ElementsAre(-1, 1));
    EXPECT_EQ(manager.GetNextHostIndex(), 2);
}

// An empty "parameters" array loads without error, gives no descriptions, and leaves the next free
// slot at 0.
TEST(ParameterDescriptionTest, EmptyDescriptionUsesNoSlot)
{
    TestManager manager(Document({}));
    manager.InitFor(HostApplication::AfterEffects);
    EXPECT_TRUE(manager.GetDescriptions().empty());
    EXPECT_EQ(manager.GetNextHostIndex(), 0);
}

// The slots a Point3 takes depend on its config. After the SourceClip at slot 0, Point2DFloatZ
// takes two slots, 1 for xy and 2 for z, and leaves x without one. Point3D takes the single slot
// 3. FloatXYZ takes three slots, 4 to 6 for x, y and z. The trailing Checkbox therefore lands on
// slot 7.
TEST(ParameterDescriptionTest, Point3SlotsFollowItsConfig)
{
    TestManager manager(Document({Param("SourceClip", 1), DescriptionPoint3(10, {{"config", Value("Point2DFloatZ")}}),
                                  DescriptionPoint3(20, {{"config", Value("Point3D")}}),
                                  DescriptionPoint3(30, {{"config", Value("FloatXYZ")}}), Param("Checkbox", 40)}));
    manager.InitFor(HostApplication::AfterEffects);
    const auto& descriptions = manager.GetDescriptions();

    const auto& twoSlots = descriptions[1].GetSettings<ParameterPoint3Settings>();
    EXPECT_EQ(twoSlots.config, ParameterPoint3Settings::kPoint2DFloatZ);
    EXPECT_EQ(twoSlots.xy.hostIndex, 1);
    EXPECT_EQ(twoSlots.z.hostIndex, 2);
    EXPECT_EQ(twoSlots.x.hostIndex, -1);
    EXPECT_EQ(descriptions[1].hostIndex, 1);
    // The description's own host slot is its first sub-slot. Here that is xy's 1, then 3 for the
    // single-slot Point3D.
    EXPECT_EQ(descriptions[2].hostIndex, 3);
    const auto& threeSliders = descriptions[3].GetSettings<ParameterPoint3Settings>();
    EXPECT_EQ(threeSliders.x.hostIndex, 4);
    EXPECT_EQ(threeSliders.z.hostIndex, 6);
    EXPECT_EQ(descriptions[3].hostIndex, 4);
    EXPECT_EQ(descriptions[4].hostIndex, 7);
    // Slot 2 (the z of the first Point3) and slot 5 (the y of the FloatXYZ Point3) both map back
    // to their parent descriptions.
    EXPECT_EQ(manager.GetDescriptionByHostIndex(2).index, 1);
    EXPECT_EQ(manager.GetDescriptionByHostIndex(5).index, 3);
    // Sub-controls are found by their own unique IDs, at the parent's position.
    EXPECT_EQ(manager.FindIndexByUniqueID(14), 1);
    EXPECT_EQ(manager.FindIndexById("33"), 3);
}

// An empty config lets the host choose: AfterEffects and DaVinci get Point3D, FinalCut and KO get
// FloatXYZ.
TEST(ParameterDescriptionTest, Point3ConfigFollowsTheHostUnlessNamed)
{
    const std::pair<HostApplication, int32_t> cases[] = {
        {HostApplication::AfterEffects, ParameterPoint3Settings::kPoint3D},
        {HostApplication::DaVinci, ParameterPoint3Settings::kPoint3D},
        {HostApplication::FinalCut, ParameterPoint3Settings::kFloatXYZ},
        {HostApplication::KO, ParameterPoint3Settings::kFloatXYZ},
    };
    for (const auto& [host, config] : cases) {
        TestManager manager(Document({DescriptionPoint3(10, {{"config", Value("")}})}));
        manager.InitFor(host);
        EXPECT_EQ(manager.GetDescriptions()[0].GetSettings<ParameterPoint3Settings>().config, config);
    }
}

// A config name outside the known set makes LoadDesc throw, and the message repeats the name.
TEST(ParameterDescriptionTest, UnknownPoint3ConfigFails)
{
    TestManager manager(Document({DescriptionPoint3(10, {{"config", Value("Point4D")}})}));
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr(
                    "ko::ParametersManagerBase::LoadDesc() with message \"Unexpected Point3 config: Point4D.\"")));
}

// Angle3D reserves three host slots on both hosts; only how they are used differs. On AfterEffects
// the x, y and z angles take slots 1 to 3, and each sub-control's index is the parent's position,
// 1. On Nuke the angle is one control with no sub-slots, yet the Checkbox after it still lands on
// slot 4.
TEST(ParameterDescriptionTest, Angle3DTakesThreeSlotsAsThreeAnglesOrOneControl)
{
    const std::string description = Document({Param("SourceClip", 1), DescriptionAngle3D(10), Param("Checkbox", 20)});

    TestManager ae(description);
    ae.InitFor(HostApplication::AfterEffects);
    const auto& angles = ae.GetDescriptions()[1].GetSettings<ParameterAngle3DSettings>();
    EXPECT_EQ(angles.config, ParameterAngle3DSettings::kThreeAngles);
    EXPECT_EQ(angles.x.hostIndex, 1);
    EXPECT_EQ(angles.y.hostIndex, 2);
    EXPECT_EQ(angles.z.hostIndex, 3);
    EXPECT_EQ(angles.y.index, 1);
    EXPECT_EQ(ae.GetDescriptions()[1].hostIndex, 1);
    EXPECT_EQ(ae.GetDescriptionByHostIndex(3).index, 1);

    TestManager nuke(description);
    nuke.InitFor(HostApplication::Nuke);
    const auto& single = nuke.GetDescriptions()[1].GetSettings<ParameterAngle3DSettings>();
    EXPECT_EQ(single.config, ParameterAngle3DSettings::kSingleControl);
    EXPECT_EQ(single.x.hostIndex, -1);
    EXPECT_EQ(nuke.GetDescriptions()[1].hostIndex, 1);
    EXPECT_EQ(nuke.GetDescriptions()[2].hostIndex, 4);
}

// AssignParameterIndex is called directly on descriptions built by hand, without loading a
// document. It takes the first free slot and returns the next one.
TEST(ParameterDescriptionTest, AssignParameterIndexRefusesUnknownConfigs)
{
    ParameterDescription point;
    point.controlType = ParameterControlType::Point3;
    point.settings = MakeOwningAs<ParameterSettings, ParameterPoint3Settings>();
    point.GetSettings<ParameterPoint3Settings>().config = ParameterPoint3Settings::kFloatXYZ;
    // A Point3 built by hand with the FloatXYZ config is expected to throw here instead of
    // returning a slot.
    EXPECT_THAT([&] { point.AssignParameterIndex(3); },
                ThrowsMessage<Exception>(HasSubstr(
                    "ko::ParameterDescription::AssignParameterIndex() with message \"Unexpected Point3 config.\"")));

    ParameterDescription path;
    path.controlType = ParameterControlType::FilePath;
    path.settings = MakeOwningAs<ParameterSettings, ParameterFilePathSettings>();
    // Starting at 3, a FilePath with the default config takes one slot and returns 4, and with
    // buttons it takes two and returns 5. Any other config value, such as 7, throws.
    EXPECT_EQ(path.AssignParameterIndex(3), 4);
    path.GetSettings<ParameterFilePathSettings>().config = ParameterFilePathSettings::kWithButtons;
    EXPECT_EQ(path.AssignParameterIndex(3), 5);
    path.GetSettings<ParameterFilePathSettings>().config = 7;
    EXPECT_THAT([&] { path.AssignParameterIndex(3); },
                ThrowsMessage<Exception>(HasSubstr("Unexpected FilePath config.")));
}

// Checks how id, uniqueID, fullName, hint, scriptName, extra and transitionRole are read. It also
// checks that davinciId has no effect outside DaVinci.
TEST(ParameterDescriptionTest, CommonKeysFillTheDescription)
{
    TestManager manager(Document({Param("Clip", 313,
                                        {{"transitionRole", "TargetClip"},
                                         {"hint", "Help"},
                                         {"extra", {{"a", {1, 2}}}},
                                         {"davinciId", Value("Layer")}}),
                                  Param("Clip", 314, {{"transitionRole", "Completion"}}),
                                  Param("Clip", 315, {{"transitionRole", "completion"}})}));
    manager.InitFor(HostApplication::AfterEffects);
    const auto& descriptions = manager.GetDescriptions();

    EXPECT_EQ(descriptions[0].id, "313");
    EXPECT_EQ(descriptions[0].uniqueID, 313);
    EXPECT_EQ(descriptions[0].fullName, "Parameter 313");
    EXPECT_EQ(descriptions[0].hint, "Help");
    EXPECT_EQ(descriptions[0].scriptName, "p313");
    // "extra" is stored as JSON text dumped with line breaks but no indentation. A parameter
    // without "extra" gets an empty string.
    EXPECT_EQ(descriptions[0].extra, "{\n\"a\": [\n1,\n2\n]\n}");
    EXPECT_EQ(descriptions[0].transitionRole, TransitionRole::TargetClip);
    EXPECT_EQ(descriptions[1].transitionRole, TransitionRole::Completion);
    // Role names are matched by exact case. "completion" gives no role rather than an error.
    EXPECT_EQ(descriptions[2].transitionRole, TransitionRole::None);
    EXPECT_TRUE(descriptions[1].extra.empty());
}

// On DaVinci a Clip takes its id from "davinciId", and a Clip without one gets an empty id. Other
// controls keep their unique ID as text and ignore "davinciId". FindIndexById then finds the Clip
// by that DaVinci id.
TEST(ParameterDescriptionTest, ClipForDaVinciTakesItsDaVinciId)
{
    TestManager manager(Document({Param("Clip", 1, {{"davinciId", Value("Source")}}), Param("Clip", 2),
                                  Param("Checkbox", 3, {{"davinciId", Value("Ignored")}})}));
    manager.InitFor(HostApplication::DaVinci);
    EXPECT_EQ(manager.GetDescriptions()[0].id, "Source");
    EXPECT_EQ(manager.GetDescriptions()[1].id, "");
    EXPECT_EQ(manager.GetDescriptions()[2].id, "3");
    EXPECT_EQ(manager.FindIndexById("Source"), 0);
}

// Each setting not given in the document falls back to a default, read back through the matching
// settings type.
TEST(ParameterDescriptionTest, SliderSettingsTakeTheirDefaults)
{
    TestManager manager(Document({Slider("FloatSlider", 1), Slider("FloatSlider", 2, {{"precision", nullptr}}),
                                  Slider("FloatSlider", 3, {{"precision", Value(3)}, {"validMin", Value(-5.5)}}),
                                  Slider("IntSlider", 4, {{"validMax", Value(1000)}}), Param("Angle", 5),
                                  Param("Button", 6, {{"label", Value("Go")}}), Param("Checkbox", 7)}));
    manager.InitFor(HostApplication::AfterEffects);
    const auto& d = manager.GetDescriptions();

    // Precision defaults to 1 both when the key is missing and when it is null. Float valid bounds
    // default to the full double range.
    EXPECT_EQ(d[0].GetSettings<ParameterFloatSliderSettings>().precision, 1);
    EXPECT_EQ(d[0].GetSettings<ParameterFloatSliderSettings>().validMin, -1.7976931348623157e308);
    EXPECT_EQ(d[0].GetSettings<ParameterFloatSliderSettings>().validMax, 1.7976931348623157e308);
    EXPECT_EQ(d[1].GetSettings<ParameterFloatSliderSettings>().precision, 1);
    EXPECT_EQ(d[2].GetSettings<ParameterFloatSliderSettings>().precision, 3);
    EXPECT_EQ(d[2].GetSettings<ParameterFloatSliderSettings>().validMin, -5.5);
    // displayMax is 100 because the Slider helper always adds displayMin 0 and displayMax 100.
    EXPECT_EQ(d[2].GetSettings<ParameterFloatSliderSettings>().displayMax, 100.0);
    // An int slider's missing validMin becomes the smallest 32-bit integer, written as -2147483647
    // - 1 to avoid an out-of-range literal.
    EXPECT_EQ(d[3].GetSettings<ParameterIntSliderSettings>().validMin, -2147483647 - 1);
    EXPECT_EQ(d[3].GetSettings<ParameterIntSliderSettings>().validMax, 1000);
    EXPECT_EQ(d[4].GetSettings<ParameterAngleSettings>().validMax, 1.7976931348623157e308);
    EXPECT_EQ(d[5].GetSettings<ParameterButtonCheckboxSettings>().label, "Go");
    EXPECT_EQ(d[6].GetSettings<ParameterButtonCheckboxSettings>().label, "");
    // GetSettings throws std::bad_cast when asked for a settings type other than the one the
    // description holds.
    EXPECT_THROW(d[6].GetSettings<ParameterPopupSettings>(), std::bad_cast);
}

// The file path here has distinct open and reset button positions, and it is expected to load with
// the with-buttons config. Its dialog caption, filter list and the Popup's item list are kept in
// document order.
TEST(ParameterDescriptionTest, FilePathAndPopupSettingsKeepTheirLists)
{
    TestManager manager(Document({DescriptionFilePath(1, 1, 2), Param("Button", 2), Param("Button", 3),
                                  Param("Popup", 4, {{"enum", Value({"Linear", "sRGB"})}})}));
    manager.InitFor(HostApplication::FinalCut);
    const auto& path = manager.GetDescriptions()[0].GetSettings<ParameterFilePathSettings>();

    EXPECT_EQ(path.config, ParameterFilePathSettings::kWithButtons);
    EXPECT_EQ(path.openButtonIndex, 1);
    EXPECT_EQ(path.resetButtonIndex, 2);
    EXPECT_EQ(path.caption, "Open");
    ASSERT_EQ(path.filters.size(), 1u);
    EXPECT_EQ(path.filters[0].caption, "Images");
    EXPECT_THAT(path.filters[0].extensions, ElementsAre("png", "jpg"));
    EXPECT_THAT(manager.GetDescriptions()[3].GetSettings<ParameterPopupSettings>().items,
                ElementsAre("Linear", "sRGB"));
}

// The "Parameter N" in the message is the parameter's position in the array, not its unique ID:
// the IntSlider at position 1 lacks displayMax. A parameter missing "hint" at position 0 is
// reported the same way.
TEST(ParameterDescriptionTest, MissingRequiredKeyNamesTheKeyAndThePosition)
{
    TestManager manager(Document({Param("Checkbox", 1), Param("IntSlider", 2, {{"displayMin", Value(0)}})}));
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("Parameter 1 has no \"displayMax\"")));

    TestManager noHint(
        Document({json{{"control", "Checkbox"}, {"uniqueID", 1}, {"fullName", "A"}, {"scriptName", "a"}}}));
    EXPECT_THAT([&] { noHint.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("Parameter 0 has no \"hint\"")));
}

// A key of the wrong JSON type is not wrapped in the plug-in's Exception. The JSON library's own
// type_error reaches the caller.
TEST(ParameterDescriptionTest, WrongKeyTypeIsTheJsonLibrarysTypeError)
{
    TestManager manager(Document({Param("Checkbox", 1, {{"fullName", 5}})}));
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<json::type_error>(HasSubstr("type must be string, but is number")));
}

// Each case puts a bad value at position 1 behind a good Checkbox. Each must be refused with its
// key name and value: too large or too small for 32 bits, fractional, or far out of range inside
// an array element.
TEST(ParameterDescriptionTest, IntegerKeysMustBeWholeNumbersOf32Bits)
{
    struct Case {
        json parameter;
        std::string error;
    };
    const json popup = {{"enum", Value({"A", "B"})}};
    // Param's `more` overwrites the uniqueID 0 it was built with, so the bad uniqueID values reach
    // the loader.
    const Case cases[] = {
        {Param("Checkbox", 0, {{"uniqueID", 4294967609}}),
         "Parameter 1 has \"uniqueID\" 4294967609, which is not a 32-bit integer"},
        {Param("Checkbox", 0, {{"uniqueID", 313.5}}), "Parameter 1 has \"uniqueID\" 313.5, which is not a 32-bit integer"},
        {Slider("IntSlider", 2, {{"validMin", Value(1e300)}}),
         "Parameter 1 has \"validMin\" 1e+300, which is not a 32-bit integer"},
        {Slider("IntSlider", 2, {{"displayMax", Value(2147483648)}}),
         "Parameter 1 has \"displayMax\" 2147483648, which is not a 32-bit integer"},
        {Slider("IntSlider", 2, {{"default", Value(-2147483649.0)}}),
         "Parameter 1 has \"default\" -2147483649.0, which is not a 32-bit integer"},
        {Param("Popup", 2, {{"enum", Value({"A"})}, {"default", Value(0.5)}}),
         "Parameter 1 has \"default\" 0.5, which is not a 32-bit integer"},
        {Param("ImagePreview", 2, {{"showControlIndex", 0}, {"masterControlIndexes", {0, 1e300}}}),
         "Parameter 1 has \"masterControlIndexes\" 1e+300, which is not a 32-bit integer"},
        {Param("Custom", 2, {{"valueType", "Ramp"}, {"showControlIndex", 4294967296}, {"default", json::object()}}),
         "Parameter 1 has \"showControlIndex\" 4294967296, which is not a 32-bit integer"},
    };
    for (const Case& c : cases) {
        TestManager manager(Document({Param("Checkbox", 1), c.parameter}));
        EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                    ThrowsMessage<Exception>(HasSubstr(c.error)))
            << c.parameter.dump();
    }

    // The exact 32-bit limits are accepted, including -2147483648 written as a whole-valued
    // double. Only values beyond the limits or with a fraction fail.
    TestManager limits(Document({Slider("IntSlider", 2147483647, {{"validMin", Value(-2147483648.0)}}),
                                 Param("Popup", -2147483648, {{"enum", Value({"A"})}, {"default", Value(0.0)}})}));
    limits.InitFor(HostApplication::AfterEffects);
    EXPECT_EQ(limits.GetDescriptions()[0].uniqueID, 2147483647);
    EXPECT_EQ(limits.GetDescriptions()[0].GetSettings<ParameterIntSliderSettings>().validMin, -2147483648);
    EXPECT_EQ(limits.GetDescriptions()[1].uniqueID, -2147483648);
}

// 50000 nested arrays must be refused by the parser as it reads, with a parse_error naming the
// 128-level limit. The raw string is built by hand because the JSON helpers would have to build
// the deep value themselves.
TEST(ParameterDescriptionTest, DescriptionNestedBeyondTheLimitIsRefusedAsItIsRead)
{
    const std::string nested = std::string(50000, '[') + std::string(50000, ']');
    TestManager manager("{\"parameters\": [{\"control\": \"Button\", \"extra\": " + nested + "}]}");
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<json::parse_error>(HasSubstr("nested deeper than 128 levels")));
}

TEST(ParameterDescriptionTest, DescriptionMustBeStrictJsonWithParameters)
{
    // A comment inside the JSON is a parse error, so the description is parsed without comment
    // support.
    TestManager comment("{\"parameters\": [] /* none */}");
    EXPECT_THROW(comment.InitFor(HostApplication::AfterEffects), json::parse_error);

    // Valid JSON without a "parameters" array fails with the plug-in's own Exception rather than a
    // JSON error.
    TestManager none("{\"packs\": []}");
    EXPECT_THAT([&] { none.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("The parameter description has no \"parameters\" array")));
}

// A repeated unique ID is reported with the positions of both parameters, here 0 and 2.
TEST(ParameterDescriptionTest, DuplicateUniqueIDsAreRefused)
{
    TestManager manager(Document({Param("Checkbox", 1), Param("Checkbox", 2), Param("Checkbox", 1)}));
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("Parameters 0 and 2 have the same unique ID 1")));

    // A sub-control's unique ID counts as well.
    TestManager sub(Document({Param("Checkbox", 12), DescriptionAngle3D(10)}));
    // DescriptionAngle3D(10) gives its y sub-control ID 12, which clashes with the Checkbox at
    // position 0.
    EXPECT_THAT([&] { sub.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("Parameters 0 and 1 have the same unique ID 12")));
}

// A VersionInfo gets ExpandedAtStart added to its flags, and an image control sized 180 by 42 that
// does not draw on the composition. The content provider's logo index is checked as 1.
TEST(ParameterDescriptionTest, VersionInfoShowsTheLogoExpanded)
{
    TestManager manager(Document({Param("VersionInfo", 1), Param("VersionInfo", 2, {{"flags", {"ExpandedAtStart"}}})}));
    manager.InitFor(HostApplication::AfterEffects);
    const ParameterDescription& first = manager.GetDescriptions()[0];

    EXPECT_EQ(manager.mProvider->GetLogoIndex(), 1);
    EXPECT_THAT(first.flags, ElementsAre(ParameterFlag::ExpandedAtStart));
    // The flag is added even when the document already names it, so the second VersionInfo lists
    // ExpandedAtStart twice.
    EXPECT_THAT(manager.GetDescriptions()[1].flags,
                ElementsAre(ParameterFlag::ExpandedAtStart, ParameterFlag::ExpandedAtStart));
    ASSERT_TRUE(first.interactInfo);
    EXPECT_EQ(first.interactInfo->width, 180);
    EXPECT_EQ(first.interactInfo->height, 42);
    EXPECT_FALSE(first.interactInfo->drawsOnComposition);
    // The factory receives a parameter position, and the image control it builds tracks only that
    // position.
    const OwningPtr<InteractBase> control = first.interactInfo->factory(0);
    const auto& image = dynamic_cast<const ImageInteract&>(*control);
    EXPECT_THAT(image.GetParameterIndices(), ElementsAre(0));
}

// An ImagePreview can be switched by the Checkbox at the position given in "showControlIndex". Its
// control tracks its own position first and then its "masterControlIndexes". The second preview
// points at a skipped Checkbox, and the third has no switch (-1).
TEST(ParameterDescriptionTest, ImagePreviewIsSwitchedByItsCheckbox)
{
    TestManager manager(Document(
        {Param("SourceClip", 1), Param("Checkbox", 2), Param("Checkbox", 3, {{"flags", {"Skip"}}}),
         Param("ImagePreview", 4, {{"showControlIndex", 1}, {"masterControlIndexes", {0, 2}}, {"height", Value(64)}}),
         Param("ImagePreview", 5, {{"showControlIndex", 2}, {"masterControlIndexes", {}}}),
         Param("ImagePreview", 6, {{"showControlIndex", -1}, {"masterControlIndexes", {}}})}));
    manager.InitFor(HostApplication::AfterEffects);
    const ParameterDescription& preview = manager.GetDescriptions()[3];
    ASSERT_TRUE(preview.interactInfo);
    // Width defaults to 100. Height comes from "height", and is 0 when that key is absent, as the
    // second preview shows.
    EXPECT_EQ(preview.interactInfo->width, 100);
    EXPECT_EQ(preview.interactInfo->height, 64);
    EXPECT_EQ(manager.GetDescriptions()[4].interactInfo->height, 0);
    EXPECT_THAT(preview.GetSettings<ParameterImagePreviewSettings>().masterControlIndexes, ElementsAre(0, 2));

    // Getter values are keyed by unique ID, so mBools[2] is the Checkbox with ID 2 at position 1,
    // the switch of the preview at position 3.
    RecordingGetter getter(manager);
    const auto controlAt = [&](int32_t position) {
        return manager.GetDescriptions()[static_cast<std::size_t>(position)].interactInfo->factory(position);
    };
    const auto switched = controlAt(3);
    const auto& image = dynamic_cast<const ImageInteract&>(*switched);
    // Position 3 comes first as the control's own parameter, followed by master positions 0 and 2.
    EXPECT_THAT(image.GetParameterIndices(), ElementsAre(3, 0, 2));
    constexpr int32_t kControlArea = 0;
    constexpr int32_t kTitleArea = 1;
    constexpr int32_t kComposition = 2;
    // With the switch off, the control is disabled in the control and title areas but stays
    // enabled over the composition.
    getter.mBools[2] = false;
    EXPECT_FALSE(image.IsEnabled(kControlArea, getter));
    EXPECT_FALSE(image.IsEnabled(kTitleArea, getter));
    // Outside the effect panel the switch does not count.
    EXPECT_TRUE(image.IsEnabled(kComposition, getter));
    // Turning the switch on again re-enables the control in the effect panel.
    getter.mBools[2] = true;
    EXPECT_TRUE(image.IsEnabled(kControlArea, getter));
    // A switch without a host slot, or none at all, leaves the control on.
    EXPECT_TRUE(dynamic_cast<const ImageInteract&>(*controlAt(4)).IsEnabled(kControlArea, getter));
    EXPECT_TRUE(dynamic_cast<const ImageInteract&>(*controlAt(5)).IsEnabled(kControlArea, getter));
}

// A custom type registered before InitFor supplies the description's interact info, its settings
// and a load callback. Each records its call so the order and arguments can be checked.
TEST(ParameterDescriptionTest, CustomTypesMakeSettingsAndControlsThroughTheirFactories)
{
    TestManager manager(
        Document({Param("Custom", 1, {{"valueType", "Wave"}, {"default", {{"keys", json::array()}}}})}));
    std::vector<std::string> calls;
    ParametersManagerBase::CustomParameterType type;
    // Receives the description, already at position 0, and the raw parameter JSON, from which it
    // reads "valueType".
    type.interactInfoFactory = [&](const ParameterDescription& description, const json& object) {
        calls.push_back("interact " + std::to_string(description.index) + " " +
                        object.at("valueType").get<std::string>());
        ParameterInteractInfo info;
        info.width = 150;
        info.drawsOnComposition = true;
        return info;
    };
    type.settingsFactory = [&](const ParameterDescription&, const json&) {
        calls.push_back("settings");
        auto settings = MakeOwningAs<ParameterCustomSettings, GradientColorSpaceSettings>();
        settings->valueType = "Wave";
        return settings;
    };
    // Receives the manager doing the loading, which must be this same manager.
    type.onLoad = [&](ParametersManagerBase& loading, const ParameterDescription& description, const json&) {
        calls.push_back("load " + std::to_string(description.uniqueID));
        EXPECT_EQ(&loading, &manager);
    };
    manager.RegisterCustomParameterType("Wave", std::move(type));
    manager.InitFor(HostApplication::AfterEffects);

    // For one Custom parameter, the interact factory runs first, then the settings factory, then
    // onLoad.
    EXPECT_THAT(calls, ElementsAre("interact 0 Wave", "settings", "load 1"));
    const ParameterDescription& description = manager.GetDescriptions()[0];
    EXPECT_EQ(description.interactInfo->width, 150);
    EXPECT_TRUE(description.interactInfo->drawsOnComposition);
    EXPECT_EQ(description.GetSettings<GradientColorSpaceSettings>().valueType, "Wave");
}

// A Custom parameter whose "valueType" has no registered type makes LoadDesc throw and name the
// type.
TEST(ParameterDescriptionTest, UnregisteredCustomTypeFails)
{
    TestManager manager(Document({Param("Custom", 1, {{"valueType", "Wave"}, {"default", 0}})}));
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("ko::ParametersManagerBase::LoadDesc() with message \"Failed to "
                                                   "find custom parameter of type \"Wave\"\"")));
}

// Moving a description carries its name, flags and owned settings over, and leaves the source
// without settings.
TEST(ParameterDescriptionTest, MovedDescriptionTakesItsSettings)
{
    ParameterDescription source;
    source.fullName = "Source";
    source.flags = {ParameterFlag::Skip};
    source.settings = MakeOwningAs<ParameterSettings, ParameterAngle3DSettings>();
    source.GetSettings<ParameterAngle3DSettings>().x.fullName = "X";

    const ParameterDescription moved(std::move(source));
    EXPECT_FALSE(source.settings);
    EXPECT_EQ(moved.fullName, "Source");
    EXPECT_THAT(moved.flags, ElementsAre(ParameterFlag::Skip));
    EXPECT_EQ(moved.GetSettings<ParameterAngle3DSettings>().x.fullName, "X");

    // A default-built description has no position (-1), no host slot (-1) and unique ID 0.
    const ParameterDescription fresh;
    EXPECT_EQ(fresh.index, -1);
    EXPECT_EQ(fresh.hostIndex, -1);
    EXPECT_EQ(fresh.uniqueID, 0);
}

} // namespace
} // namespace ko::test
