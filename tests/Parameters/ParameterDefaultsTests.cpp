/*
 * Tests how defaults and initial properties are read from a parameter document set up for After
 * Effects. A percent slider's default reads as a fraction. Sub-controls of Point3 and Angle3D read
 * their own parts of the parent's default, and defaults that are absent read as zero, false or
 * empty. Initial properties keep a visible flag, an enabled flag and a label for each parameter
 * and sub-control. The VectorJSON tests check how glm vectors and matrices convert to and from
 * nlohmann JSON arrays.
 */
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/VectorJSON.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ko::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Sub-control IDs follow the parent's ID at +1 to +4. The y slider displays percent, so its
// default of 20 reads as 0.2.
json DefaultsPoint3(int uniqueID, const std::string& config)
{
    return Param("Point3", uniqueID,
                 {{"config", Value(config)},
                  {"defaultX", Value(10)},
                  {"defaultY", Value(20)},
                  {"defaultZ", Value(30)},
                  {"xyControl", Param("Point2", uniqueID + 1)},
                  {"xControl", Slider(uniqueID + 2)},
                  {"yControl", Slider(uniqueID + 3, {{"flags", {"DisplayPercent"}}})},
                  {"zControl", Slider(uniqueID + 4)}});
}

class DefaultsTest : public ::testing::Test {
protected:
    // The trailing numbers are the positions that At() uses to index the descriptions.
    DefaultsTest()
        : mManager(Document({
              Slider(1, {{"flags", {"DisplayPercent"}}, {"default", Value(100)}}), // 0
              DefaultsPoint3(10, "FloatXYZ"),                                              // 1
              DefaultsPoint3(20, "Point2DFloatZ"),                                         // 2
              Param("Angle3D", 30,
                    {{"xControl", Param("Angle", 31)},
                     {"yControl", Param("Angle", 32)},
                     {"zControl", Param("Angle", 33)},
                     {"defaultY", Value(45)}}), // 3
              Param("Checkbox", 40),            // 4
              Param("FilePath", 41,
                    {{"openButtonIndex", 7},
                     {"resetButtonIndex", 7},
                     {"openDialog", {{"caption", ""}, {"filters", json::array()}}}}), // 5
              Param("Clip", 42),                                                      // 6
              Param("Button", 43),                                                    // 7
          }))
    {
        mManager.InitFor(HostApplication::AfterEffects);
    }

    const ParameterDescription& At(int32_t position) const
    {
        return mManager.GetDescriptions()[static_cast<std::size_t>(position)];
    }

    TestManager mManager;
};

TEST_F(DefaultsTest, PercentSliderDefaultReadsAsAFraction)
{
    // A default of 100 on a percent slider reads as 1.0, whether looked up by index or by
    // description.
    EXPECT_EQ(mManager.GetDefaultValueGetter().GetDouble(0), 1.0);
    EXPECT_EQ(mManager.GetDefaultValueGetter().DoGetDouble(At(0)), 1.0);
}

TEST_F(DefaultsTest, SubControlsReadTheirPartOfTheParentsDefault)
{
    const ParameterDefaultValueGetter& defaults = mManager.GetDefaultValueGetter();
    const auto& sliders = At(1).GetSettings<ParameterPoint3Settings>();
    EXPECT_EQ(defaults.DoGetDouble(sliders.x), 10.0);
    EXPECT_DOUBLE_EQ(defaults.DoGetDouble(sliders.y), 0.2);
    EXPECT_EQ(defaults.DoGetDouble(sliders.z), 30.0);

    const auto& pointAndZ = At(2).GetSettings<ParameterPoint3Settings>();
    // With Point2DFloatZ, the xy sub-control carries X and Y as a vec2, while the x slider read as
    // a vec2 gives zero.
    EXPECT_EQ(defaults.DoGetVec2(pointAndZ.xy), glm::vec2(10.0f, 20.0f));
    EXPECT_EQ(defaults.DoGetVec2(pointAndZ.x), glm::vec2(0.0f));

    const auto& angles = At(3).GetSettings<ParameterAngle3DSettings>();
    EXPECT_EQ(defaults.DoGetDouble(angles.y), 45.0);
    // Only defaultY is set, so the Angle3D vector has just its y component nonzero.
    EXPECT_EQ(defaults.GetVec3(3), glm::vec3(0.0f, 45.0f, 0.0f));
}

TEST_F(DefaultsTest, MissingDefaultsReadAsZeroFalseOrEmpty)
{
    const ParameterDefaultValueGetter& defaults = mManager.GetDefaultValueGetter();
    // A checkbox without a default reads zero, false or empty whichever type is asked for. The
    // file path, clip and vector path queries likewise return nothing.
    EXPECT_EQ(defaults.DoGetInt(At(4)), 0);
    EXPECT_EQ(defaults.DoGetDouble(At(4)), 0.0);
    EXPECT_FALSE(defaults.GetBool(4));
    EXPECT_EQ(defaults.DoGetVec2(At(4)), glm::vec2(0.0f));
    EXPECT_EQ(defaults.DoGetPopup(At(4)), 0);
    EXPECT_EQ(defaults.DoGetCustom(At(4)), "");
    EXPECT_TRUE(defaults.GetFilePath(5, true).empty());
    EXPECT_THAT(defaults.GetFilePaths(5, true), IsEmpty());
    EXPECT_TRUE(defaults.GetClipFilePath(6).empty());
    EXPECT_FALSE(defaults.DoHasClip(At(6)));
    EXPECT_FALSE(defaults.GetVectorPath2DQuery());
}

