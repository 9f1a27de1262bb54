/*
 * Checks the Ramp custom value against expected results: its value at a point under each
 * interpolation kind with clamping, the constructor's defaults, key-by-rank blending of two ramps,
 * tolerant equality, cloning, and both its JSON text and binary record forms. MakeRamp and Record
 * build the inputs and byte records that most tests share, and Append lays raw field bytes one
 * after another to hand-build records. Each table-driven test loops over its cases and tags
 * failures with the case's text, so a failing row is named. The serialisation tests load a known
 * ramp first, then check which fields a failing read has already overwritten.
 */
#include "Parameters/Custom/CustomValueTestSupport.h"

#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using Keys = std::map<float, float>;
using ::testing::HasSubstr;

// The text that a Ramp of type 0 with both end values 1 writes: keys as [position,value] pairs,
// fields in name order.
constexpr const char* kDefaultText = R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})";

// Builds through the (type, 1, 1) constructor and then replaces interpolation and keys, so the
// constructor's default keys and interpolation never leak into a case.
Ramp MakeRamp(int32_t interpolation, Keys keys, int32_t type = 0)
{
    Ramp ramp(type, 1.0f, 1.0f);
    ramp.interpolation = interpolation;
    ramp.keys = std::move(keys);
    return ramp;
}

std::vector<unsigned char> Record(const Ramp& ramp)
{
    // ToBin with a null buffer gives the record size, as the 28 checked below shows; the second
    // call writes into a buffer of exactly that size.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(ramp.ToBin(nullptr)));
    ramp.ToBin(bytes.data());
    return bytes;
}

template <typename T> void Append(std::vector<unsigned char>& bytes, T value)
{
    // Copies the value's object bytes in host order, so hand-built records match what ToBin writes
    // on the same machine, as the expected record in ToBinWritesTheRecord shows.
    const auto* begin = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), begin, begin + sizeof(T));
}

struct EvaluateCase {
    const char* what;
    int32_t interpolation;
    Keys keys;
    float x;
    float expected;
};

TEST(RampTest, EvaluateFollowsTheInterpolationAndClamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Results are clamped to [0,1] even for a single key or between keys. x before the first key
    // takes the first value, and x after the last key or NaN takes the last value. The unknown
    // kind 4 gives 1 between keys. Step switches exactly at the next key's position. Cosine at
    // 0.25 between 0 and 1 expects (1 - cos(pi * 0.25)) / 2 = (1 - 0.70711) / 2 = 0.14645.
    const EvaluateCase cases[] = {
        {"no keys", Ramp::Linear, {}, 0.3f, 1.0f},
        {"one key", Ramp::Cosine, {{0.5f, 0.4f}}, 0.9f, 0.4f},
        {"one key above 1", Ramp::Cosine, {{0.5f, 1.5f}}, 0.1f, 1.0f},
        {"one key below 0", Ramp::Cosine, {{0.5f, -0.5f}}, 0.1f, 0.0f},
        {"before the first key", Ramp::Linear, {{0.2f, 0.3f}, {0.8f, 0.6f}}, 0.1f, 0.3f},
        {"at the last key", Ramp::Linear, {{0.2f, 0.3f}, {0.8f, 0.6f}}, 0.8f, 0.6f},
        {"after the last key", Ramp::Linear, {{0.2f, 0.3f}, {0.8f, 0.6f}}, 3.0f, 0.6f},
        {"not a number", Ramp::Linear, {{0.2f, 0.3f}, {0.8f, 0.6f}}, nan, 0.6f},
        {"last key clamped", Ramp::Linear, {{0.2f, 0.3f}, {0.8f, 1.6f}}, 0.9f, 1.0f},
        {"linear", Ramp::Linear, {{0.0f, 0.0f}, {1.0f, 0.5f}}, 0.25f, 0.125f},
        {"linear above 1 between keys", Ramp::Linear, {{0.0f, -1.0f}, {1.0f, 2.0f}}, 0.9f, 1.0f},
        {"linear below 0 between keys", Ramp::Linear, {{0.0f, -1.0f}, {1.0f, 2.0f}}, 0.1f, 0.0f},
        {"cosine", Ramp::Cosine, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.25f, 0.14644661f},
        {"cosine at the middle", Ramp::Cosine, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.5f, 0.5f},
        {"step holds the left value", Ramp::Step, {{0.0f, 0.2f}, {0.5f, 0.7f}}, 0.49f, 0.2f},
        {"step takes the next value at its key", Ramp::Step, {{0.0f, 0.2f}, {0.5f, 0.7f}}, 0.5f, 0.7f},
        {"unknown kind between keys", 4, {{0.0f, 0.2f}, {1.0f, 0.4f}}, 0.5f, 1.0f},
        {"unknown kind before the keys", 4, {{0.1f, 0.2f}, {1.0f, 0.4f}}, 0.0f, 0.2f},
        {"unknown kind after the keys", 4, {{0.1f, 0.2f}, {0.9f, 0.4f}}, 1.0f, 0.4f},
        {"smooth straight line", Ramp::Smooth, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.25f, 0.24997f},
        {"smooth peak", Ramp::Smooth, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 0.25f, 0.6125f},
        {"smooth near the left key", Ramp::Smooth, {{0.0f, 0.2f}, {1.0f, 0.8f}}, 0.0009f, 0.2f},
        {"smooth near the right key", Ramp::Smooth, {{0.0f, 0.2f}, {1.0f, 0.8f}}, 0.9995f, 0.8f},
    };
    for (const EvaluateCase& c : cases) {
        // The 1e-5 tolerance absorbs float rounding in the cosine and smooth rows.
        EXPECT_NEAR(MakeRamp(c.interpolation, c.keys).Evaluate(c.x), c.expected, 1e-5f) << c.what;
    }
}

