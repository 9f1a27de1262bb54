/*
 * Converts glm vectors and matrices to and from nlohmann JSON arrays of numbers, and reads
 * booleans as 1 or 0 where a float is expected. Writing always produces a fresh array of doubles,
 * and reading fills the vector element by element after checking that an array has enough
 * elements.
 */
#include <PluginBase/Parameters/VectorJSON.h>

#include <PluginBase/Parameters/HostValueConversions.h>

#include <nlohmann/json.hpp>

namespace ko {

float FloatFromJSON(const nlohmann::json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0f : 0.0f;
    }
    // Numbers go through ToHostFloat rather than a plain cast to float.
    return ToHostFloat(value.get<double>());
}

} // namespace ko

namespace glm {
namespace {

template <typename Vec> void ToJSONArray(nlohmann::json& json, const Vec& value)
{
    // Replaces whatever json held with an array of length() elements, so repeated writes never
    // append to earlier content.
    json = nlohmann::json::array();
    for (length_t i = 0; i < Vec::length(); ++i) {
        json.push_back(static_cast<double>(value[i]));
    }
}

template <typename Vec> void FromJSONArray(const nlohmann::json& json, Vec& value)
{
    // A non-array fails in operator[] with the library's own error; a short array fails in at().
    if (json.is_array()) {
        // Reading the last element first makes a short array throw before any element of value is
        // changed.
        json.at(static_cast<std::size_t>(Vec::length() - 1));
    }
    for (length_t i = 0; i < Vec::length(); ++i) {
        value[i] = ko::FloatFromJSON(json[static_cast<std::size_t>(i)]);
    }
}

} // namespace

void to_json(nlohmann::json& json, const vec2& value)
{
    ToJSONArray(json, value);
}

void to_json(nlohmann::json& json, const vec3& value)
{
    ToJSONArray(json, value);
}

void to_json(nlohmann::json& json, const vec4& value)
{
    ToJSONArray(json, value);
}

void to_json(nlohmann::json& json, const mat4& value)
{
    json = nlohmann::json::array();
    // Column-major: the outer loop walks columns, so value[1][0] lands at index 4 of the
    // 16-element array.
    for (length_t column = 0; column < 4; ++column) {
        for (length_t row = 0; row < 4; ++row) {
            json.push_back(static_cast<double>(value[column][row]));
        }
    }
}

void from_json(const nlohmann::json& json, vec2& value)
{
    FromJSONArray(json, value);
}

void from_json(const nlohmann::json& json, vec3& value)
{
    FromJSONArray(json, value);
}

} // namespace glm
