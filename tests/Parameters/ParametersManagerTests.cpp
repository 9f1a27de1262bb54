/*
 * Tests the parameters manager's handler registration, host-index assignment, FilePath buttons,
 * defaults, definition, initial properties and initialisation rules. Helpers build composite
 * descriptions: a FilePath tied to two Button positions, an Angle3D with three Angle sub-controls,
 * and a Point3 with a Point2 and three float sliders. DialogScope replaces the global open-file
 * dialog with one that answers at once and records what it was shown. The FilePath tests run on
 * Final Cut and need a FakePlugin reachable through a TestHostCall. Several tests compare
 * definitions and defaults across hosts.
 */
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/AE/FileDialogAE.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ko::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// openButton and resetButton are positions in the parameter list, not unique ids. An index past
// the end of the list fails InitFor. The dialog carries one filter for "cube" files.
json ManagerFilePath(int uniqueID, int openButton, int resetButton)
{
    return Param(
        "FilePath", uniqueID,
        {{"openButtonIndex", openButton},
         {"resetButtonIndex", resetButton},
         {"openDialog", {{"caption", "Pick a LUT"}, {"filters", {{{"caption", "LUT"}, {"extensions", {"cube"}}}}}}}});
}

// The sub-controls take the next three unique ids, and only the x angle gets a valid range of -90
// to 90. Entries already in `more` are kept unless they share one of these keys.
json ManagerAngle3D(int uniqueID, json more = json::object())
{
    more.update({{"xControl", Param("Angle", uniqueID + 1, {{"validMin", Value(-90)}, {"validMax", Value(90)}})},
                 {"yControl", Param("Angle", uniqueID + 2)},
                 {"zControl", Param("Angle", uniqueID + 3)}});
    return Param("Angle3D", uniqueID, more);
}

// The xy point and the x, y and z sliders take unique ids uniqueID+1 to uniqueID+4, and only the z
// slider is shown as a percent.
json ManagerPoint3(int uniqueID, json more = json::object())
{
    more.update({{"xyControl", Param("Point2", uniqueID + 1)},
                 {"xControl", Slider("FloatSlider", uniqueID + 2)},
                 {"yControl", Slider("FloatSlider", uniqueID + 3)},
                 {"zControl", Slider("FloatSlider", uniqueID + 4, {{"flags", {"DisplayPercent"}}})}});
    return Param("Point3", uniqueID, more);
}

// The handler appends "name position" to `calls`, which it holds by reference, so the vector must
// outlive every call to the handler.
ParametersManagerBase::ParameterChangedHandler Recorder(std::vector<std::string>& calls, std::string name)
{
    return [&calls, name](const ParameterCurrentValueGetter&, const ParameterValueSetter&, int32_t position) {
        calls.push_back(name + " " + std::to_string(position));
    };
}

// Installs a file dialog that answers with a fixed path and records what it was shown.
class DialogScope {
public:
    // The installed function captures `this`, so the scope must stay at its address while
    // installed. The callback runs before the dialog function returns, which makes the dialog
    // synchronous for the tests.
    explicit DialogScope(std::filesystem::path answer)
    {
        SetOpenFileDialogFunction([this, answer](const std::string& caption,
                                                 const std::vector<FileDialogFilter>& filters,
                                                 const FileDialogCallback& callback) {
            mCaption = caption;
            mFilters = filters;
            callback(answer);
        });
    }
    // Restores an empty function so that later tests reach the host's own dialog again.
    ~DialogScope() { SetOpenFileDialogFunction({}); }

    // Caption and filters from the most recent dialog call, left empty when no dialog was shown.
    std::string mCaption;
    std::vector<FileDialogFilter> mFilters;
};

