#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// JSON that comes from outside: files, host data, custom values. Copying, comparing and writing a
// JSON value recurse once per level of nesting, so a text nested deeper than a limit is refused
// while it is parsed, before any of it is held. Header-only: the command-line host reads its
// parameters file by the same rule without linking the framework.
namespace ko {

// Deep enough for any document of the framework with a custom value of the deepest kind inside it.
inline constexpr std::size_t kMaxJSONDepth = 128;

namespace json_input {

// Builds the value as the library's own parser does, counting the open arrays and objects.
class DepthLimitedBuilder {
public:
    using json = nlohmann::json;

    DepthLimitedBuilder(json& root, std::size_t maxDepth)
        : mBuilder(root)
        , mMaxDepth(maxDepth)
    {
    }

    bool null() { return mBuilder.null(); }
    bool boolean(bool value) { return mBuilder.boolean(value); }
    bool number_integer(json::number_integer_t value) { return mBuilder.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return mBuilder.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text)
    {
        return mBuilder.number_float(value, text);
    }
    bool string(json::string_t& value) { return mBuilder.string(value); }
    bool binary(json::binary_t& value) { return mBuilder.binary(value); }
    bool key(json::string_t& value) { return mBuilder.key(value); }
    bool start_object(std::size_t size)
    {
        Enter();
        return mBuilder.start_object(size);
    }
    bool end_object()
    {
        --mDepth;
        return mBuilder.end_object();
    }
    bool start_array(std::size_t size)
    {
        Enter();
        return mBuilder.start_array(size);
    }
    bool end_array()
    {
        --mDepth;
        return mBuilder.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return mBuilder.parse_error(position, token, error);
    }

private:
    void Enter()
    {
        if (++mDepth > mMaxDepth) {
            throw json::parse_error::create(
                101, 0, "nested deeper than " + std::to_string(mMaxDepth) + " levels", nullptr);
        }
    }

    nlohmann::detail::json_sax_dom_parser<json> mBuilder;
    std::size_t mMaxDepth;
    std::size_t mDepth = 0;
};

template <typename Input>
nlohmann::json Parse(Input&& input, bool strict, std::size_t maxDepth)
{
    nlohmann::json value;
    DepthLimitedBuilder builder(value, maxDepth);
    nlohmann::json::sax_parse(std::forward<Input>(input), &builder, nlohmann::json::input_format_t::json, strict,
                              false);
    return value;
}

} // namespace json_input

// One strict JSON text: no comments, nothing after the value. A syntax error or a nesting deeper
// than maxDepth raises the library's parse error.
inline nlohmann::json ParseJSONInput(std::string_view text, std::size_t maxDepth = kMaxJSONDepth)
{
    return json_input::Parse(text, true, maxDepth);
}

// The first JSON value of a stream, as the library's stream extraction reads it (what follows the
// value is not read), with the same limit.
inline nlohmann::json ReadJSONInput(std::istream& stream, std::size_t maxDepth = kMaxJSONDepth)
{
    return json_input::Parse(stream, false, maxDepth);
}

// A whole stream as one strict JSON text, with the same limit.
inline nlohmann::json ParseJSONInput(std::istream& stream, std::size_t maxDepth = kMaxJSONDepth)
{
    return json_input::Parse(stream, true, maxDepth);
}

// The library's own type error, "type must be number, but is <kind>", unless the value is a number.
inline void RequireJSONNumber(const nlohmann::json& value)
{
    if (!value.is_number()) {
        throw nlohmann::json::type_error::create(
            302, std::string("type must be number, but is ") + value.type_name(), &value);
    }
}

// The value as an integer of type Integer when it is a JSON number with no fraction inside the
// type's range; nothing otherwise (booleans, strings and other kinds included).
template <typename Integer>
std::optional<Integer> JSONToInteger(const nlohmann::json& value)
{
    static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>);
    using Limits = std::numeric_limits<Integer>;
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(Limits::max())) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if constexpr (std::is_unsigned_v<Integer>) {
            if (number < 0 || static_cast<uint64_t>(number) > static_cast<uint64_t>(Limits::max())) {
                return std::nullopt;
            }
        } else if (number < static_cast<int64_t>(Limits::min()) || number > static_cast<int64_t>(Limits::max())) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    if (value.is_number_float()) {
        // Compared as doubles: every bound of a type up to 32 bits is exact there, and a NaN or a
        // fraction fails the test.
        const double number = value.get<double>();
        static_assert(sizeof(Integer) <= 4, "64-bit bounds are not exact as doubles");
        if (!(number >= static_cast<double>(Limits::min()) && number <= static_cast<double>(Limits::max())) ||
            std::trunc(number) != number) {
            return std::nullopt;
        }
        return static_cast<Integer>(number);
    }
    return std::nullopt;
}

} // namespace ko