TEST_F(DefaultsTest, InitialPropertiesStartVisibleEnabledAndNamed)
{
    ParameterInitialProperties properties(mManager);
    // A label starts as "Parameter " followed by the unique ID.
    EXPECT_EQ(properties.DoGetLabel(At(4)), "Parameter 40");
    properties.Show(At(4), false);
    EXPECT_FALSE(properties.DoIsVisible(At(4)));
    EXPECT_TRUE(properties.DoIsEnabled(At(4)));
    EXPECT_EQ(properties.GetLabel(At(4)), "Parameter 40");

    // Every sub-control has its own entry, whatever the config.
    const auto& pointAndZ = At(2).GetSettings<ParameterPoint3Settings>();
    EXPECT_EQ(properties.DoGetLabel(pointAndZ.x), "Parameter 22");
    // Hiding the parent hides its sub-control entries, but the parent's own entry stays visible.
    properties.Show(At(2), false);
    EXPECT_FALSE(properties.DoIsVisible(pointAndZ.xy));
    EXPECT_FALSE(properties.DoIsVisible(pointAndZ.z));
    EXPECT_TRUE(properties.DoIsVisible(At(2)));
    properties.DoSetLabel(pointAndZ.xy, "Centre");
    // For this config, the parent's GetLabel returns the label set on its xy sub-control.
    EXPECT_EQ(properties.GetLabel(At(2)), "Centre");
}

TEST_F(DefaultsTest, InitialPropertiesRefuseUnknownParameters)
{
    ParameterInitialProperties properties(mManager);
    ParameterDescription stranger;
    stranger.uniqueID = 999;
    // An ID absent from the document fails the lookup with the map's out_of_range, for both reads
    // and writes.
    EXPECT_THAT([&] { properties.DoIsVisible(stranger); },
                ThrowsMessage<std::out_of_range>("invalid unordered_map<K, T> key"));
    EXPECT_THAT([&] { properties.DoSetLabel(stranger, "x"); },
                ThrowsMessage<std::out_of_range>("invalid unordered_map<K, T> key"));
}

TEST(VectorJSONTest, VectorsAreArraysOfTheirFloatsWidened)
{
    // Floats are widened to double, so 0.2f is stored as its own widened value, which differs from
    // 0.2.
    const json vec3 = glm::vec3(0.2f, 0.5f, 1.0f);
    ASSERT_TRUE(vec3.is_array());
    EXPECT_TRUE(vec3[0].is_number_float());
    EXPECT_EQ(vec3[0].get<double>(), static_cast<double>(0.2f));
    EXPECT_NE(vec3[0].get<double>(), 0.2);
    EXPECT_EQ(vec3.dump(), json::array({static_cast<double>(0.2f), 0.5, 1.0}).dump());
    EXPECT_EQ(json(glm::vec2(1.0f, 2.0f)), json::parse("[1.0, 2.0]"));
    EXPECT_EQ(json(glm::vec4(1.0f, 2.0f, 3.0f, 4.0f)), json::parse("[1.0, 2.0, 3.0, 4.0]"));
}

TEST(VectorJSONTest, MatricesAreWrittenColumnByColumn)
{
    glm::mat4 matrix(1.0f);
    matrix[3] = glm::vec4(5.0f, 6.0f, 7.0f, 1.0f);
    // Matrices are written column by column, so the translation column comes last.
    EXPECT_EQ(json(matrix), json::parse("[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]"));
}

TEST(VectorJSONTest, VectorsReadFromAnyNumbersOrBooleans)
{
    // Booleans read as 1, and 4000000000 is read even though it exceeds int32.
    EXPECT_EQ(json::parse("[1, true, 2.5]").get<glm::vec3>(), glm::vec3(1.0f, 1.0f, 2.5f));
    EXPECT_EQ(json::parse("[-3, 4000000000, 9]").get<glm::vec2>(), glm::vec2(-3.0f, 4e9f));
}

TEST(VectorJSONTest, ReadingSomethingElseFails)
{
    // An object, a string element and a too-short array each fail with nlohmann's own exception
    // type.
    EXPECT_THAT(
        [] { json::parse("{\"x\": 1}").get<glm::vec2>(); },
        ThrowsMessage<json::type_error>(HasSubstr("cannot use operator[] with a numeric argument with object")));
    EXPECT_THAT([] { json::parse("[1, \"2\", 3]").get<glm::vec3>(); },
                ThrowsMessage<json::type_error>(HasSubstr("type must be number, but is string")));
    EXPECT_THAT([] { json::parse("[1, 2]").get<glm::vec3>(); },
                ThrowsMessage<json::out_of_range>(HasSubstr("array index 2 is out of range")));
}

} // namespace
} // namespace ko::test