TEST(ParametersManagerTest, SecondChangedHandlerForAPositionIsRefused)
{
    TestManager manager(Document({Param("Checkbox", 1), Param("Checkbox", 2)}));
    manager.InitFor(HostApplication::AfterEffects);
    std::vector<std::string> calls;
    manager.RegisterParameterChangedHandler(1, Recorder(calls, "first"));

    // The second registration throws, and the first handler stays in place.
    try {
        manager.RegisterParameterChangedHandler(1, Recorder(calls, "second"));
        FAIL() << "second handler accepted";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(),
                    HasSubstr("ko::ParametersManagerBase::RegisterParameterChangedHandler() with message "
                              "\"UpdateUI handler for parameter 1 already registered\""));
    }
    RecordingGetter getter(manager);
    RecordingSetter setter(manager);
    manager.OnParameterChanged(getter, setter, 1);
    // Position 0 has no handler, so this call does nothing.
    manager.OnParameterChanged(getter, setter, 0);
    EXPECT_THAT(calls, ElementsAre("first 1"));
}

TEST(ParametersManagerTest, UpdateUIRunsHandlersInOrderAndStopsAtAFailure)
{
    TestManager manager(Document({Param("Checkbox", 1)}));
    manager.InitFor(HostApplication::AfterEffects);
    std::vector<int> order;
    manager.RegisterUpdateUIHandler(
        [&](const ParameterCurrentValueGetter&, ParameterProperties&) { order.push_back(1); });
    manager.RegisterUpdateUIHandler([&](const ParameterCurrentValueGetter&, ParameterProperties&) {
        order.push_back(2);
        throw std::runtime_error("rule failed");
    });
    manager.RegisterUpdateUIHandler(
        [&](const ParameterCurrentValueGetter&, ParameterProperties&) { order.push_back(3); });
    RecordingGetter getter(manager);
    RecordingProperties properties(manager);

    // Handlers run in registration order. The second handler's exception propagates out of
    // UpdateUI, so the third never runs.
    EXPECT_THROW(manager.UpdateUI(getter, properties), std::runtime_error);
    EXPECT_THAT(order, ElementsAre(1, 2));
}

TEST(ParametersManagerTest, FilePathOnAfterEffectsSkipsItsButtons)
{
    TestManager manager(Document(
        {Param("SourceClip", 1), ManagerFilePath(2, 2, 3), Param("Button", 3), Param("Button", 4), Param("Checkbox", 5)}));
    manager.InitFor(HostApplication::AfterEffects);
    RecordingDefiner definer;
    manager.DefineParameters(definer);

    // On After Effects the FilePath's buttons get host index -1 and are not defined. The checkbox
    // at position 4 therefore takes host index 2, right after the SourceClip (0) and the FilePath
    // (1).
    EXPECT_EQ(manager.GetDescriptions()[2].hostIndex, -1);
    EXPECT_EQ(manager.GetDescriptions()[3].hostIndex, -1);
    EXPECT_EQ(manager.GetDescriptions()[4].hostIndex, 2);
    EXPECT_THAT(definer.mCalls, ElementsAre("SourceClip 1", "FilePath 2", "Checkbox 5 ''"));
}

TEST(ParametersManagerTest, FilePathButtonOutsideTheListFailsInit)
{
    TestManager manager(Document({ManagerFilePath(1, 1, 3), Param("Button", 2), Param("Button", 3)}));
    // The reset button index 3 is past the three-element list, and InitFor throws out_of_range.
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<std::out_of_range>("invalid vector subscript"));
}

class FilePathButtonsTest : public ::testing::Test {
protected:
    FilePathButtonsTest()
        : mManager(Document({Param("SourceClip", 1), ManagerFilePath(2, 2, 3), Param("Button", 3), Param("Button", 4)}))
        , mPlugin(mManager)
        , mGetter(mManager)
        , mSetter(mManager)
        , mHostCall(&mPlugin)
    {
        // Final Cut gives the FilePath's buttons host slots, unlike After Effects.
        mManager.InitFor(HostApplication::FinalCut);
    }

    TestManager mManager;
    FakePlugin mPlugin;
    RecordingGetter mGetter;
    RecordingSetter mSetter;
    // Declared last, so it is constructed after mPlugin, whose address it holds.
    TestHostCall mHostCall;
};

TEST_F(FilePathButtonsTest, ButtonsTakeSlotsAfterThePathsTwo)
{
    // The path takes host indexes 1 and 2, so its buttons come after it at 3 and 4.
    EXPECT_EQ(mManager.GetDescriptions()[1].hostIndex, 1);
    EXPECT_EQ(mManager.GetDescriptions()[2].hostIndex, 3);
    EXPECT_EQ(mManager.GetDescriptions()[3].hostIndex, 4);
}

