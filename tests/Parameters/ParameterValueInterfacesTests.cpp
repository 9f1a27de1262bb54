/*
 * Exercises the parameter value interfaces against a fixture document of nineteen parameters. Fake
 * getters, setters and property objects record each host call as text, so each test checks both
 * the returned value and the exact sequence of host reads or writes. The tests cover spatial
 * scaling of points and coordinate sliders, and composite controls spread over several host
 * sub-controls. They also cover parameters without a host slot that fall back to defaults,
 * adapters that read a temporal getter at a host call's time, and the SpatialValues and
 * SliderRangeExtender helpers. Numbers in recorded calls match the fixture's unique IDs, not its
 * positions.
 */
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/SliderRangeExtender.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <stdexcept>

namespace ko::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Builds a Point3 parameter whose four sub-controls take the next four unique IDs: a Point2 at
// uniqueID + 1, then x, y and z sliders at + 2, + 3 and + 4.
json ValuesPoint3(int uniqueID, const std::string& config, json more = json::object())
{
    // json update replaces existing keys, so a "config" or sub-control key passed in more is
    // overwritten here, while other keys such as flags or defaultX survive.
    more.update({{"config", Value(config)},
                 {"xyControl", Param("Point2", uniqueID + 1)},
                 {"xControl", Slider(uniqueID + 2)},
                 {"yControl", Slider(uniqueID + 3)},
                 {"zControl", Slider(uniqueID + 4)}});
    return Param("Point3", uniqueID, more);
}

// What the host binding gives its getters and setters for a 1920 x 1080 composition.
SpatialValues CompositionSpatialValues()
{
    SpatialValues values;
    // Z is divided by the height as well, so a host depth of 270 reads as 270 / 1080 = 0.25.
    values.mPointScale = {true, {1.0f / 1920.0f, 1.0f / 1080.0f, 1.0f / 1080.0f}};
    return values;
}

class ValueInterfacesTest : public ::testing::Test {
protected:
    // The trailing numbers are the positions that At and the tests use. Entries flagged Skip
    // behave in the tests below as parameters with no host slot.
    ValueInterfacesTest()
        : mManager(Document({
              Param("SourceClip", 1),                                           // 0
              Slider(2, {{"flags", {"ZCoordinate", "XCoordinate"}}}),           // 1
              Slider(3, {{"flags", {"YCoordinate"}}}),                          // 2
              Param("Point2", 4),                                               // 3
              Param("Point2", 5, {{"flags", {"SerializeAbsoluteCoordinate"}}}), // 4
              ValuesPoint3(10, "Point3D"),                                            // 5
              ValuesPoint3(20, "Point2DFloatZ"),                                      // 6
              ValuesPoint3(30, "FloatXYZ"),                                           // 7
              Param("Angle3D", 40,
                    {{"xControl", Param("Angle", 41)},
                     {"yControl", Param("Angle", 42)},
                     {"zControl", Param("Angle", 43)},
                     {"defaultX", Value(90)}}),                                             // 8
              Param("Color", 50),                                                           // 9
              Param("Checkbox", 51, {{"flags", {"Skip"}}, {"default", Value(true)}}),       // 10
              Param("Color", 52, {{"flags", {"Skip"}}}),                                    // 11
              ValuesPoint3(60, "Point2DFloatZ", {{"flags", {"Skip"}}, {"defaultX", Value(960)}}), // 12
              Param("FilePath", 70,
                    {{"openButtonIndex", 14},
                     {"resetButtonIndex", 15},
                     {"openDialog", {{"caption", "Open"}, {"filters", json::array()}}}}), // 13
              Param("Button", 71),                                                        // 14
              Param("Button", 72),                                                        // 15
              Param("VersionInfo", 80),                                                   // 16
              Param("Angle", 90, {{"flags", {"Skip"}}, {"default", Value(90)}}),          // 17
              Slider(91),                                                                 // 18
          }))
    {
        // Every test builds its accessors on this manager after it has been initialised for this
        // host.
        mManager.InitFor(HostApplication::FinalCut);
    }

