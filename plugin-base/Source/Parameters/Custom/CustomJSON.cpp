/*
 * Reads and writes the JSON of custom values through nlohmann::json. Parsing goes through
 * ParseJSONInput with the depth limit, and dumping uses the library's compact dump. The readers
 * turn JSON numbers into int32, float and glm vectors, and fail with the library's own
 * out-of-range and type errors so that callers catch one exception family. The member lookups
 * return null or a shared JSON null instead of throwing when a key is absent.
 */
#include "Parameters/Custom/CustomJSON.h"

#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/VectorJSON.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace ko {
namespace {

using nlohmann::json;

[[noreturn]] void ThrowOutOfRange(const json& value, const char* what)
{
    // Passing the value lets the library attach it as the error's context.
    throw json::out_of_range::create(406, fmt::format("number {} is {}", value.dump(), what), &value);
}

float CheckFinite(float number, const json& value)
{
    if (!std::isfinite(number)) {
        ThrowOutOfRange(value, "not finite in single precision");
    }
    return number;
}

template <typename Vec> Vec ReadVec(const json& value)
{
    Vec vector;
    glm::from_json(value, vector);
    // Every component is checked, so a vector with one non-finite entry is refused as a whole.
    for (glm::length_t i = 0; i < Vec::length(); ++i) {
        CheckFinite(vector[i], value);
    }
    return vector;
}

} // namespace

json ParseCustomJSON(std::string_view text)
{
    return ParseJSONInput(text, kMaxCustomJSONDepth);
}

std::string DumpCustomJSON(const json& value)
{
    return value.dump();
}

int32_t ReadJSONInt32(const json& value)
{
    constexpr auto kMin = std::numeric_limits<int32_t>::min();
    constexpr auto kMax = std::numeric_limits<int32_t>::max();
    // Unsigned is tested first because the library also reports unsigned numbers as integers, and
    // get<int64_t> would misread values above the int64 range.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(kMax)) {
            ThrowOutOfRange(value, "outside the 32-bit range");
        }
        return static_cast<int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number < kMin || number > kMax) {
            ThrowOutOfRange(value, "outside the 32-bit range");
        }
        return static_cast<int32_t>(number);
    }
    if (value.is_number_float()) {
        // Fractions truncate toward zero (2.9 gives 2, -2.9 gives -2) before the range test. The
        // test is negated so that NaN, which fails both comparisons, also throws.
        const double number = std::trunc(value.get<double>());
        if (!(number >= kMin && number <= kMax)) {
            ThrowOutOfRange(value, "outside the 32-bit range");
        }
        return static_cast<int32_t>(number);
    }
    // Booleans, strings, arrays, objects and null all reach this error, since none of them counts
    // as a number.
    ThrowJSONTypeError(value, "number");
}

float ReadJSONFloat(const json& value)
{
    // The check runs on the converted float, so a double too large for single precision is
    // refused.
    return CheckFinite(FloatFromJSON(value), value);
}

glm::vec2 ReadJSONVec2(const json& value)
{
    return ReadVec<glm::vec2>(value);
}

glm::vec3 ReadJSONVec3(const json& value)
{
    return ReadVec<glm::vec3>(value);
}

void ThrowJSONTypeError(const json& value, const char* expected)
{
    throw json::type_error::create(302, fmt::format("type must be {}, but is {}", expected, value.type_name()),
                                   &value);
}

const json* FindJSONMember(const json& root, const char* key)
{
    if (!root.is_object()) {
        return nullptr;
    }
    const auto found = root.find(key);
    // The pointer aims into root and stays valid only while root lives unchanged.
    return found == root.end() ? nullptr : &*found;
}

const json& JSONMember(const json& root, const char* key)
{
    // A function-local static, so the reference returned for a missing member stays valid after
    // the call.
    static const json kNull;
    const json* member = FindJSONMember(root, key);
    return member == nullptr ? kNull : *member;
}

} // namespace ko