TEST_F(FilePathButtonsTest, OpenButtonSetsTheChosenPathThroughAFreshSetter)
{
    DialogScope dialog("/tmp/grade.cube");
    // Position 2 is the open button. It shows the FilePath's caption and filters, and the chosen
    // path is written through the plugin's own setter rather than the handler's setter.
    mManager.OnParameterChanged(mGetter, mSetter, 2);

    EXPECT_EQ(dialog.mCaption, "Pick a LUT");
    ASSERT_EQ(dialog.mFilters.size(), 1u);
    EXPECT_THAT(dialog.mFilters[0].extensions, ElementsAre("cube"));
    EXPECT_THAT(mPlugin.mSetterCalls, ElementsAre("FilePath 2 '/tmp/grade.cube'"));
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
}

TEST_F(FilePathButtonsTest, CancelledDialogKeepsThePath)
{
    // An empty answer leaves the path unchanged, and no setter call is made.
    DialogScope dialog("");
    mManager.OnParameterChanged(mGetter, mSetter, 2);
    EXPECT_EQ(dialog.mCaption, "Pick a LUT");
    EXPECT_THAT(mPlugin.mSetterCalls, IsEmpty());
}

// Without a replacement the host's own dialog is asked for, which this host call cannot serve: it has
// no host suites. (The host's dialog itself is tested over the host stand-in.)
TEST_F(FilePathButtonsTest, OpenButtonWithoutTheHostsDialogFails)
{
    // No DialogScope is installed, so the call takes the host-dialog path, which throws an int
    // whose value the test pins. No path is set.
    EXPECT_THAT([&] { mManager.OnParameterChanged(mGetter, mSetter, 2); }, Throws<int>(516));
    EXPECT_THAT(mPlugin.mSetterCalls, IsEmpty());
}

TEST_F(FilePathButtonsTest, ChosenPathNeedsAPluginObjectInTheHostCall)
{
    DialogScope dialog("/tmp/grade.cube");
    // The dialog answers, but the path cannot be written without a plug-in object in the host
    // call.
    mHostCall.SetPlugin(nullptr);
    EXPECT_THAT([&] { mManager.OnParameterChanged(mGetter, mSetter, 2); },
                ThrowsMessage<Exception>(HasSubstr("The current host call carries no plug-in object")));
}

TEST(PluginBaseAccessTest, OutsideAHostCallThereIsNoPluginObject)
{
    // With no TestHostCall active, GetPluginBase throws.
    EXPECT_THAT([] { GetPluginBase(); }, ThrowsMessage<Exception>(HasSubstr("Accessing 'in data' from non AE thread")));
}

TEST_F(FilePathButtonsTest, ResetButtonClearsThePathWithTheHandlersSetter)
{
    // Position 3 is the reset button. It clears the path through the setter passed to the handler,
    // unlike the open button.
    mManager.OnParameterChanged(mGetter, mSetter, 3);
    EXPECT_THAT(mSetter.mCalls, ElementsAre("ClearFilePath 2"));
}