TEST(RampTest, TypeOneStartsLinearAndOtherTypesCosine)
{
    // Only type 1 starts Linear; the type-0 and type-7 rows show other types start Cosine, and the
    // two floats become keys at positions 0 and 1.
    EXPECT_EQ(Ramp(1, 0.0f, 1.0f).interpolation, Ramp::Linear);
    EXPECT_EQ(Ramp(0, 0.0f, 1.0f).interpolation, Ramp::Cosine);
    EXPECT_EQ(Ramp(7, 0.0f, 1.0f).interpolation, Ramp::Cosine);
    EXPECT_EQ(Ramp(0, 0.25f, 0.5f).keys, (Keys{{0.0f, 0.25f}, {1.0f, 0.5f}}));
    EXPECT_EQ(Ramp(0, 1.0f, 1.0f).GetTypeName(), "Ramp");
}

struct InterpolateCase {
    const char* what;
    Ramp left;
    Ramp right;
    double t;
    Keys expected;
};

TEST(RampTest, InterpolatePairsKeysByRank)
{
    // Keys are paired by rank, not by position. The i-th key of each side is blended as left +
    // (right - left) * t for both position and value, and a shorter side reuses its last key. A
    // side with no keys acts as a key at the other side's position with value 1. For the
    // later-pair row at t = 1.5, the second pair gives position 0.75 + (0.25 - 0.75) * 1.5 = 0 and
    // value 1 + (0.5 - 1) * 1.5 = 0.25. That replaces the first pair's 0.375 at position 0.
    const InterpolateCase cases[] = {
        {"both without keys", MakeRamp(0, {}), MakeRamp(1, {}), 0.5, {}},
        {"right without keys counts as 1", MakeRamp(0, {{0.25f, 0.0f}, {0.75f, 0.5f}}), MakeRamp(0, {}), 0.25,
         {{0.25f, 0.25f}, {0.75f, 0.625f}}},
        {"left without keys counts as 1", MakeRamp(0, {}), MakeRamp(0, {{0.25f, 0.0f}}), 0.25, {{0.25f, 0.75f}}},
        {"more keys on the left pair with the right's last", MakeRamp(0, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}),
         MakeRamp(0, {{0.0f, 1.0f}, {0.5f, 0.0f}}), 0.5, {{0.0f, 0.5f}, {0.5f, 0.25f}, {0.75f, 0.5f}}},
        {"more keys on the right pair with the left's last", MakeRamp(0, {{0.0f, 0.0f}}),
         MakeRamp(0, {{0.0f, 1.0f}, {1.0f, 0.5f}}), 0.5, {{0.0f, 0.5f}, {0.5f, 0.25f}}},
        {"t is not clamped", MakeRamp(0, {{0.0f, 0.0f}, {1.0f, 0.5f}}), MakeRamp(0, {{0.0f, 0.5f}, {1.0f, 1.0f}}), 2.0,
         {{0.0f, 1.0f}, {1.0f, 1.5f}}},
        {"the later pair wins a shared position", MakeRamp(0, {{0.0f, 0.0f}, {0.75f, 1.0f}}),
         MakeRamp(0, {{0.0f, 0.25f}, {0.25f, 0.5f}}), 1.5, {{0.0f, 0.25f}}},
    };
    for (const InterpolateCase& c : cases) {
        const auto result = c.left.Interpolate(c.right, c.t);
        const auto& ramp = dynamic_cast<const Ramp&>(*result);
        EXPECT_EQ(ramp.keys, c.expected) << c.what;
        EXPECT_EQ(ramp.interpolation, c.left.interpolation) << c.what;

        // Starts unlike both sides, so the Equals check shows InterpolateInPlace overwrites the
        // type, interpolation and keys rather than keeping old ones.
        Ramp inPlace(1, 0.0f, 0.0f);
        inPlace.InterpolateInPlace(c.t, c.left, c.right);
        EXPECT_TRUE(inPlace.Equals(ramp)) << c.what;
    }
}

