/*
 * Tests what every custom value type shares through CustomBase: its type name, the JSON round
 * trip, cloning, reading from a byte count, refusing bad counts and deeply nested texts. A second
 * fixture describes each custom type, plus two popups, as parameters of a test manager set up for
 * After Effects. It checks that the typed getters parse the text a recording getter holds and that
 * SetCustomValue writes the type name with the text. ErrorKind names the error a call raised, or
 * "none".
 */
#include "Parameters/Custom/CustomValueTestSupport.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Parameters/Custom/CustomBase.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// make builds a fresh value of the type; name is what GetTypeName must return.
struct Type {
    const char* name;
    std::function<OwningPtr<CustomBase>()> make;
    // A text in the form the type writes, unlike the default.
    std::string text;
};

// The order matters: the expected errors for empty input and the custom indices used below follow
// it.
std::vector<Type> Types()
{
    return {
        {"Ramp", [] { return MakeOwningAs<CustomBase, Ramp>(0, 1.0f, 1.0f); },
         R"({"interpolation":3,"keys":[[0.25,0.5]],"type":1})"},
        {"Gradient", [] { return MakeOwningAs<CustomBase, Gradient>(Gradient::Oklab, glm::vec3(1.0f), glm::vec3(1.0f)); },
         R"({"keys":[[0.5,{"color":[1.0,0.0,0.0],"type":2}]]})"},
        {"GradientColorSpace",
         [] { return MakeOwningAs<CustomBase, GradientColorSpace>(0, glm::vec3(1.0f), glm::vec3(1.0f)); },
         R"({"keys":[[0.5,{"color":[1.0,0.0,0.0],"type":2}]]})"},
        {"VectorPath2D", [] { return MakeOwningAs<CustomBase, VectorPath2DData>(); },
         R"({"paths":[{"open":false,"vertices":[]}]})"},
        {"Text", [] { return MakeOwningAs<CustomBase, TextData>(); }, R"("Grüße")"},
    };
}

TEST(CustomBaseTest, EveryTypeNamesItselfAndReadsItsOwnText)
{
    for (const Type& type : Types()) {
        const auto value = type.make();
        EXPECT_EQ(value->GetTypeName(), type.name);
        value->FromJSON(type.text);
        EXPECT_EQ(value->ToJSON(), type.text) << type.name;
        // A clone must compare equal to the value it came from.
        EXPECT_TRUE(value->Clone()->Equals(*value)) << type.name;
    }
}

TEST(CustomBaseTest, FromJSONBytesReadsExactlyTheGivenBytes)
{
    for (const Type& type : Types()) {
        // Bytes past the count would break the JSON, so reading them would fail.
        const std::string padded = type.text + "} trailing";
        const auto value = type.make();
        value->FromJSONBytes(static_cast<int32_t>(type.text.size()), padded.data());
        EXPECT_EQ(value->ToJSON(), type.text) << type.name;
    }
}

TEST(CustomBaseTest, FromJSONBytesRefusesCountsWithoutBytes)
{
    for (const Type& type : Types()) {
        const auto value = type.make();
        value->FromJSON(type.text);
        // A negative count and a missing buffer with a positive count are refused as "ko", and the
        // value keeps its text.
        EXPECT_EQ(ErrorKind([&] { value->FromJSONBytes(-1, type.text.data()); }), "ko") << type.name;
        EXPECT_EQ(ErrorKind([&] { value->FromJSONBytes(3, nullptr); }), "ko") << type.name;
        EXPECT_EQ(value->ToJSON(), type.text) << type.name;
    }

    // No bytes at all is the empty text, which only the ramp and the vector path accept.
    const std::vector<std::string> empty = {"none", "parse", "parse", "none", "parse"};
    const std::vector<Type> types = Types();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto value = types[i].make();
        EXPECT_EQ(ErrorKind([&] { value->FromJSONBytes(0, nullptr); }), empty[i]) << types[i].name;
    }
}