TEST(ParametersManagerTest, Point3DefaultsFollowTheCameraKeysForTheHost)
{
    struct Case {
        json keys;
        HostApplication host;
        glm::vec3 expected;
    };
    // The camera keys choose the default per host. A camera position gives (0, 0, 1) on Nuke but
    // (0, 0, 0) on After Effects. When both offset and position are set, the offset's (0.5, 0.5,
    // 0) wins. The same side key can differ in sign and size between hosts, as in (1, 0, 0) on
    // DaVinci against (-2, 0, 0) on Nuke. A false key falls back to defaultX and defaultZ.
    const Case cases[] = {
        {{{"defaultCameraPosition", Value(true)}}, HostApplication::Nuke, {0, 0, 1}},
        {{{"defaultCameraPosition", Value(true)}}, HostApplication::AfterEffects, {0, 0, 0}},
        {{{"defaultCameraOffset", Value(true)}, {"defaultCameraPosition", Value(true)}},
         HostApplication::Nuke,
         {0.5f, 0.5f, 0}},
        {{{"defaultRightCameraPosition", Value(true)}}, HostApplication::DaVinci, {1, 0, 0}},
        {{{"defaultRightCameraPosition", Value(true)}}, HostApplication::Nuke, {-2, 0, 0}},
        {{{"defaultLeftCameraPosition", Value(true)}}, HostApplication::Nuke, {2, 0, 0}},
        {{{"defaultTopCameraPosition", Value(true)}}, HostApplication::Nuke, {0, 2, 0}},
        {{{"defaultBottomCameraPosition", Value(true)}}, HostApplication::DaVinci, {0, -1, 0}},
        {{{"defaultBackCameraPosition", Value(true)}}, HostApplication::Nuke, {0, 0, -2}},
        {{{"defaultFrontCameraPosition", Value(false)}, {"defaultX", Value(3)}, {"defaultZ", Value(4)}},
         HostApplication::AfterEffects,
         {3, 0, 4}},
    };
    for (const Case& c : cases) {
        // A fresh manager per case, since InitFor may run only once on a manager.
        TestManager manager(Document({ManagerPoint3(10, c.keys)}));
        manager.InitFor(c.host);
        EXPECT_EQ(manager.GetDefaultValueGetter().DoGetVec3(manager.GetDescriptions()[0]), c.expected) << c.keys.dump();
    }
}

