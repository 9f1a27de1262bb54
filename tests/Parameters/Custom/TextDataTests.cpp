/*
 * Checks the TextData custom value. Its JSON form is a single string literal that reads back to
 * the same bytes, and reads are capped at kMaxBytes. NUL and malformed input are refused while the
 * old string is kept. Interpolation holds the left text until t reaches 1, and equality compares
 * bytes exactly. MakeText builds a value holding the given text for each case.
 */
#include "Parameters/Custom/CustomValueTestSupport.h"

#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace ko::test {
namespace {

using ::testing::ThrowsMessage;

TextData MakeText(std::string text)
{
    TextData value;
    value.text = std::move(text);
    return value;
}

TEST(TextDataTest, ToJSONWritesOneStringLiteral)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"abc", R"("abc")"},
        {"Grüße € 😀", R"("Grüße € 😀")"},
        {"line\nquote\" back\\ \x01", R"("line\nquote\" back\\ \u0001")"},
        {"var s = '</script>';", R"("var s = '</script>';")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeText(c.text).ToJSON(), c.json);
        TextData read = MakeText("old");
        read.FromJSON(c.json);
        EXPECT_EQ(read.text, c.text);
    }
    // "abc" plus its two quotes is 5 bytes, so nothing else is added around the literal.
    EXPECT_EQ(MakeText("abc").ToJSON().size(), 5u);
    EXPECT_EQ(TextData().GetTypeName(), "Text");
    // Bytes that are not valid UTF-8 cannot be written and fail with kind "type".
    EXPECT_EQ(ErrorKind([] { MakeText("\xff\xfe").ToJSON(); }), "type");
}

TEST(TextDataTest, FromJSONTakesStringsWithinTheLimit)
{
    const std::string limit(TextData::kMaxBytes, 'a');
    TextData value;
    value.FromJSON("\"" + limit + "\"");
    EXPECT_EQ(value.text.size(), TextData::kMaxBytes);

    // Escapes count as the bytes they stand for.
    value.FromJSON("\"" + std::string(TextData::kMaxBytes - 2, 'a') + "\\u00e9\"");
    EXPECT_EQ(value.text.size(), TextData::kMaxBytes);
}

TEST(TextDataTest, RefusedTextKeepsTheOldValue)
{
    const char* limitMessage = "Text must be UTF-8 without NUL, at most 4 MiB";
    const struct {
        std::string json;
        const char* error;
    } cases[] = {
        {"", "parse"},
        {"\"abc", "parse"},
        {"\"\xff\"", "parse"},
        {"\"a\" \"b\"", "parse"},
        {NestedArrays(70), "parse"},
        {"5", "type"},
        {"null", "type"},
        {"[\"abc\"]", "type"},
        {"\"" + std::string(TextData::kMaxBytes + 1, 'a') + "\"", "runtime"},
        {R"("a\u0000b")", "runtime"},
    };
    for (const auto& c : cases) {
        TextData value = MakeText("kept");
        EXPECT_EQ(ErrorKind([&] { value.FromJSON(c.json); }), c.error) << c.json.substr(0, 40);
        EXPECT_EQ(value.text, "kept");
    }
    TextData value;
    EXPECT_THAT([&] { value.FromJSON(R"("\u0000")"); }, ThrowsMessage<std::runtime_error>(limitMessage));
}

TEST(TextDataTest, InterpolateHoldsUntilTheEnd)
{
    const TextData left = MakeText("left");
    const TextData right = MakeText("right");
    // Any t below 1 keeps the left text; 1 and above take the right, with no clamping of t.
    EXPECT_EQ(dynamic_cast<const TextData&>(*left.Interpolate(right, 0.5)).text, "left");
    EXPECT_EQ(dynamic_cast<const TextData&>(*left.Interpolate(right, 0.999)).text, "left");
    EXPECT_EQ(dynamic_cast<const TextData&>(*left.Interpolate(right, 1.0)).text, "right");
    EXPECT_EQ(dynamic_cast<const TextData&>(*left.Interpolate(right, 3.0)).text, "right");
    // The other value answers for itself, whatever its type.
    EXPECT_EQ(left.Interpolate(Ramp(0, 1.0f, 1.0f), 1.0)->GetTypeName(), "Ramp");
}

TEST(TextDataTest, EqualsComparesBytes)
{
    EXPECT_TRUE(MakeText("abc").Equals(MakeText("abc")));
    EXPECT_FALSE(MakeText("abc").Equals(MakeText("abd")));
    EXPECT_FALSE(MakeText("abc").Equals(MakeText("abc ")));
    EXPECT_FALSE(MakeText("abc").Equals(Ramp(0, 1.0f, 1.0f)));
    EXPECT_TRUE(MakeText("").Equals(TextData()));
    EXPECT_EQ(dynamic_cast<const TextData&>(*MakeText("Grüße").Clone()).text, "Grüße");
}

} // namespace
} // namespace ko::test