TEST(RampTest, InterpolateTakesTypeAndInterpolationOfTheLeftRamp)
{
    // Type 1 with Step on the left against type 0 with Smooth on the right; t = 0.9 is close to
    // the right, yet the left's fields are kept.
    const Ramp left = MakeRamp(Ramp::Step, {{0.0f, 0.0f}}, 1);
    const Ramp right = MakeRamp(Ramp::Smooth, {{0.0f, 1.0f}}, 0);
    Ramp value(0, 1.0f, 1.0f);
    value.InterpolateInPlace(0.9, left, right);
    EXPECT_EQ(value.type, 1);
    EXPECT_EQ(value.interpolation, Ramp::Step);

    // The value may be one of its own sides.
    value = left;
    // Blending (0,0) with (0,1) at 0.5 must give (0,0.5) even though the result and the left side
    // are the same object.
    value.InterpolateInPlace(0.5, value, right);
    EXPECT_EQ(value.keys, (Keys{{0.0f, 0.5f}}));
}

TEST(RampTest, EqualsComparesPositionsExactlyAndValuesWithinTolerance)
{
    const Ramp ramp = MakeRamp(Ramp::Linear, {{0.0f, 0.5f}, {1.0f, 0.25f}}, 1);
    const struct {
        const char* what;
        Ramp other;
        bool equal;
    } cases[] = {
        {"same", ramp, true},
        {"value within 1e-5", MakeRamp(Ramp::Linear, {{0.0f, 0.500009f}, {1.0f, 0.25f}}, 1), true},
        {"value beyond 1e-5", MakeRamp(Ramp::Linear, {{0.0f, 0.50002f}, {1.0f, 0.25f}}, 1), false},
        {"position moved a little", MakeRamp(Ramp::Linear, {{0.000001f, 0.5f}, {1.0f, 0.25f}}, 1), false},
        {"another key count", MakeRamp(Ramp::Linear, {{0.0f, 0.5f}}, 1), false},
        {"another type", MakeRamp(Ramp::Linear, {{0.0f, 0.5f}, {1.0f, 0.25f}}, 0), false},
        {"another interpolation", MakeRamp(Ramp::Step, {{0.0f, 0.5f}, {1.0f, 0.25f}}, 1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ramp.Equals(c.other), c.equal) << c.what;
        EXPECT_EQ(c.other.Equals(ramp), c.equal) << c.what;
    }
}

TEST(RampTest, OtherValueTypesRaiseBadCast)
{
    // The comparison and both interpolation forms cast the other value to Ramp, so another custom
    // value type such as Gradient throws std::bad_cast.
    const Ramp ramp(0, 1.0f, 1.0f);
    const Gradient gradient(3, glm::vec3(1.0f), glm::vec3(1.0f));
    EXPECT_THROW(ramp.Equals(gradient), std::bad_cast);
    EXPECT_THROW(ramp.Interpolate(gradient, 0.5), std::bad_cast);
    Ramp value(0, 1.0f, 1.0f);
    EXPECT_THROW(value.InterpolateInPlace(0.5, gradient, ramp), std::bad_cast);
}

TEST(RampTest, CloneIsADeepCopy)
{
    Ramp ramp = MakeRamp(Ramp::Smooth, {{0.25f, 0.5f}}, 1);
    const auto clone = ramp.Clone();
    // Clearing the source's keys after cloning shows the clone holds its own key map.
    ramp.keys.clear();
    const auto& copy = dynamic_cast<const Ramp&>(*clone);
    EXPECT_EQ(copy.keys, (Keys{{0.25f, 0.5f}}));
    EXPECT_EQ(copy.type, 1);
    EXPECT_EQ(copy.interpolation, Ramp::Smooth);
}

TEST(RampTest, ToJSONWritesTheCompactText)
{
    EXPECT_EQ(Ramp(0, 1.0f, 1.0f).ToJSON(), kDefaultText);
    // Floats are written as the double they widen to, so 0.3f shows all its digits; whole numbers
    // such as -2.0 keep their ".0".
    EXPECT_EQ(MakeRamp(3, {{0.3f, -2.0f}}, -7).ToJSON(),
              R"({"interpolation":3,"keys":[[0.30000001192092896,-2.0]],"type":-7})");
    EXPECT_EQ(MakeRamp(1, {}).ToJSON(), R"({"interpolation":1,"keys":[],"type":0})");
}

TEST(RampTest, FromJSONReadsNumbersByTheirRules)
{
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"", kDefaultText},
        {R"({"interpolation":1.9,"keys":[[0,0],[0,1]],"type":0})", R"({"interpolation":1,"keys":[[0.0,0.0]],"type":0})"},
        {R"({"type":-2147483648.5,"interpolation":-0.9,"keys":[[true,false,"more"]],"other":{}})",
         R"({"interpolation":0,"keys":[[1.0,0.0]],"type":-2147483648})"},
        {R"({"type":2147483647,"interpolation":18,"keys":[[0.3,0.5],[-0.0,1e-3]]})",
         R"({"interpolation":18,"keys":[[-0.0,0.0010000000474974513],[0.30000001192092896,0.5]],"type":2147483647})"},
        {R"({"type":0,"interpolation":0,"keys":[],"deep":)" + NestedArrays(63) + "}",
         R"({"interpolation":0,"keys":[],"type":0})"},
    };
    for (const auto& c : cases) {
        Ramp ramp(1, 0.0f, 0.0f);
        ramp.FromJSON(c.text);
        EXPECT_EQ(ramp.ToJSON(), c.expected) << c.text;
    }
}