TEST(ParametersManagerTest, DefaultsAreStoredByControlType)
{
    TestManager manager(Document({
        Slider("IntSlider", 1, {{"default", Value(7)}}),
        Slider("FloatSlider", 2, {{"default", Value(2.5)}}),
        Param("Angle", 3, {{"default", Value(90)}}),
        Param("Color", 4, {{"defaultRed", Value(1)}, {"defaultBlue", Value(0.5)}}),
        Param("Point2", 5, {{"defaultCameraOffset", Value(false)}, {"defaultY", Value(0.25)}}),
        Param("Point2", 6, {{"defaultCameraOffset", Value(true)}, {"defaultX", Value(9)}}),
        Param("Checkbox", 7, {{"default", Value(true)}}),
        Param("Popup", 8, {{"enum", Value({"A", "B", "C"})}, {"default", Value(2)}}),
        Param("Custom", 9, {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", {{"keys", json::array()}}}}),
        Param("OutputDepth", 10),
        ManagerAngle3D(20, {{"defaultX", Value(10)}, {"defaultY", Value(20)}, {"defaultZ", Value(30)}}),
    }));
    manager.InitFor(HostApplication::AfterEffects);
    const ParameterDefaultValueGetter& defaults = manager.GetDefaultValueGetter();

    // The getters here take positions. GetDouble(2) returns the angle's 90 as written, while
    // ResetToDefaults writes angle defaults converted, as the values tests show.
    EXPECT_EQ(defaults.GetInt(0), 7);
    EXPECT_EQ(defaults.GetDouble(1), 2.5);
    EXPECT_EQ(defaults.GetDouble(2), 90.0);
    EXPECT_EQ(defaults.GetVec3(3), glm::vec3(1, 0, 0.5f));
    EXPECT_EQ(defaults.GetVec2(4), glm::vec2(0, 0.25f));
    // With defaultCameraOffset true the Point2 ignores its defaultX of 9 and defaults to (0.5,
    // 0.5).
    EXPECT_EQ(defaults.GetVec2(5), glm::vec2(0.5f, 0.5f));
    EXPECT_TRUE(defaults.GetBool(6));
    EXPECT_EQ(defaults.GetPopup(7), 2);
    EXPECT_EQ(defaults.GetCustom(8), "{\"keys\":[]}");
    // OutputDepth is given the Skip flag and no host index, though its description lists no flags.
    EXPECT_THAT(manager.GetDescriptions()[9].flags, ElementsAre(ParameterFlag::Skip));
    EXPECT_EQ(manager.GetDescriptions()[9].hostIndex, -1);
    EXPECT_EQ(defaults.GetVec3(10), glm::vec3(10, 20, 30));
}

TEST(ParametersManagerTest, DefineParametersDefinesEveryControlWithItsDefault)
{
    const std::string description = Document({
        Param("SourceClip", 1),
        Slider("FloatSlider", 2, {{"flags", {"DisplayPercent"}}, {"default", Value(100)}, {"validMax", Value(1000)}}),
        Slider("IntSlider", 3, {{"validMin", Value(0)}, {"validMax", Value(2000)}, {"displayMax", Value(200)}}),
        ManagerAngle3D(10, {{"defaultX", Value(10)}, {"defaultY", Value(20)}, {"defaultZ", Value(30)}}),
        ManagerPoint3(20,
               {{"config", Value("Point2DFloatZ")},
                {"defaultX", Value(1)},
                {"defaultY", Value(2)},
                {"defaultZ", Value(50)}}),
        Param("Popup", 30, {{"enum", Value({"Linear", "sRGB"})}}),
        Param("Button", 31, {{"label", Value("Reset")}}),
        Param("Color", 32),
        Param("Camera3D", 33),
        Param("Checkbox", 34, {{"flags", {"Skip"}}}),
        Param("GroupBegin", 35),
        Param("ImagePreview", 36, {{"showControlIndex", -1}, {"masterControlIndexes", json::array()}}),
        Param("GroupEnd", 37),
        Param("VersionInfo", 38),
    });

    TestManager ae(description);
    ae.InitFor(HostApplication::AfterEffects);
    RecordingDefiner definer;
    ae.DefineParameters(definer);
    // On After Effects the skipped checkbox is left out, the Angle3D is defined as its three Angle
    // sub-controls, and the Point3 with config Point2DFloatZ defines only its xy point and z
    // slider. Unset valid bounds appear as the lowest and highest double. The percent slider's
    // default of 100 appears as d1, and the z slider's default of 50 appears as d0.5.
    EXPECT_THAT(definer.mCalls,
                ElementsAre("SourceClip 1", "FloatSlider 2 -1.79769e+308..1000 0..100 p1 d1",
                            "IntSlider 3 0..2000 0..200", "Angle 11 -90..90 d10",
                            "Angle 12 -1.79769e+308..1.79769e+308 d20", "Angle 13 -1.79769e+308..1.79769e+308 d30",
                            "Point2 21 (1, 2)", "FloatSlider 24 -1.79769e+308..1.79769e+308 0..100 p1 d0.5",
                            "Popup 30 Linear|sRGB", "Button 31 'Reset'", "Color 32", "Camera3D 33", "GroupBegin 35",
                            "ImagePreview 36", "GroupEnd 37", "VersionInfo 38"));

    TestManager nuke(description);
    nuke.InitFor(HostApplication::Nuke);
    RecordingDefiner nukeDefiner;
    nuke.DefineParameters(nukeDefiner);
    // Nuke defines the Angle3D as one control in the same log slot where After Effects began its
    // first sub-angle.
    EXPECT_EQ(nukeDefiner.mCalls[3], "Angle3D 10");
    EXPECT_EQ(nukeDefiner.mCalls[4], "Point2 21 (1, 2)");
}

TEST(ParametersManagerTest, SubControlOfTheWrongKindFailsDefinition)
{
    TestManager manager(Document({Param(
        "Angle3D", 10,
        {{"xControl", Param("Checkbox", 11)}, {"yControl", Param("Angle", 12)}, {"zControl", Param("Angle", 13)}})}));
    manager.InitFor(HostApplication::AfterEffects);
    RecordingDefiner definer;
    // InitFor accepts the Checkbox as xControl, and the wrong kind surfaces only when definition
    // casts it to an angle.
    EXPECT_THROW(manager.DefineParameters(definer), std::bad_cast);
}

class PluginManager : public TestManager {
public:
    using TestManager::TestManager;

    // Runs the registered handlers first, then shows position 1 only when the checkbox at position
    // 0 is true.
    void UpdateUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties) override
    {
        TestManager::UpdateUI(getter, properties);
        properties.Show(GetDescriptions()[1], getter.GetBool(0));
    }
};

TEST(ParametersManagerTest, InitialPropertiesRunThePluginsOwnRules)
{
    PluginManager manager(Document({Param("Checkbox", 1), Param("Color", 2), Param("Color", 3)}));
    manager.InitFor(HostApplication::AfterEffects);
    manager.RegisterUpdateUIHandler([](const ParameterCurrentValueGetter&, ParameterProperties& properties) {
        properties.Enable(properties.GetDescription(2), false);
    });
    // Initial properties run both the overridden UpdateUI and the registered handlers. The
    // checkbox has no default given, so the colour at position 1 is hidden. Position 2 is disabled
    // but stays visible.
    const OwningPtr<ParameterInitialProperties> properties = manager.MakeInitialProperties();

    EXPECT_FALSE(properties->IsVisible(manager.GetDescriptions()[1]));
    EXPECT_FALSE(properties->DoIsEnabled(manager.GetDescriptions()[2]));
    EXPECT_TRUE(properties->IsVisible(manager.GetDescriptions()[2]));
}

TEST(ParametersManagerTest, InitRunsOnlyOnce)
{
    TestManager manager(Document({Param("Checkbox", 1)}));
    manager.InitFor(HostApplication::AfterEffects);
    EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                ThrowsMessage<Exception>(HasSubstr("The parameters manager is already initialised")));
    // The refused second InitFor leaves the first initialisation's single description in place.
    EXPECT_EQ(manager.GetDescriptions().size(), 1u);
}

