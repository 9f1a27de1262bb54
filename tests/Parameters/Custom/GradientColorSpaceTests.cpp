/*
 * Checks a gradient value whose keys can be sampled in linear RGB, Oklab or LCh(uv), and which can
 * also hold a deferred blend with a second key set. Plain builds a plain value from the given
 * keys. Interpolated adds the second set, the amount and interpolationMode. The cases then read
 * the results back through Sample, GetEffectiveKeys, BakeInterpolation, Interpolate, Equals and
 * the JSON text. Expected colours come from MixOklab and MixLChUV, so these tests check which
 * mixer Sample reaches, not the mixers' arithmetic.
 */
#include "Parameters/Custom/ColorMath.h"
#include "Parameters/Custom/CustomValueTestSupport.h"

#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Ramp.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ko::test {
namespace {

constexpr glm::vec3 kKeyWhite(1.0f);
constexpr glm::vec3 kKeyRed(1.0f, 0.0f, 0.0f);
constexpr glm::vec3 kKeyBlue(0.0f, 0.0f, 1.0f);
constexpr int32_t kLinear = static_cast<int32_t>(ColorInterpolationSpace::Linear);
constexpr int32_t kOklab = static_cast<int32_t>(ColorInterpolationSpace::Oklab);
constexpr int32_t kLChUV = static_cast<int32_t>(ColorInterpolationSpace::LChUV);

// Starts from the white-to-white default and then replaces its keys, so the constructor's two keys
// never leak into a case; the value stays plain.
GradientColorSpace Plain(GradientKeys keys, std::string info = {})
{
    GradientColorSpace gradient(GradientColorSpace::Linear, kKeyWhite, kKeyWhite);
    gradient.keys = std::move(keys);
    gradient.interactInfo = std::move(info);
    return gradient;
}

// The amount is assigned exactly as given, with no clamping, so a case can hand GetEffectiveKeys a
// value above 1.
GradientColorSpace Interpolated(GradientKeys keys, GradientKeys interpolationKeys, double t)
{
    GradientColorSpace gradient = Plain(std::move(keys));
    gradient.interpolationMode = true;
    gradient.interpolationKeys = std::move(interpolationKeys);
    gradient.interpolationT = t;
    return gradient;
}

TEST(GradientColorSpaceTest, DefaultTextAndTypeName)
{
    const GradientColorSpace gradient(GradientColorSpace::Linear, kKeyWhite, kKeyWhite);
    EXPECT_EQ(gradient.ToJSON(),
              R"({"keys":[[0.0,{"color":[1.0,1.0,1.0],"type":0}],[1.0,{"color":[1.0,1.0,1.0],"type":0}]]})");
    EXPECT_EQ(gradient.GetTypeName(), "GradientColorSpace");
}

// A key's type may be a name or a small integer. Names match case-sensitively, so "sin" reads as
// 0. The texts 7, -1, 1.0, true, null and an integer too large for int32_t all read as 0 without
// an error.
TEST(GradientColorSpaceTest, KeyTypesReadFromNumbersAndNames)
{
    const struct {
        const char* type;
        int32_t expected;
    } cases[] = {
        {R"("Sin")", 1}, {R"("Edge")", 2}, {R"("sin")", 0}, {R"("Linear")", 0}, {"2", 2},  {"1", 1},
        {"7", 0},        {"-1", 0},        {"1.0", 0},      {"true", 0},        {"null", 0}, {"18446744073709551615", 0},
    };
    for (const auto& c : cases) {
        GradientColorSpace gradient = Plain({});
        // Splices the raw type text into one black key at position 0; keys.at throws if FromJSON
        // dropped that key.
        gradient.FromJSON(std::string(R"({"keys":[[0,{"color":[0,0,0],"type":)") + c.type + "}]]}");
        EXPECT_EQ(gradient.keys.at(0.0f).type, c.expected) << c.type;
    }
}

TEST(GradientColorSpaceTest, SamplingPlainKeysMixesInTheChosenSpace)
{
    const glm::vec3 c0(0.9f, 0.2f, 0.1f);
    const glm::vec3 c1(0.1f, 0.4f, 0.8f);
    const GradientColorSpace linear = Plain({{0.0f, {0, c0}}, {1.0f, {0, c1}}});
    const GradientColorSpace sin = Plain({{0.0f, {1, c0}}, {1.0f, {1, c1}}});
    const GradientColorSpace edge = Plain({{0.0f, {2, c0}}, {1.0f, {1, c1}}});
    for (const float x : {0.25f, 0.5f}) {
        // Type 1 keys ease the position with 0.7 of a half cosine plus 0.3 of the straight line.
        // So x = 0.5 stays 0.5, while x = 0.25 gives 0.7 · 0.14645 + 0.075 ≈ 0.1775.
        const float eased = 0.7f * (0.5f - 0.5f * std::cos(3.1415927f * x)) + 0.3f * x;
        ExpectColor(linear.Sample(x, kLinear, 0), (1.0f - x) * c0 + x * c1, "linear");
        // Space 9 is none of the three, and Sample falls back to linear RGB.
        ExpectColor(linear.Sample(x, 9, 0), (1.0f - x) * c0 + x * c1, "unknown space");
        ExpectColor(linear.Sample(x, kOklab, 0), MixOklab(c0, c1, x), "Oklab");
        ExpectColor(linear.Sample(x, kLChUV, 3), MixLChUV(c0, c1, x, 3), "LCh(uv)");
        ExpectColor(sin.Sample(x, kLChUV, 1), MixLChUV(c0, c1, eased, 1), "Sin in LCh(uv)");
        int32_t type = 42;
        // A type 2 left key holds its colour over the whole segment and reports 2 through the
        // optional pointer, even though the right key is type 1.
        ExpectColor(edge.Sample(x, kOklab, 0, &type), c0, "Edge");
        EXPECT_EQ(type, 2);
        type = 42;
        sin.Sample(x, kOklab, 0, &type);
        // A mixed result leaves *type untouched, so 42 works as a sentinel and a caller must
        // preset the value.
        EXPECT_EQ(type, 42) << "mixing reports no type";
    }
    int32_t type = 42;
    // With no keys Sample returns black and reports type 1.
    ExpectColor(Plain({}).Sample(0.5f, kLChUV, 0, &type), glm::vec3(0.0f), "no keys");
    EXPECT_EQ(type, 1);
    // Past the last key, that key's colour and type 1 come back, not the type 2 of the segment's
    // left key.
    ExpectColor(edge.Sample(2.0f, kLinear, 0, &type), c1, "after the last key");
    EXPECT_EQ(type, 1);
}

TEST(GradientColorSpaceTest, EffectiveKeysBlendBothKeySets)
{
    const GradientKeys red = {{0.0f, {0, kKeyRed}}, {1.0f, {0, kKeyRed}}};
    const GradientKeys blue = {{0.0f, {2, kKeyBlue}}, {1.0f, {1, kKeyBlue}}};
    const GradientKeys threeRed = {{0.0f, {0, kKeyRed}}, {0.5f, {1, kKeyRed}}, {1.0f, {2, kKeyRed}}};
    // Colours mix as (1 - t) · keys + t · interpolationKeys, types come from the interpolation
    // keys once t reaches 0.5, and t = 3 clamps to 1. An empty set counts as black, and with empty
    // keys the types still come from the interpolation keys at 0.25. Keys pair by rank, and a
    // spare key pairs with the other side's last key. For example, threeRed at 0, 0.5 and 1
    // against one blue key at 0 with t = 0.75 gives positions 0, 0.125 and 0.25. Its second and
    // third keys keep their own types.
    const struct {
        const char* what;
        GradientColorSpace value;
        GradientKeys expected;
    } cases[] = {
        {"plain", Plain(red), red},
        {"types of the interpolation keys from 0.5", Interpolated(red, blue, 0.5),
         {{0.0f, {2, {0.5f, 0.0f, 0.5f}}}, {1.0f, {1, {0.5f, 0.0f, 0.5f}}}}},
        {"types of the keys below 0.5", Interpolated(red, blue, 0.49),
         {{0.0f, {0, {0.51f, 0.0f, 0.49f}}}, {1.0f, {0, {0.51f, 0.0f, 0.49f}}}}},
        {"amount clamped", Interpolated(red, blue, 3.0), blue},
        {"no interpolation keys", Interpolated(red, {}, 0.25), {{0.0f, {0, {0.75f, 0, 0}}}, {1.0f, {0, {0.75f, 0, 0}}}}},
        {"no keys", Interpolated({}, blue, 0.25),
         {{0.0f, {2, {0, 0, 0.25f}}}, {1.0f, {1, {0, 0, 0.25f}}}}},
        {"unpaired keys keep their type", Interpolated(threeRed, {{0.0f, {2, kKeyBlue}}}, 0.75),
         {{0.0f, {2, {0.25f, 0, 0.75f}}}, {0.125f, {1, {0.25f, 0, 0.75f}}}, {0.25f, {2, {0.25f, 0, 0.75f}}}}},
        {"both empty", Interpolated({}, {}, 0.5), {}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Plain(c.value.GetEffectiveKeys()).Equals(Plain(c.expected)))
            << c.what << ": " << Plain(c.value.GetEffectiveKeys()).ToJSON();
    }
}

// In LCh(uv) an interpolated value samples each key set on its own and mixes the two colours in
// Oklab by the amount. In Oklab and linear RGB it samples the blended keys instead. At each
// position tried, the reported type matches the blend's.
TEST(GradientColorSpaceTest, InterpolatedValuesSampleTheBlend)
{
    const GradientKeys keys = {{0.0f, {0, {0.9f, 0.2f, 0.1f}}}, {1.0f, {1, {0.2f, 0.9f, 0.3f}}}};
    const GradientKeys interpolationKeys = {{0.0f, {0, {0.1f, 0.4f, 0.8f}}}, {0.5f, {2, {0.7f, 0.7f, 0.1f}}}};
    const GradientColorSpace value = Interpolated(keys, interpolationKeys, 0.3);
    const GradientColorSpace blend = Plain(value.GetEffectiveKeys());
    for (const float x : {0.0f, 0.2f, 0.45f, 0.7f, 1.0f}) {
        // All four mode numbers are tried, because the LCh(uv) path forwards the mode to both key
        // sets.
        for (int32_t mode = 0; mode < 4; ++mode) {
            const glm::vec3 inLChUV = MixOklab(Plain(keys).Sample(x, kLChUV, mode),
                                               Plain(interpolationKeys).Sample(x, kLChUV, mode), 0.3f);
            ExpectColor(value.Sample(x, kLChUV, mode), inLChUV, "each key set in LCh(uv), mixed in Oklab");
        }
        ExpectColor(value.Sample(x, kOklab, 0), blend.Sample(x, kOklab, 0), "the blend in Oklab");
        ExpectColor(value.Sample(x, kLinear, 0), blend.Sample(x, kLinear, 0), "the blend in linear RGB");
        int32_t type = 42;
        int32_t blendType = 42;
        value.Sample(x, kLChUV, 0, &type);
        blend.Sample(x, kLChUV, 0, &blendType);
        EXPECT_EQ(type, blendType) << x;
    }

    // Two samples fill eight floats, each RGB plus an alpha of 1, taken at positions 0 and 1.
    std::vector<float> out(8);
    value.SampleToArray(out.data(), 2, kLinear, 0);
    const glm::vec3 first = blend.Sample(0.0f, kLinear, 0);
    const glm::vec3 last = blend.Sample(1.0f, kLinear, 0);
    EXPECT_EQ(out, (std::vector<float>{first.r, first.g, first.b, 1, last.r, last.g, last.b, 1}));
    // In LCh(uv) the array follows the same per-set path as Sample, so its first entry equals
    // Sample at 0 with mode 2.
    value.SampleToArray(out.data(), 2, kLChUV, 2);
    const glm::vec3 lchFirst = value.Sample(0.0f, kLChUV, 2);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{lchFirst.r, lchFirst.g, lchFirst.b, 1}));
}

