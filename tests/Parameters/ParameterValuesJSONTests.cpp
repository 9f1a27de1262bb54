/*
 * Tests saving parameter values to JSON, loading them back and resetting them to defaults, all on
 * one fixture list of nineteen parameters. A recording getter supplies values keyed by unique id.
 * A recording setter logs each write as a string, so a test can compare the exact order and
 * content of writes. Saving walks forward from a start position and writes one {"id", "value"}
 * element for each parameter that carries a value. Loading writes nothing when any element fails,
 * which the error table checks through an empty setter log. Resetting writes each default through
 * the same setter.
 */
#include "Parameters/ParameterFakes.h"

#include "Support/TempDir.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <glm/trigonometric.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace ko::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// One parameter of every value type, a nested group and parameters that carry no value.
class ParameterValuesTest : public ::testing::Test {
protected:
    // Each trailing number is the parameter's position in the list, and the position is always one
    // less than its unique id. The group at position 2 spans positions 3 to 10 and holds the
    // nested group at 5 to 8. The FilePath's button indexes name the two Button positions, 12 and
    // 13.
    ParameterValuesTest()
        : mManager(Document({
              Param("SourceClip", 1),                                                            // 0
              Slider("IntSlider", 2, {{"default", Value(5)}, {"validMin", Value(-5)}, {"validMax", Value(40)}}), // 1
              Param("GroupBegin", 3),                                                            // 2
              Slider("FloatSlider", 4,
                     {{"flags", {"DisplayPercent"}},
                      {"default", Value(50)},
                      {"validMin", Value(-20)},
                      {"validMax", Value(250)}}),                                                // 3
              Param("Point2", 5, {{"defaultX", Value(0.25)}}),                                   // 4
              Param("GroupBegin", 6),                                                            // 5
              Param("Color", 7, {{"defaultGreen", Value(1)}}),                                   // 6
              Param("Checkbox", 8, {{"default", Value(true)}}),                                  // 7
              Param("GroupEnd", 9),                                                              // 8
              Param("Popup", 10, {{"enum", Value({"A", "B"})}, {"default", Value(1)}}),          // 9
              Param("GroupEnd", 11),                                                             // 10
              Param("FilePath", 12,
                    {{"openButtonIndex", 12},
                     {"resetButtonIndex", 13},
                     {"openDialog", {{"caption", "Open"}, {"filters", json::array()}}}}),           // 11
              Param("Button", 13),                                                                  // 12
              Param("Button", 14),                                                                  // 13
              Param("Custom", 15,
                    {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", {{"keys", json::array()}}}}), // 14
              Param("Angle", 16, {{"default", Value(180)}}),                                        // 15
              Param("Checkbox", 17, {{"flags", {"Skip"}}}),                                         // 16
              Param("Camera3D", 18),                                                                // 17
              Param("VersionInfo", 19),                                                             // 18
          }))
        , mGetter(mManager)
        , mSetter(mManager)
    {
        // Saving, loading and resetting all use the descriptions that InitFor builds, so the
        // manager must be initialised for a host before any test body runs.
        mManager.InitFor(HostApplication::AfterEffects);

        // The getter maps are keyed by unique id, not position. Id 1 is the SourceClip at position
        // 0, and id 12 is the FilePath at position 11.
        mGetter.mPaths = {{1, "/footage/plate.exr"}, {12, "/luts/grade.cube"}};
        mGetter.mInts = {{2, 7}};
        // Id 4 is the percent slider, so 0.75 is already in value units. Id 16 is the angle, and
        // its 1.5 is saved unchanged.
        mGetter.mDoubles = {{4, 0.75}, {16, 1.5}};
        mGetter.mVec2s = {{5, {0.5f, 0.25f}}};
        mGetter.mVec3s = {{7, {1.0f, 0.5f, 0.0f}}};
        // Id 17 is the Skip-flagged checkbox. It gets a value here so that the full save shows a
        // skipped parameter is left out even when the getter could supply it.
        mGetter.mBools = {{8, true}, {17, true}};
        mGetter.mPopups = {{10, 1}};
        // A custom value arrives as JSON text, and saving parses it into a nested JSON value
        // rather than storing a string.
        mGetter.mCustoms = {{15, "{\"keys\": [1, 2]}"}};
    }

    // Holds the parsed descriptions that the getter and setter below are constructed against.
    TestManager mManager;
    RecordingGetter mGetter;
    RecordingSetter mSetter;
};

TEST_F(ParameterValuesTest, SavingEverythingWritesOneElementPerValue)
{
    // A start of -1 saves the whole list. Groups, buttons, the Camera3D, the VersionInfo and the
    // skipped checkbox give no element, which leaves ten elements in position order.
    const json saved = mManager.SaveValuesToJSON(mGetter, -1);
    EXPECT_EQ(saved, json::parse(R"([
        {"id": 1, "value": "/footage/plate.exr"},
        {"id": 2, "value": 7},
        {"id": 4, "value": 0.75},
        {"id": 5, "value": [0.5, 0.25]},
        {"id": 7, "value": [1.0, 0.5, 0.0]},
        {"id": 8, "value": true},
        {"id": 10, "value": 1},
        {"id": 12, "value": "/luts/grade.cube"},
        {"id": 15, "value": {"keys": [1, 2]}},
        {"id": 16, "value": 1.5}
    ])"));
    // The dump begins with `[{`, so finding "id" at offset 2 means "id" is the first key written
    // in the first element.
    EXPECT_EQ(saved.dump().find("\"id\""), 2u);
}

TEST_F(ParameterValuesTest, FilePathWithoutAPathWritesNothing)
{
    // With no path for id 12 the FilePath is left out of the save entirely, rather than written
    // with an empty string.
    mGetter.mPaths.erase(12);
    const json saved = mManager.SaveValuesToJSON(mGetter, -1);
    for (const json& element : saved) {
        EXPECT_NE(element["id"], 12);
    }
}

TEST_F(ParameterValuesTest, SavingAGroupWritesExactlyItsMembers)
{
    // Starting at a GroupBegin saves only the members up to its matching GroupEnd, including the
    // nested group. Position 2 stops at 10, and position 5 stops at 8, which gives ids 7 and 8.
    EXPECT_EQ(mManager.SaveValuesToJSON(mGetter, 2), json::parse(R"([
        {"id": 4, "value": 0.75}, {"id": 5, "value": [0.5, 0.25]}, {"id": 7, "value": [1.0, 0.5, 0.0]},
        {"id": 8, "value": true}, {"id": 10, "value": 1}
    ])"));
    EXPECT_EQ(mManager.SaveValuesToJSON(mGetter, 5),
              json::parse(R"([{"id": 7, "value": [1.0, 0.5, 0.0]}, {"id": 8, "value": true}])"));
}

TEST_F(ParameterValuesTest, SavingFromInsideAGroupGoesOnPastItsEnd)
{
    // Position 7 is a checkbox, not a GroupBegin, so saving runs on to the end of the list. That
    // gives ids 8, 10, 12, 15 and 16, five elements in all.
    const json saved = mManager.SaveValuesToJSON(mGetter, 7);
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0]["id"], 8);
    EXPECT_EQ(saved[1]["id"], 10);
    EXPECT_EQ(saved[4]["id"], 16);
}

