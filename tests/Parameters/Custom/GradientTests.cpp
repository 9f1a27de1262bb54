/*
 * Checks a plain gradient value, made of keys mapped by position, each with a type and a colour.
 * The left key's type decides how a segment mixes, and a flag makes linear segments mix in Oklab.
 * MakeGradient sets keys, flag and interactInfo on a freshly built value, so each case states all
 * three. The tests then probe Sample, SampleToArray, Interpolate, Equals, the JSON forms and
 * Clone, plus GetSelectedKey, which reads an index from interactInfo text.
 */
#include "Parameters/Custom/CustomValueTestSupport.h"

#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <limits>
#include <string>
#include <vector>

namespace ko::test {
namespace {

constexpr glm::vec3 kBlack(0.0f);
constexpr glm::vec3 kWhite(1.0f);
constexpr glm::vec3 kRed(1.0f, 0.0f, 0.0f);
constexpr glm::vec3 kGreen(0.0f, 1.0f, 0.0f);
constexpr glm::vec3 kBlue(0.0f, 0.0f, 1.0f);

Gradient MakeGradient(GradientKeys keys, bool oklab = false, std::string info = {})
{
    Gradient gradient(Gradient::Oklab, kWhite, kWhite);
    gradient.keys = std::move(keys);
    gradient.useOklabInsteadOfLinear = oklab;
    gradient.interactInfo = std::move(info);
    return gradient;
}

TEST(GradientTest, DefaultTextAndTypeName)
{
    // With Gradient::Oklab as the first argument, both default keys get type 3.
    const Gradient gradient(Gradient::Oklab, kWhite, kWhite);
    EXPECT_EQ(gradient.ToJSON(),
              R"({"keys":[[0.0,{"color":[1.0,1.0,1.0],"type":3}],[1.0,{"color":[1.0,1.0,1.0],"type":3}]]})");
    EXPECT_EQ(gradient.GetTypeName(), "Gradient");
}

TEST(GradientTest, SampleReportsTheTypeOfAKeyWhoseColourItReturns)
{
    // Before the first key, at or after the last key, or at a NaN position, Sample returns that
    // end key's colour and reports its type. Within a segment only a held step (left type 2)
    // reports a type. At an inner key the next segment starts, so x = 0.5 returns green and leaves
    // the type unset.
    const struct {
        const char* what;
        GradientKeys keys;
        float x;
        glm::vec3 color;
        int32_t type;
    } cases[] = {
        {"no keys", {}, 0.5f, kBlack, 1},
        {"before the first key", {{0.2f, {2, kRed}}, {0.8f, {0, kBlue}}}, 0.1f, kRed, 2},
        {"at the last key", {{0.2f, {2, kRed}}, {0.8f, {0, kBlue}}}, 0.8f, kBlue, 0},
        {"after the last key", {{0.2f, {2, kRed}}, {0.8f, {3, kBlue}}}, 7.0f, kBlue, 3},
        {"not a number", {{0.2f, {2, kRed}}, {0.8f, {3, kBlue}}}, std::numeric_limits<float>::quiet_NaN(), kBlue, 3},
        {"step holds its colour", {{0.0f, {2, kRed}}, {0.5f, {0, kGreen}}, {1.0f, {0, kBlue}}}, 0.49f, kRed, 2},
        {"mixing reports nothing", {{0.0f, {0, kRed}}, {0.5f, {0, kGreen}}, {1.0f, {0, kBlue}}}, 0.25f,
         {0.5f, 0.5f, 0.0f}, 42},
        {"the next colour starts at its key", {{0.0f, {2, kRed}}, {0.5f, {0, kGreen}}, {1.0f, {2, kBlue}}}, 0.5f,
         kGreen, 42},
    };
    for (const auto& c : cases) {
        // The value 42 stays when Sample reports no type.
        int32_t type = 42;
        ExpectColor(MakeGradient(c.keys).Sample(c.x, &type), c.color, c.what);
        EXPECT_EQ(type, c.type) << c.what;
    }
}

TEST(GradientTest, SegmentsMixByTheLeftKeysType)
{
    const glm::vec3 c0(0.9f, 0.2f, 0.1f);
    const glm::vec3 c1(0.1f, 0.4f, 0.8f);
    const auto two = [&](int32_t type, bool oklab) { return MakeGradient({{0.0f, {type, c0}}, {1.0f, {type, c1}}}, oklab); };
    // The value 0.17751263 is 0.7 · (0.5 - 0.5 · cos(π/4)) + 0.3 · 0.25. Smooth keys ease by a
    // half cosine blended with the straight line, which keeps 0.5 at 0.5.
    const Gradient smoothGrey = MakeGradient({{0.0f, {Gradient::Smooth, kBlack}}, {1.0f, {Gradient::Smooth, kWhite}}});
    ExpectColor(smoothGrey.Sample(0.5f), glm::vec3(0.5f), "smooth at 0.5");
    ExpectColor(smoothGrey.Sample(0.25f), glm::vec3(0.17751263f), "smooth at 0.25");

    // Type 9 is unknown and mixes linearly even with the flag, Linear with the flag mixes as an
    // Oklab key does, and Smooth ignores the flag. The last check shows the Oklab mix differs from
    // the linear one by at least 1e-3 somewhere.
    for (const float x : {0.1f, 0.5f, 0.8f}) {
        const glm::vec3 linear = (1.0f - x) * c0 + x * c1;
        ExpectColor(two(Gradient::Linear, false).Sample(x), linear, "linear");
        ExpectColor(two(9, true).Sample(x), linear, "an unknown type mixes linearly despite the flag");
        ExpectColor(two(Gradient::Linear, true).Sample(x), two(Gradient::Oklab, false).Sample(x),
                    "linear with the flag mixes in Oklab");
        ExpectColor(two(Gradient::Smooth, true).Sample(x), two(Gradient::Smooth, false).Sample(x),
                    "smooth ignores the flag");
        EXPECT_FALSE(glm::all(glm::epsilonEqual(two(Gradient::Oklab, false).Sample(x), linear, 1e-3f)));
    }
}

// Each sample takes four floats, RGB and an alpha of 1, and counts of 2 and 3 space them evenly
// from 0 to 1. A single sample is taken at 1 (blue). A count of 0 writes nothing and leaves the -1
// fill.
TEST(GradientTest, SampleToArrayWritesRGBAAtEvenPositions)
{
    const Gradient gradient = MakeGradient({{0.0f, {0, kRed}}, {1.0f, {0, kBlue}}});
    const auto sample = [&](const Gradient& value, int32_t count) {
        std::vector<float> out(8, -1.0f);
        value.SampleToArray(out.data(), count);
        return out;
    };
    EXPECT_EQ(sample(gradient, 0), std::vector<float>(8, -1.0f));
    EXPECT_EQ(sample(gradient, 1), (std::vector<float>{0, 0, 1, 1, -1, -1, -1, -1}));
    EXPECT_EQ(sample(gradient, 2), (std::vector<float>{1, 0, 0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(sample(MakeGradient({}), 2), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1}));

    std::vector<float> three(12);
    gradient.SampleToArray(three.data(), 3);
    EXPECT_EQ(three, (std::vector<float>{1, 0, 0, 1, 0.5f, 0, 0.5f, 1, 0, 0, 1, 1}));
}

// Keys pair by rank, and the spare keys of the longer side pair with the shorter side's last key.
// Positions and colours mix linearly by t, unclamped: grey 0.5 at 0 and white at 1 with t = 2 give
// 1.5 at position 2. Each result key takes the type of this value's key in its pair. A side
// without keys counts as type 1 black keys at the other side's positions. Results carry no
// interactInfo and compare equal to a gradient without the flag.
TEST(GradientTest, InterpolatePairsKeysByRank)
{
    const glm::vec3 c(0.5f, 1.0f, 0.25f);
    const Gradient twoKeys = MakeGradient({{0.0f, {0, kRed}}, {1.0f, {2, c}}}, true, "1");
    const Gradient threeKeys = MakeGradient({{0.0f, {3, kBlack}}, {0.25f, {0, kWhite}}, {0.5f, {2, kGreen}}});
    // For example, threeKeys at 0, 0.25 and 0.5 against twoKeys at 0 and 1 with t = 0.5 gives 0,
    // 0.625 and 0.75. At t = 1 the second and third pairs both land at 1, so the map keeps only
    // two keys.
    const struct {
        const char* what;
        Gradient from;
        Gradient to;
        double t;
        GradientKeys expected;
    } cases[] = {
        {"both without keys", MakeGradient({}), MakeGradient({}), 0.5, {}},
        {"a side without keys counts as smooth black keys", MakeGradient({}), twoKeys, 0.25,
         {{0.0f, {1, {0.25f, 0.0f, 0.0f}}}, {1.0f, {1, {0.125f, 0.25f, 0.0625f}}}}},
        {"the other side without keys", twoKeys, MakeGradient({}), 0.25,
         {{0.0f, {0, {0.75f, 0.0f, 0.0f}}}, {1.0f, {2, {0.375f, 0.75f, 0.1875f}}}}},
        {"further keys of this value pair with the other's last", threeKeys, twoKeys, 0.5,
         {{0.0f, {3, {0.5f, 0.0f, 0.0f}}}, {0.625f, {0, {0.75f, 1.0f, 0.625f}}}, {0.75f, {2, {0.25f, 1.0f, 0.125f}}}}},
        {"at t = 1 the last pair lands on the other's last key", threeKeys, twoKeys, 1.0,
         {{0.0f, {3, kRed}}, {1.0f, {2, c}}}},
        {"further keys of the other pair with this value's last", twoKeys, threeKeys, 0.5,
         {{0.0f, {0, {0.5f, 0.0f, 0.0f}}}, {0.625f, {2, {0.75f, 1.0f, 0.625f}}}, {0.75f, {2, {0.25f, 1.0f, 0.125f}}}}},
        {"t is not clamped", MakeGradient({{0.0f, {0, glm::vec3(0.5f)}}}), MakeGradient({{1.0f, {1, kWhite}}}), 2.0,
         {{2.0f, {0, glm::vec3(1.5f)}}}},
    };
    for (const auto& c : cases) {
        const auto result = c.from.Interpolate(c.to, c.t);
        const auto& gradient = dynamic_cast<const Gradient&>(*result);
        EXPECT_TRUE(gradient.Equals(MakeGradient(c.expected))) << c.what << ": " << gradient.ToJSON();
        EXPECT_TRUE(gradient.interactInfo.empty()) << c.what;
    }
}

// InterpolateInPlace mixes the operands' keys, clears interactInfo and keeps this value's own
// flag, whichever flag the operands have.
TEST(GradientTest, InterpolateInPlaceKeepsTheOwnFlagAndEmptiesTheInteractionInfo)
{
    const Gradient left = MakeGradient({{0.0f, {0, kRed}}}, true, "0");
    const Gradient right = MakeGradient({{0.0f, {0, kBlue}}}, true, "0");
    Gradient fresh(Gradient::Oklab, kWhite, kWhite);
    fresh.interactInfo = "2";
    fresh.InterpolateInPlace(0.5, left, right);
    EXPECT_EQ(fresh.ToJSON(), R"({"keys":[[0.0,{"color":[0.5,0.0,0.5],"type":0}]]})");

    Gradient flagged = MakeGradient({}, true);
    flagged.InterpolateInPlace(0.5, left, right);
    EXPECT_TRUE(flagged.useOklabInsteadOfLinear);

    // A Ramp operand fails the cast to Gradient with std::bad_cast.
    EXPECT_THROW(fresh.InterpolateInPlace(0.5, Ramp(0, 1.0f, 1.0f), right), std::bad_cast);
    EXPECT_THROW(fresh.Interpolate(Ramp(0, 1.0f, 1.0f), 0.5), std::bad_cast);
    EXPECT_THROW(fresh.Equals(Ramp(0, 1.0f, 1.0f)), std::bad_cast);
}

// Equals ignores interactInfo and allows colours to differ by 1e-5 per channel. Types, key count
// and flag must match, and a position moved by 1e-6 already differs. Each case is checked both
// ways.
TEST(GradientTest, EqualsIgnoresTheInteractionInfo)
{
    const Gradient gradient = MakeGradient({{0.0f, {0, kRed}}, {1.0f, {1, kBlue}}}, true, "1");
    const struct {
        const char* what;
        Gradient other;
        bool equal;
    } cases[] = {
        {"other interaction info", MakeGradient(gradient.keys, true, "0"), true},
        {"colour within 1e-5", MakeGradient({{0.0f, {0, {1.0f, 0.000009f, 0.0f}}}, {1.0f, {1, kBlue}}}, true), true},
        {"colour beyond 1e-5", MakeGradient({{0.0f, {0, {1.0f, 0.00002f, 0.0f}}}, {1.0f, {1, kBlue}}}, true), false},
        {"another type", MakeGradient({{0.0f, {0, kRed}}, {1.0f, {2, kBlue}}}, true), false},
        {"a moved position", MakeGradient({{0.0f, {0, kRed}}, {0.999999f, {1, kBlue}}}, true), false},
        {"another key count", MakeGradient({{0.0f, {0, kRed}}}, true), false},
        {"another flag", MakeGradient(gradient.keys, false), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gradient.Equals(c.other), c.equal) << c.what;
        EXPECT_EQ(c.other.Equals(gradient), c.equal) << c.what;
    }
}

// The flag is written only when set, and interactInfo only when not empty. interactInfo is parsed
// and written back as compact JSON with sorted members, so text that does not parse makes ToJSON
// throw. Floats print as their exact double value, so 0.3f appears as 0.30000001192092896.
TEST(GradientTest, ToJSONWritesFlagAndInteractionInfoOnlyWhenSet)
{
    EXPECT_EQ(MakeGradient({}).ToJSON(), R"({"keys":[]})");
    EXPECT_EQ(MakeGradient({{0.3f, {5, {0.1f, 0.0f, 2.0f}}}}, true, R"({"b" : 1, "a" : "é"})").ToJSON(),
              R"({"interactInfo":{"a":"é","b":1},"keys":[[0.30000001192092896,{"color":[0.10000000149011612,0.0,2.0],"type":5}]],"useOklabInsteadOfLinear":true})");
    EXPECT_EQ(ErrorKind([] { MakeGradient({}, false, "{").ToJSON(); }), "parse");
}

TEST(GradientTest, FromJSONReadsKeysAndOptionalMembers)
{
    Gradient gradient = MakeGradient({}, true, "1");
    // FromJSON ignores extra pair entries, extra colour components and unknown members. It
    // truncates the type 2.7 to 2, reads true as 1 in a colour, and keeps the first of two keys at
    // one position.
    gradient.FromJSON(R"({"keys":[[0,{"type":2.7,"color":[true,0,1,9]},"more"],[0,{"type":1,"color":[0,0,0]}]],)"
                      R"("interactInfo":{"b":[1, 2],"a":"é"},"useOklabInsteadOfLinear":false,"other":null})");
    EXPECT_EQ(gradient.interactInfo, R"({"a":"é","b":[1,2]})");
    EXPECT_FALSE(gradient.useOklabInsteadOfLinear);
    EXPECT_EQ(gradient.ToJSON(), R"({"interactInfo":{"a":"é","b":[1,2]},"keys":[[0.0,{"color":[1.0,0.0,1.0],"type":2}]]})");

    // A text without interactInfo empties it.
    gradient.FromJSON(R"({"keys":[],"useOklabInsteadOfLinear":true})");
    EXPECT_TRUE(gradient.interactInfo.empty());
    EXPECT_TRUE(gradient.useOklabInsteadOfLinear);
    EXPECT_TRUE(gradient.keys.empty());
}

TEST(GradientTest, MalformedJSONLeavesTheFieldsReadBeforeTheFailure)
{
    // A text that does not parse, even with 100000 levels of nesting, changes nothing. Otherwise
    // FromJSON replaces interactInfo, then the flag, then the keys, and stops at the first bad
    // member, so the keys survive every failure shown. A missing keys member, an int32_t overflow
    // in a type and a float overflow fail as out of range, while true as a position reads as 1.
    const std::string start =
        R"({"interactInfo":3,"keys":[[0.0,{"color":[0.5,0.5,0.5],"type":0}]],"useOklabInsteadOfLinear":true})";
    const std::string cleared = R"({"keys":[[0.0,{"color":[0.5,0.5,0.5],"type":0}]]})";
    const auto key = [](const std::string& position, const std::string& object) {
        return R"({"keys":[[)" + position + "," + object + "]]}";
    };
    const struct {
        std::string text;
        const char* error;
        std::string after;
    } cases[] = {
        {"", "parse", start},
        {"{", "parse", start},
        {R"({"interactInfo":)" + NestedArrays(100000) + R"(,"keys":[]})", "parse", start},
        {R"({"interactInfo":[1],"useOklabInsteadOfLinear":1,"keys":[]})", "type",
         R"({"interactInfo":[1],"keys":[[0.0,{"color":[0.5,0.5,0.5],"type":0}]],"useOklabInsteadOfLinear":true})"},
        {R"({"useOklabInsteadOfLinear":null,"keys":[]})", "type",
         R"({"keys":[[0.0,{"color":[0.5,0.5,0.5],"type":0}]],"useOklabInsteadOfLinear":true})"},
        {R"({"useOklabInsteadOfLinear":false})", "range", cleared},
        {"[]", "type", cleared},
        {R"({"keys":5})", "type", cleared},
        {R"({"keys":[[0]]})", "range", cleared},
        {key("0", "5"), "type", cleared},
        {key("0", R"({"color":[0,0,0]})"), "range", cleared},
        {key("0", R"({"type":0})"), "range", cleared},
        {key("0", R"({"type":0,"color":[0,0]})"), "range", cleared},
        {key("0", R"({"type":0,"color":5})"), "type", cleared},
        {key("0", R"({"type":0,"color":[0,"1",0]})"), "type", cleared},
        {key("0", R"({"type":true,"color":[0,0,0]})"), "type", cleared},
        {key("0", R"({"type":4294967296,"color":[0,0,0]})"), "range", cleared},
        {key("1e39", R"({"type":0,"color":[0,0,0]})"), "range", cleared},
        {key("0", R"({"type":0,"color":[0,-1e39,0]})"), "range", cleared},
        {key("true", R"({"type":0,"color":[0,0,0]})"), "none", R"({"keys":[[1.0,{"color":[0.0,0.0,0.0],"type":0}]]})"},
    };
    for (const auto& c : cases) {
        Gradient gradient(Gradient::Oklab, kWhite, kWhite);
        // Each case starts from start, so after shows which fields the failed read had already
        // replaced.
        gradient.FromJSON(start);
        EXPECT_EQ(ErrorKind([&] { gradient.FromJSON(c.text); }), c.error) << c.text.substr(0, 80);
        EXPECT_EQ(gradient.ToJSON(), c.after) << c.text.substr(0, 80);
    }
}

TEST(GradientTest, ValuesSurviveTheirJSONForm)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    GradientKeys many;
    for (int i = 0; i < 200; ++i) {
        // The expression i % 4 cycles through types 0 to 3. The third case shows that type -1 and
        // the float extremes survive as well.
        many[static_cast<float>(i) / 199.0f] = {i % 4, glm::vec3(static_cast<float>(i) / 7.0f, 0.1f, 1e-40f)};
    }
    const Gradient cases[] = {
        Gradient(Gradient::Oklab, kWhite, kWhite),
        MakeGradient({{0.1f, {1, {0.1f, 0.2f, 0.3f}}}}, true, R"("ü€😀")"),
        MakeGradient({{-kMax, {-1, {kMax, -kMax, std::numeric_limits<float>::denorm_min()}}}}),
        MakeGradient(many, false, R"({"selected":[1,2.5,null,true]})"),
        MakeGradient({}),
    };
    for (const Gradient& gradient : cases) {
        const std::string text = gradient.ToJSON();
        // read starts from other constructor settings, so every field it ends with came from the
        // text.
        Gradient read(Gradient::Linear, kBlack, kBlack);
        read.FromJSON(text);
        EXPECT_TRUE(read.Equals(gradient)) << text.substr(0, 200);
        EXPECT_EQ(read.interactInfo, gradient.interactInfo);
        EXPECT_EQ(read.ToJSON(), text);
    }
}

TEST(GradientTest, CloneCopiesEveryField)
{
    const Gradient gradient = MakeGradient({{0.5f, {2, kGreen}}}, true, "0");
    const auto clone = gradient.Clone();
    const auto& copy = dynamic_cast<const Gradient&>(*clone);
    // The clone's JSON matches, flag and interactInfo included.
    EXPECT_EQ(copy.ToJSON(), gradient.ToJSON());
}

TEST(GradientTest, SelectedKeyIsReadFromTheInteractionInfo)
{
    // Empty text gives -1 without parsing, and 2.9 truncates to 2. Values beyond int32_t,
    // non-numbers and unparsable text throw the JSON library's range, type and parse errors.
    EXPECT_EQ(GetSelectedKey(""), -1);
    EXPECT_EQ(GetSelectedKey("-1"), -1);
    EXPECT_EQ(GetSelectedKey("2"), 2);
    EXPECT_EQ(GetSelectedKey("2.9"), 2);
    EXPECT_EQ(ErrorKind([] { GetSelectedKey("4294967296"); }), "range");
    EXPECT_EQ(ErrorKind([] { GetSelectedKey("true"); }), "type");
    EXPECT_EQ(ErrorKind([] { GetSelectedKey("{"); }), "parse");
}

} // namespace
} // namespace ko::test