// BakeInterpolation replaces the keys with the blended keys, each coloured by sampling the
// interpolated value at its position. It keeps the blend's types, clears the interpolation members
// and leaves interactInfo as it was.
TEST(GradientColorSpaceTest, BakeInterpolationKeepsTheSampledColours)
{
    GradientColorSpace value = Interpolated({{0.0f, {1, kKeyRed}}, {1.0f, {0, kKeyBlue}}}, {{0.0f, {0, kKeyBlue}}, {0.5f, {0, kKeyRed}}}, 0.6);
    const GradientKeys blended = value.GetEffectiveKeys();
    std::vector<glm::vec3> sampled;
    // The colours are sampled before baking and in map order, so the i-th baked key is compared
    // with the i-th sample.
    for (const auto& [position, key] : blended) {
        sampled.push_back(value.Sample(position, kLChUV, 1));
    }
    value.interactInfo = "1";
    value.BakeInterpolation(kLChUV, 1);
    EXPECT_FALSE(value.interpolationMode);
    EXPECT_TRUE(value.interpolationKeys.empty());
    EXPECT_EQ(value.interpolationT, 0.0);
    EXPECT_EQ(value.interactInfo, "1");
    ASSERT_EQ(value.keys.size(), blended.size());
    std::size_t i = 0;
    for (const auto& [position, key] : value.keys) {
        EXPECT_EQ(key.type, blended.at(position).type);
        EXPECT_EQ(key.color, sampled[i++]);
    }

    const GradientColorSpace plain = Plain({{0.0f, {1, kKeyRed}}});
    GradientColorSpace baked = plain;
    baked.BakeInterpolation(kLChUV, 0);
    EXPECT_EQ(baked.ToJSON(), plain.ToJSON());
}

