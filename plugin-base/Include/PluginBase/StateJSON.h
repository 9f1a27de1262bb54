#pragma once

#include <PluginBase/CameraInfo.h>
#include <PluginBase/DrawInfo.h>
#include <PluginBase/Light.h>

#include <nlohmann/json_fwd.hpp>

namespace ko {

// JSON forms of the records a render carries, as the render-state dump writes them. A value
// without a name is written as its table's first name.
void to_json(nlohmann::json& json, CameraType value);
void to_json(nlohmann::json& json, LightType value);
void to_json(nlohmann::json& json, FalloffType value);
// The record's members under their own names ("mColor", "mType", ...).
void to_json(nlohmann::json& json, const Light& light);
void to_json(nlohmann::json& json, const CameraInfo& camera);
// Without the two offsets, which the render paths leave 0.
void to_json(nlohmann::json& json, const OutputInfo& output);

} // namespace ko