TEST(RampTest, MalformedJSONLeavesTheFieldsReadBeforeTheFailure)
{
    const std::string start = R"({"interpolation":1,"keys":[[0.0,0.25],[1.0,0.75]],"type":5})";
    const std::string head = R"({"type":2,"interpolation":3,"keys":)";
    const std::string typeOnly = R"({"interpolation":1,"keys":[[0.0,0.25],[1.0,0.75]],"type":2})";
    const std::string both = R"({"interpolation":3,"keys":[[0.0,0.25],[1.0,0.75]],"type":2})";
    const struct {
        std::string text;
        const char* error;
        std::string after;
    } cases[] = {
        {"{", "parse", start},
        {"{} {}", "parse", start},
        {"/* note */ {}", "parse", start},
        {R"({"type":0,"interpolation":0,"keys":[],"deep":)" + NestedArrays(64) + "}", "parse", start},
        {"[" + NestedArrays(100000) + "]", "parse", start},
        {"[1]", "type", start},
        {R"({"interpolation":0,"keys":[]})", "type", start},
        {R"({"type":true,"interpolation":0,"keys":[]})", "type", start},
        {R"({"type":"1","interpolation":0,"keys":[]})", "type", start},
        {R"({"type":3000000000,"interpolation":0,"keys":[]})", "range", start},
        {R"({"type":-2147483649.0,"interpolation":0,"keys":[]})", "range", start},
        {R"({"type":2,"interpolation":null,"keys":[]})", "type", typeOnly},
        {R"({"type":2,"interpolation":2147483648,"keys":[]})", "range", typeOnly},
        {R"({"type":2,"interpolation":3})", "type", both},
        {head + "{}}", "type", both},
        {head + "[[0,0],[1]]}", "range", both},
        {head + "[[0,0],5]}", "type", both},
        {head + R"([["0",0]]})", "type", both},
        {head + "[[0,1e39]]}", "range", both},
        {head + "[[-1e39,0]]}", "range", both},
    };
    for (const auto& c : cases) {
        Ramp ramp(0, 1.0f, 1.0f);
        // Loading start before each case makes the fields a failed read did overwrite visible in
        // the after text.
        ramp.FromJSON(start);
        EXPECT_EQ(ErrorKind([&] { ramp.FromJSON(c.text); }), c.error) << c.text.substr(0, 80);
        EXPECT_EQ(ramp.ToJSON(), c.after) << c.text.substr(0, 80);
    }
}