// Interpolate mixes no colours. The result keeps this value's keys, stores the other's keys as
// interpolationKeys with the amount, and drops interactInfo, so left's "0" is absent. The amount
// passes through float precision, so 0.3 prints as 0.30000001192092896.
TEST(GradientColorSpaceTest, InterpolateDefersTheBlend)
{
    const GradientColorSpace left = Plain({{0.0f, {0, kKeyWhite}}, {1.0f, {0, kKeyWhite}}}, "0");
    const GradientColorSpace right = Plain({{0.0f, {1, kKeyRed}}, {1.0f, {1, kKeyBlue}}});
    const auto result = left.Interpolate(right, 0.3);
    EXPECT_EQ(
        result->ToJSON(),
        R"({"interpolationKeys":[[0.0,{"color":[1.0,0.0,0.0],"type":1}],[1.0,{"color":[0.0,0.0,1.0],"type":1}]],)"
        R"("interpolationMode":true,"interpolationT":0.30000001192092896,)"
        R"("keys":[[0.0,{"color":[1.0,1.0,1.0],"type":0}],[1.0,{"color":[1.0,1.0,1.0],"type":0}]]})");

    // Interpolate clamps the amount to 0..1, unlike assigning interpolationT directly.
    const auto amount = [&](double t) {
        return dynamic_cast<const GradientColorSpace&>(*left.Interpolate(right, t)).interpolationT;
    };
    EXPECT_EQ(amount(-0.5), 0.0);
    EXPECT_EQ(amount(1.5), 1.0);

    // An interpolated value is flattened before it is interpolated again.
    const GradientColorSpace& once = dynamic_cast<const GradientColorSpace&>(*result);
    // The value once is already interpolated, so its effective keys become the new keys and left
    // becomes the new interpolation keys.
    const auto twice = once.Interpolate(left, 0.5);
    const auto& flattened = dynamic_cast<const GradientColorSpace&>(*twice);
    EXPECT_TRUE(Plain(flattened.keys).Equals(Plain(once.GetEffectiveKeys())));
    EXPECT_TRUE(Plain(flattened.interpolationKeys).Equals(left));

    // InterpolateInPlace replaces every field from its two operands, including the "2" in
    // interactInfo, and produces the same JSON as Interpolate.
    GradientColorSpace fresh(GradientColorSpace::Linear, kKeyWhite, kKeyWhite);
    fresh.interactInfo = "2";
    fresh.InterpolateInPlace(0.3, left, right);
    EXPECT_EQ(fresh.ToJSON(), result->ToJSON());

    // An operand of another custom type fails a reference dynamic_cast, which throws
    // std::bad_cast.
    EXPECT_THROW(left.Interpolate(Ramp(0, 1.0f, 1.0f), 0.5), std::bad_cast);
    EXPECT_THROW(left.Equals(Ramp(0, 1.0f, 1.0f)), std::bad_cast);
    EXPECT_THROW(fresh.InterpolateInPlace(0.5, Ramp(0, 1.0f, 1.0f), left), std::bad_cast);
}

