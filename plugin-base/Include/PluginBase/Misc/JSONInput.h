#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// JSON that comes from outside: files, host data, custom values. Copying, comparing and writing a
// JSON value recurse once per level of nesting, so a text nested deeper than a limit is refused
// while it is parsed, before any of it is held. A library of its own, so that the command-line host
// reads its parameters file by the same rule without linking the framework; the parser is compiled
// there once, as it costs more to compile than any reader of JSON that calls it.
namespace ko {

// Deep enough for any document of the framework with a custom value of the deepest kind inside it.
inline constexpr std::size_t kMaxJSONDepth = 128;

// Every reader below raises the library's exceptions, all nlohmann::json::exception:
// - parse_error for a syntax error, invalid UTF-8 or a nesting deeper than maxDepth;
// - out_of_range (406) for a number beyond the range of a double ("1e400").
// A stream's read error escapes as the stream buffer raises it (std::ios_base::failure for a file).

// One strict JSON text: no comments, nothing after the value.
nlohmann::json ParseJSONInput(std::string_view text, std::size_t maxDepth = kMaxJSONDepth);

// The first JSON value of a stream, as the library's stream extraction reads it (what follows the
// value is not read).
nlohmann::json ReadJSONInput(std::istream& stream, std::size_t maxDepth = kMaxJSONDepth);

// A whole stream as one strict JSON text.
nlohmann::json ParseJSONInput(std::istream& stream, std::size_t maxDepth = kMaxJSONDepth);

// The library's own type error, "type must be number, but is <kind>", unless the value is a number.
inline void RequireJSONNumber(const nlohmann::json& value)
{
    if (!value.is_number()) {
        throw nlohmann::json::type_error::create(
            302, std::string("type must be number, but is ") + value.type_name(), &value);
    }
}

// Whether the value is a JSON number with no fraction, of any size: 313, 313.0 and 1e300 are, 313.5
// and "313" are not.
inline bool IsJSONWholeNumber(const nlohmann::json& value)
{
    return value.is_number_integer() ||
           (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>());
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