TEST_F(ParameterValuesTest, StartOutsideTheListHandlesNothingOrFails)
{
    // Position 19 equals the list size and yields an empty array. Position -2 throws, so -1 is the
    // only negative start that means the whole list, for saving and resetting alike.
    EXPECT_EQ(mManager.SaveValuesToJSON(mGetter, 19), json::array());
    EXPECT_THAT([&] { mManager.SaveValuesToJSON(mGetter, -2); },
                ThrowsMessage<std::out_of_range>("invalid vector subscript"));
    EXPECT_THAT([&] { mManager.ResetToDefaults(mSetter, -2); },
                ThrowsMessage<std::out_of_range>("invalid vector subscript"));
}

TEST_F(ParameterValuesTest, CustomValueThatIsNoJsonFailsTheSave)
{
    mGetter.mCustoms[15] = "{keys";
    // The parse error from the custom text escapes the save, and no partial array is returned.
    EXPECT_THROW(mManager.SaveValuesToJSON(mGetter, -1), json::parse_error);
}

TEST_F(ParameterValuesTest, SavedValuesLoadBack)
{
    TempDir folder;
    // A FilePath value is loaded only when it names an existing file, so the round trip needs a
    // real file in a temporary folder.
    const std::filesystem::path lut = folder.Path() / "grade.cube";
    std::ofstream(lut) << "LUT";
    mGetter.mPaths[12] = lut;
    // With no path for id 1 the clip loads as an empty path. A missing file such as
    // '/footage/plate.exr' would instead be passed over.
    mGetter.mPaths.erase(1);

    // The custom value comes back re-serialised in compact form, and each write is logged in the
    // order of the saved array.
    mManager.LoadValuesFromJSON(mSetter, mManager.SaveValuesToJSON(mGetter, -1));
    EXPECT_THAT(mSetter.mCalls,
                ElementsAre("Clip 1 ''", "Int 2 7", "Double 4 0.75", "Vec2 5 (0.5, 0.25)", "Vec3 7 (1, 0.5, 0)",
                            "Bool 8 true", "Popup 10 1", "FilePath 12 '" + lut.string() + "'",
                            "Custom 15 Ramp {\"keys\":[1,2]}", "Double 16 1.5"));
}