TEST(CustomBaseTest, DeeplyNestedTextsAreRefusedAsParseErrors)
{
    for (const Type& type : Types()) {
        const auto value = type.make();
        // Deep arrays, deep arrays inside interactInfo, and an array opening 100000 objects.
        for (const std::string& text : {NestedArrays(100000), R"({"interactInfo":)" + NestedArrays(100000) + "}",
                                        "[" + std::string(100000, '{')}) {
            // Restored before each text so a refusal can be compared with the state before it.
            value->FromJSON(type.text);
            EXPECT_EQ(ErrorKind([&] { value->FromJSON(text); }), "parse") << type.name;
            // Only the vector path removes its paths before it parses.
            const auto untouched = type.make();
            // The vector path is compared with its state after an empty text, since it drops its
            // paths before parsing; the others must keep their previous value.
            untouched->FromJSON(type.name == std::string("VectorPath2D") ? std::string() : type.text);
            EXPECT_TRUE(value->Equals(*untouched)) << type.name;
        }
    }

    // Brackets inside strings do not count.
    Gradient gradient(Gradient::Oklab, glm::vec3(1.0f), glm::vec3(1.0f));
    const std::string brackets(100, '[');
    gradient.FromJSON(R"({"keys":[],"interactInfo":")" + brackets + R"(\"[{"})");
    // interactInfo keeps the value as JSON text, quotes and escape included.
    EXPECT_EQ(gradient.interactInfo, "\"" + brackets + "\\\"[{\"");
}

class CustomValueAccessTest : public ::testing::Test {
protected:
    CustomValueAccessTest()
        : mManager(Document({
              Param("Custom", 2, {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", json::object()}}),
              Param("Custom", 3,
                    {{"valueType", "Gradient"}, {"colorIndex", -1}, {"showControlIndex", -1},
                     {"default", json::object()}}),
              Param("Custom", 4,
                    {{"valueType", "GradientColorSpace"},
                     {"colorIndex", -1},
                     {"showControlIndex", -1},
                     {"colorSpaceIndex", 5},
                     {"hueInterpolationIndex", 6},
                     {"default", json::object()}}),
              Param("Custom", 5, {{"valueType", "VectorPath2D"}, {"default", json::object()}}),
              Param("Custom", 6, {{"valueType", "Text"}, {"default", ""}, {"flags", {"Skip"}}}),
              Param("Popup", 7, {{"enum", Value({"Linear", "Oklab", "LCh(uv)"})}}),
              Param("Popup", 8, {{"enum", Value({"Shorter", "Longer", "Increasing", "Decreasing"})}}),
          }))
    {
        mManager.InitFor(HostApplication::AfterEffects);
    }

    TestManager mManager;
};

TEST_F(CustomValueAccessTest, GettersReadTheParametersText)
{
    RecordingGetter getter(mManager);
    const std::vector<Type> types = Types();
    // Keyed by parameter number, not custom index.
    getter.mCustoms = {{2, types[0].text}, {3, types[1].text}, {4, types[2].text}, {5, types[3].text}};
    EXPECT_EQ(GetRamp(getter, 0)->ToJSON(), types[0].text);
    EXPECT_EQ(GetGradient(getter, 1)->ToJSON(), types[1].text);
    EXPECT_EQ(GetGradientColorSpace(getter, 2)->ToJSON(), types[2].text);
    EXPECT_EQ(GetVectorPath2DData(getter, 3)->ToJSON(), types[3].text);

    // An empty text gives the default ramp and no paths, but both gradients refuse it as a parse
    // error.
    getter.mCustoms = {{2, ""}, {3, ""}, {4, ""}, {5, ""}};
    EXPECT_TRUE(GetRamp(getter, 0)->Equals(Ramp(0, 1.0f, 1.0f)));
    EXPECT_EQ(GetVectorPath2DData(getter, 3)->GetPathCount(), 0);
    EXPECT_EQ(ErrorKind([&] { GetGradient(getter, 1); }), "parse");
    EXPECT_EQ(ErrorKind([&] { GetGradientColorSpace(getter, 2); }), "parse");
}

TEST_F(CustomValueAccessTest, SetCustomValueWritesTheTypeNameAndText)
{
    const Gradient gradient(Gradient::Step, glm::vec3(0.3f), glm::vec3(1.0f));
    RecordingSetter setter(mManager);
    SetCustomValue(setter, 1, gradient);
    // Each setter call is recorded as the type, the parameter number, the type name and the JSON
    // text.
    EXPECT_THAT(setter.mCalls, ElementsAre("Custom 3 Gradient " + gradient.ToJSON()));

    RecordingGetter getter(mManager);
    getter.mCustoms = {{3, gradient.ToJSON()}};
    EXPECT_TRUE(GetGradient(getter, 1)->Equals(gradient));

    setter.mCalls.clear();
    TextData text;
    text.text = "skipped";
    SetCustomValue(setter, 4, text);
    // The skipped text parameter gets no setter call.
    EXPECT_THAT(setter.mCalls, IsEmpty());
}

} // namespace
} // namespace ko::test
