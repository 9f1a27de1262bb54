#pragma once

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The JSON text of the custom values: one strict parser, one writer and checked readers, so that
// every value type reads and writes its fields by the same rules.
namespace ko {

// Deeper values are refused while they are parsed: copying and dumping a value recurse per level.
inline constexpr std::size_t kMaxCustomJSONDepth = 64;

// Parses one strict JSON text (no comments, nothing after the value). A syntax error or a nesting
// deeper than kMaxCustomJSONDepth raises the library's parse error.
nlohmann::json ParseCustomJSON(std::string_view text);

// Compact text: no spaces, object members in byte order, numbers in the shortest form that reads
// back, UTF-8 unchanged. Text that is not UTF-8 raises the library's type error.
std::string DumpCustomJSON(const nlohmann::json& value);

// A float field as JSON, widened to double.
inline nlohmann::json FloatToJSON(float value)
{
    return static_cast<double>(value);
}

// An integer field: integers as they are, fractions truncated toward zero; booleans and other kinds
// raise the type error, numbers outside the 32-bit range the out-of-range error.
int32_t ReadJSONInt32(const nlohmann::json& value);

// A float field: any number, a boolean as 0 or 1; other kinds raise the type error, numbers that are
// not finite in single precision the out-of-range error.
float ReadJSONFloat(const nlohmann::json& value);

// Arrays of at least two and three such numbers, read by the vector JSON functions.
glm::vec2 ReadJSONVec2(const nlohmann::json& value);
glm::vec3 ReadJSONVec3(const nlohmann::json& value);

// The library's type error for a value of the wrong kind: "type must be <expected>, but is <kind>".
[[noreturn]] void ThrowJSONTypeError(const nlohmann::json& value, const char* expected);

// A member of an object root; null when it is missing or the root is no object.
const nlohmann::json* FindJSONMember(const nlohmann::json& root, const char* key);
// The same, with a missing member read as a JSON null.
const nlohmann::json& JSONMember(const nlohmann::json& root, const char* key);

} // namespace ko