// Whole numbers beyond 32 bits are ids that no parameter has; 4294967298 is 2 narrowed to 32 bits.
TEST_F(ParameterValuesTest, LoadingPassesOverUnknownIdsSkippedAndValuelessParameters)
{
    // Ids 17 (skipped) and 18 (Camera3D, which has no value) are ignored, as are ids no parameter
    // has, even in float form. The 18446744073709551615 element has no "value" yet is passed over
    // without error, because its id is unknown. Only id 2 is written.
    mManager.LoadValuesFromJSON(mSetter, json::parse(R"([
        {"id": 999, "value": 1}, {"id": 17, "value": false}, {"id": 18, "value": 3}, {"id": 4294967298, "value": 1},
        {"id": -2147483649, "value": 1}, {"id": 18446744073709551615}, {"id": 1e300, "value": 1},
        {"id": 4294967298.0, "value": 1}, {"id": 2, "value": 9}
    ])"));
    EXPECT_THAT(mSetter.mCalls, ElementsAre("Int 2 9"));
}

TEST_F(ParameterValuesTest, LoadingNothingChangesNothing)
{
    // A null, an empty array and an empty object all load as no elements. A non-empty object fails
    // instead, as the error table shows.
    mManager.LoadValuesFromJSON(mSetter, json());
    mManager.LoadValuesFromJSON(mSetter, json::array());
    mManager.LoadValuesFromJSON(mSetter, json::object());
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
}

TEST_F(ParameterValuesTest, PathsAreLoadedOnlyWhenEmptyOrNamingAFile)
{
    TempDir folder;
    // Only the empty path is written. A missing file, a folder and a clip path that does not exist
    // are each passed over silently rather than failing the load.
    mManager.LoadValuesFromJSON(mSetter,
                                json{{{"id", 12}, {"value", ""}},
                                     {{"id", 12}, {"value", (folder.Path() / "missing.cube").string()}},
                                     {{"id", 12}, {"value", folder.Path().string()}},
                                     {{"id", 1}, {"value", "/no/such/plate.exr"}}});
    EXPECT_THAT(mSetter.mCalls, ElementsAre("FilePath 12 ''"));
}

// An integer slider holds any 32-bit integer, beyond its valid range too; a popup holds its items.
TEST_F(ParameterValuesTest, WholeNumbersLoadInAnyNumberFormWithinAndBeyondASlidersRange)
{
    // 40.0 loads as the integer 40, and 41 loads even though it is past validMax 40. The id 10.0
    // is accepted as the integer id 10, and popup values 0 and 1 are the indexes of its two items.
    mManager.LoadValuesFromJSON(
        mSetter, json::parse(R"([{"id": 2, "value": -5}, {"id": 2, "value": 40.0}, {"id": 2, "value": 41},
                                  {"id": 2, "value": -2147483648}, {"id": 2, "value": 2147483647.0},
                                  {"id": 10.0, "value": 0}, {"id": 10, "value": 1}])"));
    EXPECT_THAT(mSetter.mCalls, ElementsAre("Int 2 -5", "Int 2 40", "Int 2 41", "Int 2 -2147483648",
                                            "Int 2 2147483647", "Popup 10 0", "Popup 10 1"));
}