TEST(RampTest, ToBinWritesTheRecord)
{
    const Ramp ramp(0, 1.0f, 1.0f);
    EXPECT_EQ(ramp.ToBin(nullptr), 28);
    std::vector<unsigned char> expected;
    // The record is three int32 fields (type, interpolation, key count) followed by a position and
    // a value float per key, so the default ramp takes 3 * 4 + 2 * 2 * 4 = 28 bytes and a ramp
    // without keys 12.
    for (const int32_t field : {0, 0, 2}) {
        Append(expected, field);
    }
    for (const float field : {0.0f, 1.0f, 1.0f, 1.0f}) {
        Append(expected, field);
    }
    EXPECT_EQ(Record(ramp), expected);
    EXPECT_EQ(MakeRamp(2, {}).ToBin(nullptr), 12);
}

TEST(RampTest, FromBinAssignsEachFieldAsItIsRead)
{
    const std::vector<unsigned char> record = Record(MakeRamp(Ramp::Smooth, {{0.0f, 0.5f}, {1.0f, 0.75f}}, 1));
    const Ramp start = MakeRamp(Ramp::Step, {{0.5f, 0.25f}}, 4);
    const struct {
        const char* what;
        int32_t size;
        const char* after;
    } cases[] = {
        {"no byte", 0, R"({"interpolation":2,"keys":[[0.5,0.25]],"type":4})"},
        {"a partial type", 3, R"({"interpolation":2,"keys":[[0.5,0.25]],"type":4})"},
        {"the type", 4, R"({"interpolation":2,"keys":[[0.5,0.25]],"type":1})"},
        {"type and interpolation", 11, R"({"interpolation":3,"keys":[[0.5,0.25]],"type":1})"},
        {"the count", 12, R"({"interpolation":3,"keys":[],"type":1})"},
        {"the first position", 16, R"({"interpolation":3,"keys":[],"type":1})"},
        {"all but one byte", 27, R"({"interpolation":3,"keys":[[0.0,0.5]],"type":1})"},
        {"a negative size", -28, R"({"interpolation":2,"keys":[[0.5,0.25]],"type":4})"},
    };
    for (const auto& c : cases) {
        Ramp ramp = start;
        EXPECT_THAT([&] { ramp.FromBin(c.size, record.data()); },
                    ::testing::ThrowsMessage<Exception>(HasSubstr("\"Failed to deserialize a ramp\"")))
            << c.what;
        EXPECT_EQ(ramp.ToJSON(), c.after) << c.what;
    }

    // Bytes past the end of the record are ignored.
    std::vector<unsigned char> longer = record;
    longer.push_back(0xAB);
    Ramp ramp = start;
    ramp.FromBin(static_cast<int32_t>(longer.size()), longer.data());
    EXPECT_EQ(ramp.ToJSON(), R"({"interpolation":3,"keys":[[0.0,0.5],[1.0,0.75]],"type":1})");

    ramp = start;
    // A null buffer with a positive size fails with kind "ko" before any field changes.
    EXPECT_EQ(ErrorKind([&] { ramp.FromBin(28, nullptr); }), "ko");
    EXPECT_TRUE(ramp.Equals(start));
}