// Equals ignores interactInfo and compares the amount within 1e-5, so 0.500009 matches 0.5 but
// 0.50002 does not. For plain values it skips the interpolation keys and amount. Each case is
// checked both ways round.
TEST(GradientColorSpaceTest, EqualsComparesTheModeAndItsFields)
{
    const GradientKeys red = {{0.0f, {0, kKeyRed}}};
    const GradientKeys blue = {{0.0f, {1, kKeyBlue}}};
    const GradientColorSpace value = Interpolated(red, blue, 0.5);
    GradientColorSpace otherInfo = value;
    otherInfo.interactInfo = "3";
    GradientColorSpace plainWithStrayKeys = Plain(red);
    plainWithStrayKeys.interpolationKeys = blue;
    const struct {
        const char* what;
        GradientColorSpace a;
        GradientColorSpace b;
        bool equal;
    } cases[] = {
        {"same", value, value, true},
        {"other interaction info", value, otherInfo, true},
        {"amount within 1e-5", value, Interpolated(red, blue, 0.500009), true},
        {"amount beyond 1e-5", value, Interpolated(red, blue, 0.50002), false},
        {"other interpolation keys", value, Interpolated(red, red, 0.5), false},
        {"other keys", value, Interpolated(blue, blue, 0.5), false},
        {"other mode", value, Plain(red), false},
        {"plain values ignore interpolation keys and amount", Plain(red), plainWithStrayKeys, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Equals(c.b), c.equal) << c.what;
        EXPECT_EQ(c.b.Equals(c.a), c.equal) << c.what;
    }
}