// A slider holds any finite number, beyond its valid range too; angles and points what the host
// converts them to.
TEST_F(ParameterValuesTest, SliderNumbersLoadAsGivenAndAnglesAndPointsAsTheHostHoldsThem)
{
    // The angle bound is 2147483647 / 65536 ≈ 32767.99998 degrees, which glm::radians turns into ≈
    // 571.909. The angle is held in radians, so -32768 degrees loads as -571.909.
    const double maxDegrees = 2147483647.0 / 65536.0;
    // Slider 4 takes -0.2, 2.5, 1e300 and -5, all outside its valid range of -20 to 250 percent,
    // and they load as given. The colour takes components beyond 0..1 up to 3e38, and the point
    // takes -32768.
    mManager.LoadValuesFromJSON(mSetter, json{{{"id", 4}, {"value", -0.2}},
                                              {{"id", 4}, {"value", 2.5}},
                                              {{"id", 4}, {"value", 1e300}},
                                              {{"id", 4}, {"value", -5}},
                                              {{"id", 16}, {"value", glm::radians(-32768.0)}},
                                              {{"id", 16}, {"value", glm::radians(maxDegrees)}},
                                              {{"id", 7}, {"value", {0, 1, 0.5}}},
                                              {{"id", 7}, {"value", {1.5, -0.1, 3e38}}},
                                              {{"id", 5}, {"value", {-32768, 1e-3}}}});
    EXPECT_THAT(mSetter.mCalls,
                ElementsAre("Double 4 -0.2", "Double 4 2.5", "Double 4 1e+300", "Double 4 -5", "Double 16 -571.909",
                            "Double 16 571.909", "Vec3 7 (0, 1, 0.5)", "Vec3 7 (1.5, -0.1, 3e+38)",
                            "Vec2 5 (-32768, 0.001)"));
}