TEST(RampTest, FromBinCountsAndKeys)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        int32_t count;
        std::vector<float> floats;
        const char* error;
        const char* after;
    } cases[] = {
        {"negative count", -3, {0.5f, 0.5f}, "none", R"({"interpolation":1,"keys":[],"type":0})"},
        {"a repeated position keeps the later value", 2, {0.5f, 0.25f, 0.5f, 0.75f}, "none",
         R"({"interpolation":1,"keys":[[0.5,0.75]],"type":0})"},
        {"an infinite value", 2, {0.5f, 0.25f, 0.75f, infinity}, "ko",
         R"({"interpolation":1,"keys":[[0.5,0.25]],"type":0})"},
        {"a position that is not a number", 1, {nan, 0.25f}, "ko", R"({"interpolation":1,"keys":[],"type":0})"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> record;
        for (const int32_t field : {0, 1, c.count}) {
            Append(record, field);
        }
        for (const float field : c.floats) {
            Append(record, field);
        }
        Ramp ramp(1, 0.0f, 1.0f);
        EXPECT_EQ(ErrorKind([&] { ramp.FromBin(static_cast<int32_t>(record.size()), record.data()); }), c.error)
            << c.what;
        EXPECT_EQ(ramp.ToJSON(), c.after) << c.what;
    }
}

TEST(RampTest, ValuesSurviveTheirJSONAndBinaryForms)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    Keys many;
    // 300 keys at positions i / 299 test a long key list; the subnormal and largest-float rows
    // test extreme values.
    for (int i = 0; i < 300; ++i) {
        many[static_cast<float>(i) / 299.0f] = std::sin(static_cast<float>(i));
    }
    const struct {
        const char* what;
        Ramp ramp;
    } cases[] = {
        {"default", Ramp(0, 1.0f, 1.0f)},
        {"subnormals", MakeRamp(Ramp::Smooth, {{0.0f, 1e-40f}, {std::numeric_limits<float>::denorm_min(), 0.5f}})},
        {"tenths", MakeRamp(Ramp::Linear, {{0.1f, 0.1f}, {0.7f, 0.3f}}, 1)},
        {"largest floats and unknown kinds", MakeRamp(-4, {{-kMax, kMax}, {kMax, -kMax}}, 9)},
        {"many keys", MakeRamp(Ramp::Step, many)},
        {"no keys", MakeRamp(Ramp::Cosine, {})},
    };
    for (const auto& c : cases) {
        const std::string text = c.ramp.ToJSON();
        Ramp fromText(1, 0.0f, 0.0f);
        fromText.FromJSON(text);
        EXPECT_TRUE(fromText.Equals(c.ramp)) << c.what;
        // Equals allows value drift, so comparing the maps too proves the text keeps every bit of
        // each float.
        EXPECT_EQ(fromText.keys, c.ramp.keys) << c.what;
        EXPECT_EQ(fromText.ToJSON(), text) << c.what;

        const std::vector<unsigned char> record = Record(c.ramp);
        Ramp fromRecord(1, 0.0f, 0.0f);
        fromRecord.FromBin(static_cast<int32_t>(record.size()), record.data());
        // The record read back must write out byte for byte the same, including unknown
        // interpolation kinds and types.
        EXPECT_EQ(Record(fromRecord), record) << c.what;
    }
}

} // namespace
} // namespace ko::test
