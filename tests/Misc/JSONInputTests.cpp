/*
 * Checks the JSON input helpers. ParseJSONInput reads a whole string or stream strictly and
 * refuses nesting beyond kMaxJSONDepth (128), or beyond a limit it is given, with the library's
 * parse_error. ReadJSONInput takes only the first value of a stream. JSONToInteger yields a value
 * only for whole numbers that fit the target type, and RequireJSONNumber throws the library's
 * type_error for anything that is not a number.
 */
#include <PluginBase/Misc/JSONInput.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace ko {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Builds text of depth nested empty arrays; depth 3 gives [[[]]].
std::string Arrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// Builds objects nested to depth, each holding the next under key a, with 1 innermost; depth 2
// gives {"a":{"a":1}}.
std::string Objects(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += "{\"a\":";
    }
    return text + "1" + std::string(depth, '}');
}

TEST(JSONInputTest, NestingUpToTheLimitIsReadAndBeyondItIsTheParseError)
{
    EXPECT_EQ(ParseJSONInput(Arrays(kMaxJSONDepth)), json::parse(Arrays(kMaxJSONDepth)));
    EXPECT_EQ(ParseJSONInput(Objects(kMaxJSONDepth)), json::parse(Objects(kMaxJSONDepth)));
    // Siblings do not add up: only open arrays and objects count.
    EXPECT_EQ(ParseJSONInput("[" + Arrays(kMaxJSONDepth - 1) + "," + Arrays(kMaxJSONDepth - 1) + "]").size(), 2u);

    // Each text goes at least one level past the limit. The last wraps a maximal object nest in
    // one more array, and 100000 levels meet the same parse error as 129.
    for (const std::string& text : {Arrays(kMaxJSONDepth + 1), Objects(kMaxJSONDepth + 1), Arrays(100000),
                                    "[" + Objects(kMaxJSONDepth) + "]"}) {
        EXPECT_THAT([&] { ParseJSONInput(text); },
                    ThrowsMessage<json::parse_error>(HasSubstr("nested deeper than 128 levels")))
            << text.size();
    }
    // The second argument replaces the limit, so four nested arrays exceed a limit of 3.
    EXPECT_THAT([] { ParseJSONInput(Arrays(4), 3); }, ThrowsMessage<json::parse_error>(HasSubstr("than 3 levels")));
}

TEST(JSONInputTest, TextIsStrictAndStreamsReadTheFirstValue)
{
    EXPECT_THROW(ParseJSONInput("[1] [2]"), json::parse_error);
    EXPECT_THROW(ParseJSONInput("[1 /* no */]"), json::parse_error);
    EXPECT_THROW(ParseJSONInput("[1"), json::parse_error);

    // ReadJSONInput stops after the first value and ignores the trailing text, while
    // ParseJSONInput throws on the same stream. The depth limit applies to streams too.
    std::istringstream twoValues("{\"a\": [1]} trailing text");
    EXPECT_EQ(ReadJSONInput(twoValues), json::parse(R"({"a": [1]})"));
    std::istringstream wholeStream("{\"a\": [1]} trailing text");
    EXPECT_THROW(ParseJSONInput(wholeStream), json::parse_error);
    std::istringstream deep(Arrays(5000));
    EXPECT_THROW(ReadJSONInput(deep), json::parse_error);
}

TEST(JSONInputTest, IntegersAreReadOnlyWhenWholeAndInRange)
{
    struct Case {
        const char* text;
        std::optional<int32_t> asInt32;
        std::optional<uint8_t> asUint8;
    };
    // 255.0 counts as whole and fits both types. 2147483648 and larger magnitudes are refused for
    // int32 rather than wrapped, and strings, booleans and null are never converted.
    const Case cases[] = {
        {"0", 0, 0},
        {"-1", -1, std::nullopt},
        {"255.0", 255, 255},
        {"256", 256, std::nullopt},
        {"2147483647", 2147483647, std::nullopt},
        {"-2147483648", -2147483647 - 1, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
        {"4294967609", std::nullopt, std::nullopt},
        {"-2147483649.0", std::nullopt, std::nullopt},
        {"18446744073709551615", std::nullopt, std::nullopt},
        {"1e300", std::nullopt, std::nullopt},
        {"-1e300", std::nullopt, std::nullopt},
        {"2.5", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"\"7\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const json value = json::parse(c.text);
        EXPECT_EQ(JSONToInteger<int32_t>(value), c.asInt32) << c.text;
        EXPECT_EQ(JSONToInteger<uint8_t>(value), c.asUint8) << c.text;
    }
}

TEST(JSONInputTest, AnythingButANumberIsTheLibrarysTypeError)
{
    // Any number passes, whole or not. On failure, the message names the JSON type that was found.
    EXPECT_NO_THROW(RequireJSONNumber(json(1.5)));
    EXPECT_THAT([] { RequireJSONNumber(json("1")); },
                ThrowsMessage<json::type_error>(HasSubstr("type must be number, but is string")));
    EXPECT_THAT([] { RequireJSONNumber(json(true)); },
                ThrowsMessage<json::type_error>(HasSubstr("type must be number, but is boolean")));
}

} // namespace
} // namespace ko