// interpolationMode is read only when interpolationKeys is present, and the value stays plain
// without it. With the mode false, the other interpolation members go unread, so their wrong types
// raise nothing. A missing interpolationT reads as 0, and -2.5 is kept unclamped.
TEST(GradientColorSpaceTest, FromJSONReadsTheModeOnlyWithItsKeys)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {R"({"keys":[],"interpolationMode":true,"interpolationT":0.5})", R"({"keys":[]})"},
        {R"({"keys":[],"interpolationMode":false,"interpolationKeys":"x","interpolationT":"x"})", R"({"keys":[]})"},
        {R"({"keys":[],"interpolationMode":true,"interpolationKeys":[]})",
         R"({"interpolationKeys":[],"interpolationMode":true,"interpolationT":0.0,"keys":[]})"},
        {R"({"keys":[],"interpolationMode":true,"interpolationKeys":[[0,{"type":"Edge","color":[0,0,1]}]],"interpolationT":-2.5})",
         R"({"interpolationKeys":[[0.0,{"color":[0.0,0.0,1.0],"type":2}]],"interpolationMode":true,"interpolationT":-2.5,"keys":[]})"},
        {R"({"keys":[],"interactInfo":"é"})", R"({"interactInfo":"é","keys":[]})"},
    };
    for (const auto& c : cases) {
        // Every case starts interpolated with a red key, so any member a text leaves out must have
        // been reset by FromJSON.
        GradientColorSpace value = Interpolated({{0.0f, {0, kKeyRed}}}, {{0.0f, {0, kKeyRed}}}, 0.7);
        value.FromJSON(c.text);
        EXPECT_EQ(value.ToJSON(), c.expected) << c.text;
    }
}