    // Uses unchecked operator[], so callers must pass a position from 0 to 18; range errors are
    // only tested through the getter and setter.
    const ParameterDescription& At(int32_t position) const
    {
        return mManager.GetDescriptions()[static_cast<std::size_t>(position)];
    }

    TestManager mManager;
};

// Position 1 carries both the Z and X flags yet reads with the x factor 2, not the z factor 4,
// while position 2 with Y uses 3.
TEST_F(ValueInterfacesTest, CoordinateSlidersScaleByTheirFirstAxisOfTheAbsoluteScale)
{
    SpatialValues spatial;
    spatial.mAbsoluteScale = {true, {2.0f, 3.0f, 4.0f}};
    RecordingGetter getter(mManager, spatial);
    getter.mDoubles = {{2, 10.0}, {3, 10.0}, {91, 10.0}};

    EXPECT_EQ(getter.GetDouble(1), 20.0);
    EXPECT_EQ(getter.GetFloat(2), 30.0f);
    EXPECT_EQ(getter.GetDouble(18), 10.0);

    // Writes divide by the same factor: 20 / 2 = 10 and 30 / 3 = 10, sent to unique IDs 2 and 3.
    RecordingSetter setter(mManager, spatial);
    setter.SetDouble(1, 20.0);
    setter.SetDouble(2, 30.0);
    EXPECT_THAT(setter.mCalls, ElementsAre("Double 2 10", "Double 3 10"));

    // With the absolute scale disabled the flagged slider passes the host value through unchanged.
    spatial.mAbsoluteScale.mEnabled = false;
    RecordingGetter unscaled(mManager, spatial);
    unscaled.mDoubles = {{2, 10.0}};
    EXPECT_EQ(unscaled.GetDouble(1), 10.0);
}

