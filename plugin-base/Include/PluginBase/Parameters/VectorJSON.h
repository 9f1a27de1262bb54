#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <nlohmann/json_fwd.hpp>

namespace ko {

// A JSON number as the float nearest to it (ToHostFloat: an infinity beyond a float's range), a
// boolean as 0 or 1; anything else throws the JSON library's type error.
float FloatFromJSON(const nlohmann::json& value);

} // namespace ko

// JSON forms of the vector and matrix types: arrays of numbers, a matrix column by column. Reading
// takes each element as ko::FloatFromJSON does, and throws the JSON library's errors for a non-array
// and for an array that is too short.
namespace glm {

void to_json(nlohmann::json& json, const vec2& value);
void to_json(nlohmann::json& json, const vec3& value);
void to_json(nlohmann::json& json, const vec4& value);
void to_json(nlohmann::json& json, const mat4& value);
void from_json(const nlohmann::json& json, vec2& value);
void from_json(const nlohmann::json& json, vec3& value);

} // namespace glm