TEST(ParametersManagerTest, FailedInitLeavesTheManagerAsBefore)
{
    // The custom type registers a handler while the description is read, before a later
    // parameter fails.
    TestManager manager(Document(
        {Param("Custom", 1, {{"valueType", "Wave"}, {"default", 0}}), Param("Checkbox", 2), Param("Checkbox", 1)}));
    std::vector<std::string> calls;
    // Handlers can be registered before InitFor, and this one must survive the failed init.
    manager.RegisterParameterChangedHandler(5, Recorder(calls, "before"));
    ParametersManagerBase::CustomParameterType wave;
    wave.settingsFactory = [](const ParameterDescription&, const json&) {
        return MakeOwning<ParameterCustomSettings>();
    };
    wave.onLoad = [&calls](ParametersManagerBase& loading, const ParameterDescription&, const json&) {
        loading.RegisterParameterChangedHandler(1, Recorder(calls, "loaded"));
        loading.RegisterUpdateUIHandler(
            [&calls](const ParameterCurrentValueGetter&, ParameterProperties&) { calls.push_back("ui"); });
    };
    manager.RegisterCustomParameterType("Wave", wave);

    EXPECT_THROW(manager.InitFor(HostApplication::AfterEffects), Exception);
    EXPECT_THAT(manager.GetDescriptions(), IsEmpty());
    EXPECT_EQ(manager.FindIndexByUniqueID(1), std::nullopt);
    EXPECT_EQ(manager.GetNextHostIndex(), 0);
    EXPECT_THROW(manager.GetDefaultValueGetter(), Exception);
    EXPECT_THROW(manager.GetContentProvider(), Exception);

    // The corrected description loads into the same manager, and only its handlers exist.
    manager.mDescription =
        Document({Param("Custom", 1, {{"valueType", "Wave"}, {"default", 0}}), Param("Checkbox", 2)});
    manager.InitFor(HostApplication::AfterEffects);
    RecordingGetter getter(manager);
    RecordingSetter setter(manager);
    RecordingProperties properties(manager);
    manager.OnParameterChanged(getter, setter, 1);
    manager.OnParameterChanged(getter, setter, 5);
    manager.UpdateUI(getter, properties);
    // Each handler fires once, which shows the handlers from the failed load were dropped rather
    // than kept alongside the new ones.
    EXPECT_THAT(calls, ElementsAre("loaded 1", "before 5", "ui"));
}

TEST(ParametersManagerTest, UnassignedHostIndexIsAnError)
{
    TestManager manager(Document({Param("SourceClip", 1), Param("Checkbox", 2, {{"flags", {"Skip"}}})}));
    manager.InitFor(HostApplication::AfterEffects);
    // The skipped checkbox gets no host index, so index 1 belongs to no parameter and the lookup
    // throws.
    EXPECT_EQ(manager.GetDescriptionByHostIndex(0).uniqueID, 1);
    EXPECT_THAT([&] { manager.GetDescriptionByHostIndex(1); },
                ThrowsMessage<Exception>(HasSubstr("No parameter has the host index 1")));
}

} // namespace
} // namespace ko::test