TEST_F(ValueInterfacesTest, PointsScaleToFractionsOfTheComposition)
{
    RecordingGetter getter(mManager, CompositionSpatialValues());
    getter.mVec2s = {{4, {960.0f, 540.0f}}, {5, {960.0f, 540.0f}}};
    getter.mVec3s = {{10, {960.0f, 540.0f, 270.0f}}};

    // Point scaling turns host pixels into fractions of the composition: 960 / 1920 = 0.5 and 540
    // / 1080 = 0.5.
    EXPECT_EQ(getter.GetVec2(3), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(getter.GetVec2Absolute(3), glm::vec2(960.0f, 540.0f));
    // Position 4 has SerializeAbsoluteCoordinate, so even the plain getter returns host pixels.
    EXPECT_EQ(getter.GetVec2(4), glm::vec2(960.0f, 540.0f));
    EXPECT_EQ(getter.GetVec3(5), glm::vec3(0.5f, 0.5f, 0.25f));
    EXPECT_EQ(getter.GetVec3Absolute(5), glm::vec3(960.0f, 540.0f, 270.0f));

    RecordingSetter setter(mManager, CompositionSpatialValues());
    // Setting multiplies back by the composition size, while SetVec3Absolute writes its value
    // untouched.
    setter.SetVec2(3, {0.5f, 0.5f});
    setter.SetVec3(5, {0.5f, 0.5f, 0.25f});
    setter.SetVec3Absolute(5, {1.0f, 2.0f, 3.0f});
    EXPECT_THAT(setter.mCalls, ElementsAre("Vec2 4 (960, 540)", "Vec3 10 (960, 540, 270)", "Vec3 10 (1, 2, 3)"));
}

TEST_F(ValueInterfacesTest, CompositeControlsReadAndWriteTheirSubControlsInOrder)
{
    RecordingGetter getter(mManager, CompositionSpatialValues());
    getter.mVec2s = {{21, {960.0f, 540.0f}}};
    getter.mDoubles = {{24, 270.0}, {32, 1.0}, {33, 2.0}, {34, 3.0}, {41, 0.5}, {42, 1.5}, {43, 2.5}};

    // Point2DFloatZ joins the Point2 sub-control 21 with the z slider 24: (960, 540) and 270
    // become (0.5, 0.5, 0.25).
    EXPECT_EQ(getter.GetVec3(6), glm::vec3(0.5f, 0.5f, 0.25f));
    // GetPoint3 returns the FloatXYZ sliders 32 to 34 as the host holds them, without point
    // scaling.
    EXPECT_EQ(getter.GetPoint3(At(7)), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(getter.GetVec3(8), glm::vec3(0.5f, 1.5f, 2.5f));
    // Sub-controls are read in their declared order: xy before z, then x, y, z. The Angle3D values
    // come back unscaled.
    EXPECT_THAT(getter.mCalls,
                ElementsAre("Vec2 21", "Double 24", "Double 32", "Double 33", "Double 34", "Double 41", "Double 42",
                            "Double 43"));

    RecordingSetter setter(mManager, CompositionSpatialValues());
    setter.SetVec3(6, {0.5f, 0.5f, 0.25f});
    // SetVec3 does scale: 1 / 1920 times 1920 writes 1 to slider 32, and 2 / 1080 and 3 / 1080
    // become 2 and 3.
    setter.SetVec3(7, {1.0f / 1920.0f, 2.0f / 1080.0f, 3.0f / 1080.0f});
    setter.SetVec3(8, {0.5f, 1.5f, 2.5f});
    EXPECT_THAT(setter.mCalls,
                ElementsAre("Vec2 21 (960, 540)", "Double 24 270", "Double 32 1", "Double 33 2", "Double 34 3",
                            "Double 41 0.5", "Double 42 1.5", "Double 43 2.5"));
}

// Every parameter here is flagged Skip, so no write reaches the host, whether through a position
// or a description.
TEST_F(ValueInterfacesTest, SetterLeavesParametersWithoutHostSlotAlone)
{
    RecordingSetter setter(mManager, CompositionSpatialValues());
    setter.SetBool(10, false);
    setter.SetVec3(11, {1.0f, 0.0f, 0.0f});
    setter.SetVec3(12, {0.5f, 0.5f, 0.5f});
    setter.SetPoint3(At(12), {1.0f, 1.0f, 1.0f});
    setter.SetDouble(17, 1.0);
    EXPECT_THAT(setter.mCalls, IsEmpty());
}

TEST_F(ValueInterfacesTest, GetterAnswersParametersWithoutHostSlotWithTheirDefaults)
{
    RecordingGetter getter(mManager, CompositionSpatialValues());

    // Each value comes from the description's default without any host read.
    EXPECT_TRUE(getter.GetBool(10));
    EXPECT_EQ(getter.GetVec3(11), glm::vec3(0.0f));
    // The defaultX of 960 goes through point scaling as well: 960 / 1920 = 0.5.
    EXPECT_EQ(getter.GetVec3(12), glm::vec3(0.5f, 0.0f, 0.0f));
    // The Angle default of 90 comes back from this getter as half pi radians.
    EXPECT_DOUBLE_EQ(getter.GetDouble(17), glm::half_pi<double>());
    EXPECT_THAT(getter.mCalls, IsEmpty());
    // The default value getter answers in the description's own units.
    EXPECT_EQ(mManager.GetDefaultValueGetter().GetDouble(17), 90.0);
}

// Spatial values are unavailable here, yet nothing throws, because colours, angles and an
// unflagged slider never consult the spatial scale.
TEST_F(ValueInterfacesTest, ColoursAndAnglesAreNeverScaled)
{
    SpatialValues unavailable = CompositionSpatialValues();
    unavailable.mMode = SpatialValues::kModeUnavailable;
    RecordingGetter getter(mManager, unavailable);
    getter.mVec3s = {{50, {0.2f, 0.4f, 0.6f}}};
    getter.mDoubles = {{41, 1.0}, {42, 2.0}, {43, 3.0}, {91, 7.0}};

    EXPECT_EQ(getter.GetVec3(9), glm::vec3(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(getter.GetVec3(8), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(getter.GetDouble(18), 7.0);
}

TEST_F(ValueInterfacesTest, ScaledAccessFailsWhenSpatialValuesAreUnavailable)
{
    SpatialValues spatial;
    spatial.mMode = SpatialValues::kModeUnavailable;
    RecordingGetter getter(mManager, spatial);
    getter.mVec2s = {{4, {1.0f, 1.0f}}};
    getter.mDoubles = {{2, 1.0}};
    // The message names the parameter as "Parameter 4", the same form that GetLabel returns for a
    // skipped parameter with unique ID 51.
    EXPECT_THAT([&] { getter.GetVec2(3); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get spacial parameter Parameter 4\"")));
    // A coordinate-flagged slider also needs the spatial values, so it fails the same way as a
    // point.
    EXPECT_THAT([&] { getter.GetDouble(1); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get spacial parameter Parameter 2\"")));

    // A mode value the code does not recognise makes writes fail with its number in the message.
    spatial.mMode = 7;
    RecordingSetter setter(mManager, spatial);
    EXPECT_THAT(
        [&] {
            setter.SetVec2(3, {1.0f, 1.0f});
        },
        ThrowsMessage<Exception>(HasSubstr("\"Unexpected spatial values processing mode of 7\"")));
}

TEST_F(ValueInterfacesTest, UnknownCompositeConfigsFail)
{
    // Each description gets a config value that matches none of its type's configs. The getter,
    // setter and properties all reject it with the same type-specific message.
    ParameterDescription angles;
    angles.controlType = ParameterControlType::Angle3D;
    angles.hostIndex = 3;
    angles.settings = MakeOwningAs<ParameterSettings, ParameterAngle3DSettings>();
    angles.GetSettings<ParameterAngle3DSettings>().config = 2;
    ParameterDescription point;
    point.controlType = ParameterControlType::Point3;
    point.hostIndex = 3;
    point.settings = MakeOwningAs<ParameterSettings, ParameterPoint3Settings>();
    point.GetSettings<ParameterPoint3Settings>().config = 3;
    ParameterDescription path;
    path.controlType = ParameterControlType::FilePath;
    path.hostIndex = 3;
    path.settings = MakeOwningAs<ParameterSettings, ParameterFilePathSettings>();
    path.GetSettings<ParameterFilePathSettings>().config = 2;

    RecordingGetter getter(mManager);
    RecordingSetter setter(mManager);
    RecordingProperties properties(mManager);
    const auto angle3 = HasSubstr("\"Unexpected Angle3 config.\"");
    const auto point3 = HasSubstr("\"Unexpected Point3 config.\"");
    EXPECT_THAT([&] { getter.GetAngle3(angles); }, ThrowsMessage<Exception>(angle3));
    EXPECT_THAT([&] { setter.SetAngle3(angles, {}); }, ThrowsMessage<Exception>(angle3));
    EXPECT_THAT([&] { properties.Show(angles, true); }, ThrowsMessage<Exception>(angle3));
    EXPECT_THAT([&] { getter.GetPoint3(point); }, ThrowsMessage<Exception>(point3));
    EXPECT_THAT([&] { setter.SetPoint3(point, {}); }, ThrowsMessage<Exception>(point3));
    EXPECT_THAT([&] { properties.IsVisible(point); }, ThrowsMessage<Exception>(point3));
    EXPECT_THAT([&] { properties.Enable(path, true); },
                ThrowsMessage<Exception>(HasSubstr("\"Unexpected FilePath config.\"")));
}

TEST_F(ValueInterfacesTest, PropertiesReachTheHostControlsOfCompositeParameters)
{
    RecordingProperties properties(mManager);
    // A Point2DFloatZ reaches its xy and z host controls, and a FilePath enables its two buttons
    // before the path itself. Angle3D shows all three angles, and a Point3D config is a single
    // host control under its own ID.
    properties.Show(At(6), false);
    properties.Enable(At(13), true);
    properties.Show(At(8), true);
    properties.Enable(At(5), false);
    EXPECT_THAT(properties.mCalls,
                ElementsAre("Show 21 false", "Show 24 false", "Enable 71 true", "Enable 72 true", "Enable 70 true",
                            "Show 41 true", "Show 42 true", "Show 43 true", "Enable 10 false"));

    properties.mCalls.clear();
    // Queries ask only one host control. For Angle3D it is the first angle (41), for FloatXYZ the
    // x slider (32), and for FilePath the path slot (70).
    EXPECT_TRUE(properties.IsVisible(At(8)));
    EXPECT_TRUE(properties.IsVisible(At(7)));
    EXPECT_TRUE(properties.IsVisible(At(13)));
    // The label of a Point2DFloatZ is read from its xy sub-control.
    EXPECT_EQ(properties.GetLabel(At(6)), "label");
    EXPECT_THAT(properties.mCalls, ElementsAre("IsVisible 41", "IsVisible 32", "IsVisible 70", "GetLabel 21"));
}

TEST_F(ValueInterfacesTest, VersionInfoLabelIsTheVersionText)
{
    RecordingProperties properties(mManager);
    // The label comes from the manager without any host query.
    EXPECT_EQ(properties.GetLabel(At(16)), "v2.3.4beta");
    EXPECT_THAT(properties.mCalls, IsEmpty());
}

TEST_F(ValueInterfacesTest, PropertiesLeaveParametersWithoutHostSlotAlone)
{
    RecordingProperties properties(mManager);
    properties.Show(At(10), true);
    properties.Enable(At(12), true);
    // A parameter with no host slot reports itself as hidden and answers its label with its own
    // name.
    EXPECT_FALSE(properties.IsVisible(At(11)));
    EXPECT_EQ(properties.GetLabel(At(10)), "Parameter 51");
    EXPECT_THAT(properties.mCalls, IsEmpty());
}

TEST_F(ValueInterfacesTest, FilePathsHoldTheOnePathOrNone)
{
    RecordingGetter getter(mManager);
    // When the host holds no path for slot 70 the list is empty; once set, it holds exactly that
    // one path.
    EXPECT_THAT(getter.GetFilePaths(13, false), IsEmpty());
    getter.mPaths[70] = "/luts/a.cube";
    EXPECT_THAT(getter.GetFilePaths(13, true), ElementsAre(std::filesystem::path("/luts/a.cube")));
    EXPECT_EQ(getter.GetFilePath(13, true), "/luts/a.cube");
}

TEST_F(ValueInterfacesTest, PositionsOutsideTheListAreRefused)
{
    RecordingGetter getter(mManager);
    RecordingSetter setter(mManager);
    // The fixture has positions 0 to 18, so both -1 and 19 lie outside the list and are refused by
    // getter and setter alike.
    EXPECT_THAT([&] { getter.GetDescription(-1); }, ThrowsMessage<std::out_of_range>("invalid vector subscript"));
    EXPECT_THAT([&] { getter.GetInt(19); }, ThrowsMessage<std::out_of_range>("invalid vector subscript"));
    EXPECT_THAT([&] { setter.SetInt(19, 1); }, ThrowsMessage<std::out_of_range>("invalid vector subscript"));
}

// Answers from values keyed by unique ID and records the time of each read.
class RecordingTemporalGetter : public ParameterTemporalValueGetter {
public:
    // Records into a vector owned by the caller, which must outlive this getter.
    RecordingTemporalGetter(const ParametersManagerBase& manager, std::vector<std::string>& calls,
                            const SpatialValues& spatialValues = {})
        : ParameterTemporalValueGetter(manager, spatialValues)
        , mCalls(calls)
    {
    }

    int32_t DoGetInt(const ParameterDescription& description, const Time& time) const override
    {
        // The comma operator runs Record first and then returns the fixed value, so each read both
        // logs and answers a constant.
        return Record("Int", description, time), 1;
    }
    double DoGetDouble(const ParameterDescription& description, const Time& time) const override
    {
        return Record("Double", description, time), 2.0;
    }
    glm::vec2 DoGetVec2(const ParameterDescription& description, const Time& time) const override
    {
        return Record("Vec2", description, time), glm::vec2(3.0f);
    }
    glm::vec3 DoGetVec3(const ParameterDescription& description, const Time& time) const override
    {
        return Record("Vec3", description, time), glm::vec3(4.0f);
    }
    bool DoGetBool(const ParameterDescription& description, const Time& time) const override
    {
        return Record("Bool", description, time), true;
    }
    std::filesystem::path DoGetFilePath(const ParameterDescription& description, const Time& time,
                                        bool /*reportErrors*/) const override
    {
        return Record("FilePath", description, time), "/a";
    }
    std::filesystem::path DoGetClipFilePath(const ParameterDescription& description, const Time& time) const override
    {
        return Record("ClipFilePath", description, time), "/clip";
    }
    bool DoHasClip(const ParameterDescription& description, const Time& time) const override
    {
        return Record("HasClip", description, time), true;
    }
    int32_t DoGetPopup(const ParameterDescription& description, const Time& time) const override
    {
        return Record("Popup", description, time), 5;
    }
    std::string DoGetCustom(const ParameterDescription& description, const Time& time) const override
    {
        return Record("Custom", description, time), "{}";
    }

private:
    void Record(const char* operation, const ParameterDescription& description, const Time& time) const
    {
        // Logs the operation, unique ID and time as mTime/mTimeScale, for example "Double 91 at
        // 48/24".
        mCalls.push_back(fmt::format("{} {} at {}/{}", operation, description.uniqueID, time.mTime, time.mTimeScale));
    }

    std::vector<std::string>& mCalls;
};

TEST_F(ValueInterfacesTest, CurrentValuesFromATemporalGetterAreReadAtTheHostCallsTime)
{
    std::vector<std::string> calls;
    std::optional<ParameterCurrentValueGetterFromTemporal> owning;
    std::optional<ParameterCurrentValueGetterFromTemporal> borrowing;
    RecordingTemporalGetter borrowed(mManager, calls);
    {
        // The host call exists only inside this block, and both adapters are built within it.
        TestHostCall call(nullptr, {48, 1, 24});
        // One adapter owns its temporal getter, the other borrows one that must outlive it.
        owning.emplace(mManager, SpatialValues{},
                       MakeOwningAs<ParameterTemporalValueGetter, RecordingTemporalGetter>(mManager, calls));
        borrowing.emplace(mManager, CompositionSpatialValues(), borrowed);
    }

    // These reads happen after the host call has ended, yet every one is recorded at 48/24, the
    // time taken when the adapter was built.
    EXPECT_EQ(owning->GetDouble(18), 2.0);
    EXPECT_TRUE(owning->GetFilePath(13, false) == "/a");
    // The borrowing adapter applies its own composition scaling to the temporal getter's constant
    // vec2(3).
    EXPECT_EQ(borrowing->GetVec2(3), glm::vec2(3.0f) * glm::vec2(1.0f / 1920.0f, 1.0f / 1080.0f));
    EXPECT_EQ(owning->GetTime().mTime, 48);
    EXPECT_THAT(calls, ElementsAre("Double 91 at 48/24", "FilePath 70 at 48/24", "Vec2 4 at 48/24"));
}

TEST_F(ValueInterfacesTest, TemporalGetterReadsAtTheGivenTime)
{
    std::vector<std::string> calls;
    SpatialValues spatial;
    spatial.mAbsoluteScale = {true, {0.5f, 1.0f, 1.0f}};
    RecordingTemporalGetter getter(mManager, calls, spatial);
    // Position 1 reads host slider 2 at the given time and scales it by the x factor: 2.0 * 0.5 =
    // 1.0.
    EXPECT_EQ(getter.GetFloat(1, {12, 1, 24}), 1.0f);
    // The skipped Angle answers its default of 90 as half pi with no host read, so only two calls
    // are recorded.
    EXPECT_FLOAT_EQ(getter.GetFloat(17, {12, 1, 24}), glm::half_pi<float>());
    EXPECT_THAT(getter.DoGetFilePaths(At(13), {3, 1, 24}, false), ElementsAre(std::filesystem::path("/a")));
    EXPECT_THAT(calls, ElementsAre("Double 2 at 12/24", "FilePath 70 at 3/24"));
}

TEST_F(ValueInterfacesTest, TemporalAdapterNeedsAHostCall)
{
    std::vector<std::string> calls;
    RecordingTemporalGetter getter(mManager, calls);
    // With no host call active, construction itself throws, before any value is read.
    EXPECT_THAT([&] { ParameterCurrentValueGetterFromTemporal adapter(mManager, SpatialValues{}, getter); },
                ThrowsMessage<Exception>(HasSubstr("Accessing 'in data' from non AE thread")));
}

TEST(SpatialValuesTest, ScaleComponentsSelectAxes)
{
    const glm::vec3 scale{2.0f, 3.0f, 4.0f};
    // A scalar asked for All takes the x component.
    EXPECT_EQ(SpatialValues::GetScaleComponents<double>(scale, SpatialScaleComponents::All), 2.0);
    EXPECT_EQ(SpatialValues::GetScaleComponents<double>(scale, SpatialScaleComponents::X), 2.0);
    EXPECT_EQ(SpatialValues::GetScaleComponents<double>(scale, SpatialScaleComponents::Y), 3.0);
    EXPECT_EQ(SpatialValues::GetScaleComponents<double>(scale, SpatialScaleComponents::Z), 4.0);
    EXPECT_EQ(SpatialValues::GetScaleComponents<glm::vec2>(scale, SpatialScaleComponents::All), glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(SpatialValues::GetScaleComponents<glm::vec3>(scale, SpatialScaleComponents::All), scale);

    // The message prints the selector's number, so Y shows as 2 and X as 1. A vector type accepts
    // only All.
    EXPECT_THAT([&] { SpatialValues::GetScaleComponents<glm::vec2>(scale, SpatialScaleComponents::Y); },
                ThrowsMessage<Exception>(HasSubstr("\"Unsupported spatial scale components of 2\"")));
    EXPECT_THAT([&] { SpatialValues::GetScaleComponents<glm::vec3>(scale, SpatialScaleComponents::X); },
                ThrowsMessage<Exception>(HasSubstr("\"Unsupported spatial scale components of 1\"")));
    // Values outside the enumeration give a different message from valid selectors that a type
    // does not support.
    for (const int selector : {4, -1}) {
        const auto components = static_cast<SpatialScaleComponents>(selector);
        const auto message = HasSubstr(fmt::format("\"Unexpected spatial scale components of {}\"", selector));
        EXPECT_THAT([&] { SpatialValues::GetScaleComponents<double>(scale, components); },
                    ThrowsMessage<Exception>(message));
        EXPECT_THAT([&] { SpatialValues::GetScaleComponents<glm::vec2>(scale, components); },
                    ThrowsMessage<Exception>(message));
    }
}

TEST(SliderRangeExtenderTest, WidensTowardTheValidRangeWhenEnabled)
{
    const SliderRangeExtender disabled;
    const SliderRangeExtender enabled(true);
    // The first pair is the valid range and the second the slider range. When disabled, the slider
    // range is returned as is.
    EXPECT_EQ(disabled.Extend(0, 2000, 0, 200), std::make_pair(0, 200));
    // Enabled, each end moves outward by twice the slider width: 200 wide gives 200 + 400 = 600,
    // and the minimum is held at the valid bound 0.
    EXPECT_EQ(enabled.Extend(0, 2000, 0, 200), std::make_pair(0, 600));
    // A width of 100 gives 0 - 200 = -200 and 100 + 200 = 300, both inside the valid range.
    EXPECT_EQ(enabled.Extend(-1000, 1000, 0, 100), std::make_pair(-200, 300));
    // The widened ends -200 and 300 are clamped to the valid bounds -50 and 120.
    EXPECT_EQ(enabled.Extend(-50, 120, 0, 100), std::make_pair(-50, 120));
    // The full int range must come back unchanged, without overflowing while widening.
    EXPECT_EQ(enabled.Extend(-2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647),
              std::make_pair(-2147483647 - 1, 2147483647));

    EXPECT_EQ(disabled.Extend(0.0, 10.0, 1.0, 2.0), std::make_pair(1.0, 2.0));
    // A width of 1 gives 1 - 2 = -1, clamped to 0, and 2 + 2 = 4.
    EXPECT_EQ(enabled.Extend(0.0, 10.0, 1.0, 2.0), std::make_pair(0.0, 4.0));
    // A slider already spanning the valid range up to tiny margins is expected back unchanged, not
    // clamped to (0, 1).
    EXPECT_EQ(enabled.Extend(0.0, 1.0, 1e-15, 1.0 - 1e-15), std::make_pair(1e-15, 1.0 - 1e-15));
}

} // namespace
} // namespace ko::test