// Text that fails to parse, including 65 levels of nesting, changes nothing. Otherwise FromJSON
// replaces interactInfo, then keys, then interpolationMode with interpolationKeys, then
// interpolationT, and a failure keeps the fields after it. A key map is replaced only after all
// its keys read. A colour of 1e39, too large for float, fails as out of range.
TEST(GradientColorSpaceTest, MalformedJSONLeavesTheFieldsReadBeforeTheFailure)
{
    const std::string start = R"({"interactInfo":4,"interpolationKeys":[[1.0,{"color":[0.25,0.25,0.25],"type":2}]],)"
                              R"("interpolationMode":true,"interpolationT":0.75,"keys":[[0.0,{"color":[0.5,0.5,0.5],"type":1}]]})";
    const std::string mode = R"("interpolationKeys":[[1.0,{"color":[0.25,0.25,0.25],"type":2}]],"interpolationMode":true,)"
                             R"("interpolationT":0.75,)";
    const struct {
        std::string text;
        const char* error;
        std::string after;
    } cases[] = {
        {"", "parse", start},
        {R"({"interactInfo":)" + NestedArrays(65) + "}", "parse", start},
        {R"({"keys":5})", "type", "{" + mode + R"("keys":[[0.0,{"color":[0.5,0.5,0.5],"type":1}]]})"},
        {R"({"keys":[[0,{"type":0}]]})", "range", "{" + mode + R"("keys":[[0.0,{"color":[0.5,0.5,0.5],"type":1}]]})"},
        {R"({"keys":[],"interpolationMode":1,"interpolationKeys":[]})", "type", "{" + mode + R"("keys":[]})"},
        {R"({"keys":[],"interpolationMode":true,"interpolationKeys":[[0]]})", "range", "{" + mode + R"("keys":[]})"},
        {R"({"keys":[],"interpolationMode":true,"interpolationKeys":[[0,{"type":0,"color":[0,1e39,0]}]]})", "range",
         "{" + mode + R"("keys":[]})"},
        {R"({"keys":[],"interpolationMode":true,"interpolationKeys":[],"interpolationT":true})", "type",
         R"({"interpolationKeys":[],"interpolationMode":true,"interpolationT":0.75,"keys":[]})"},
    };
    for (const auto& c : cases) {
        GradientColorSpace value = Plain({});
        value.FromJSON(start);
        ASSERT_EQ(value.ToJSON(), start);
        // The assertion above shows that start round-trips, so any difference in after comes from
        // the failing read.
        EXPECT_EQ(ErrorKind([&] { value.FromJSON(c.text); }), c.error) << c.text.substr(0, 80);
        EXPECT_EQ(value.ToJSON(), c.after) << c.text.substr(0, 80);
    }
}

// Equal JSON must come back for 200 keys, a subnormal channel, the float extremes and non-ASCII
// interactInfo, and Clone must write the same text.
TEST(GradientColorSpaceTest, ValuesSurviveTheirJSONForm)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    GradientKeys many;
    for (int i = 0; i < 200; ++i) {
        // Dividing i by 199 places 200 keys from 0 to 1 with both ends present, and i % 3 keeps
        // every type within 0, 1 and 2.
        many[static_cast<float>(i) / 199.0f] = {i % 3, glm::vec3(0.1f * static_cast<float>(i), 1e-40f, 0.5f)};
    }
    GradientColorSpace withInfo = Interpolated(many, {{0.1f, {2, {0.1f, 0.2f, 0.3f}}}}, 0.1);
    withInfo.interactInfo = R"({"text":"ü€😀"})";
    // The amount 0.30000001192092896 is exactly 0.3f, so storing it at float precision loses
    // nothing.
    const GradientColorSpace cases[] = {
        GradientColorSpace(GradientColorSpace::Linear, kKeyWhite, kKeyWhite),
        withInfo,
        Interpolated({{-kMax, {1, {kMax, -kMax, std::numeric_limits<float>::denorm_min()}}}}, {}, 0.30000001192092896),
        Plain({}),
    };
    for (const GradientColorSpace& value : cases) {
        const std::string text = value.ToJSON();
        GradientColorSpace read = Plain({});
        read.FromJSON(text);
        EXPECT_TRUE(read.Equals(value)) << text.substr(0, 200);
        EXPECT_EQ(read.interactInfo, value.interactInfo);
        EXPECT_EQ(read.ToJSON(), text);
        EXPECT_EQ(value.Clone()->ToJSON(), text);
    }
}

} // namespace
} // namespace ko::test