TEST_F(ParameterValuesTest, BadElementLeavesEveryParameterAsItWas)
{
    struct Case {
        json values;
        std::string error;
    };
    // Every case except the first error kind has a valid element before the bad one. The empty log
    // then shows that validation of all elements ends before any write. The popup's range 0 to 1
    // comes from its two items. The angle range is in radians, the colour bound is the largest
    // float, and the point bound is 32767 + 65535/65536.
    const Case cases[] = {
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 4, "value": "high"}])"), "type must be number, but is string"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 5, "value": [1]}])"), "array index 1 is out of range"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 8, "value": 1}])"), "type must be boolean, but is number"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": "4", "value": 1}])"), "type must be number, but is string"},
        {json::parse(R"([{"id": 2, "value": 9}, 3])"), "cannot use at() with number"},
        {json::parse(R"([{"id": 2, "value": 9}, {"value": 1}])"), "Element 1 of the parameter values has no \"id\""},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 4}])"), "Element 1 of the parameter values has no \"value\""},
        {json::parse(R"({"id": 2, "value": 9})"), "cannot use operator[] with a numeric argument with object"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 2.5, "value": 1}])"),
         "Element 1 of the parameter values has \"id\" 2.5, which is not an integer"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 4294967298.5, "value": 1}])"),
         "Element 1 of the parameter values has \"id\" 4294967298.5, which is not an integer"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": true, "value": 1}])"), "type must be number, but is boolean"},
        {json::parse(R"([{"id": 10, "value": 1}, {"id": 2, "value": 2147483648}])"),
         "Element 1 of the parameter values has \"value\" 2147483648, which is not a 32-bit integer"},
        {json::parse(R"([{"id": 10, "value": 1}, {"id": 2, "value": 1e300}])"),
         "Element 1 of the parameter values has \"value\" 1e+300, which is not a 32-bit integer"},
        {json::parse(R"([{"id": 10, "value": 1}, {"id": 2, "value": 9.5}])"),
         "Element 1 of the parameter values has \"value\" 9.5, which is not a 32-bit integer"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 10, "value": 2147483647}])"),
         "Element 1 of the parameter values has \"value\" 2147483647 outside the range 0 to 1 of parameter 10"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 10, "value": 2}])"),
         "Element 1 of the parameter values has \"value\" 2 outside the range 0 to 1 of parameter 10"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 10, "value": -1}])"),
         "Element 1 of the parameter values has \"value\" -1 outside the range 0 to 1 of parameter 10"},
        {json("values"), "cannot use operator[] with a numeric argument with string"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 16, "value": 1e300}])"),
         "Element 1 of the parameter values has \"value\" 1e+300 outside the range -571.9094892935019 to "
         "571.9094890271858 of parameter 16"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 16, "value": -572}])"), "has \"value\" -572 outside"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 7, "value": [0, -1e39, 0]}])"),
         "Element 1 of the parameter values has \"value\" [0,-1e+39,0] outside the range -3.4028234663852886e+38 to "
         "3.4028234663852886e+38 of parameter 7"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 5, "value": [0, 40000]}])"),
         "has \"value\" [0,40000] outside the range -32768 to 32767.99998474121 of parameter 5"},
        {json::parse(R"([{"id": 2, "value": 9}, {"id": 5, "value": [1e39, 0]}])"),
         "has \"value\" [1e+39,0] outside the range -32768 to 32767.99998474121 of parameter 5"},
    };
    // The setter is shared across cases and never cleared, so the empty-log check after each case
    // also shows that no earlier case wrote anything.
    for (const Case& c : cases) {
        try {
            mManager.LoadValuesFromJSON(mSetter, c.values);
            // Reached only when the load returned without throwing.
            ADD_FAILURE() << "accepted " << c.values.dump();
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.values.dump();
        }
        EXPECT_THAT(mSetter.mCalls, IsEmpty()) << c.values.dump();
    }
}

TEST_F(ParameterValuesTest, ResetWritesTheDefaultsInValueUnits)
{
    // Defaults are written in value units. Slider 4's 50 percent becomes 0.5, and the angle's 180
    // degrees becomes 3.14159 radians. The FilePath is cleared rather than set, and the skipped
    // checkbox gets no write.
    mManager.ResetToDefaults(mSetter, -1);
    EXPECT_THAT(mSetter.mCalls,
                ElementsAre("Int 2 5", "Double 4 0.5", "Vec2 5 (0.25, 0)", "Vec3 7 (0, 1, 0)", "Bool 8 true",
                            "Popup 10 1", "ClearFilePath 12", "Custom 15 Ramp {\"keys\":[]}", "Double 16 3.14159"));
}

TEST_F(ParameterValuesTest, ResetOfAGroupResetsOnlyItsMembers)
{
    // Position 5 is the nested GroupBegin, so only ids 7 and 8 are reset.
    mManager.ResetToDefaults(mSetter, 5);
    EXPECT_THAT(mSetter.mCalls, ElementsAre("Vec3 7 (0, 1, 0)", "Bool 8 true"));
}

TEST_F(ParameterValuesTest, ResetStopsAtAFailingSetter)
{
    // Only the bool write fails. Every other write is recorded as usual by the inherited setter.
    class FailingSetter : public RecordingSetter {
    public:
        using RecordingSetter::RecordingSetter;
        void DoSetBool(const ParameterDescription&, bool) const override { throw std::runtime_error("host refused"); }
    };
    FailingSetter setter(mManager);
    // The setter's exception leaves reset at the first bool, id 8. The four writes before it stay
    // recorded, and nothing after it is attempted.
    EXPECT_THROW(mManager.ResetToDefaults(setter, -1), std::runtime_error);
    EXPECT_THAT(setter.mCalls, ElementsAre("Int 2 5", "Double 4 0.5", "Vec2 5 (0.25, 0)", "Vec3 7 (0, 1, 0)"));
}

} // namespace
} // namespace ko::test
