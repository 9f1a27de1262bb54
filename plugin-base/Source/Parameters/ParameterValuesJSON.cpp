// Saving, loading and resetting the values of many parameters at once.
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/VectorJSON.h>

#include "Misc/PathUtf8.h"
#include "Parameters/StandardErrors.h"

#include <nlohmann/json.hpp>

#include <glm/trigonometric.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ko {
namespace {

using nlohmann::json;

// A path read from a values file; only an empty path or one naming an existing file is written.
std::optional<std::filesystem::path> ReadFilePathValue(const json& value)
{
    std::filesystem::path path = PathFromUtf8(value.get<std::string>());
    std::error_code error;
    if (!path.empty() && !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

// The value of one parameter as it goes into a values file; null writes nothing.
json SaveValue(const ParameterCurrentValueGetter& getter, const ParameterDescription& description, int32_t position)
{
    switch (description.valueType) {
    case ParameterValueType::Clip:
        return PathToUtf8(getter.GetClipFilePath(position));
    case ParameterValueType::Int:
        return getter.GetInt(position);
    case ParameterValueType::Double:
        return getter.GetDouble(position);
    case ParameterValueType::Vec2:
        return getter.GetVec2(position);
    case ParameterValueType::Vec3:
        return getter.GetVec3(position);
    case ParameterValueType::Bool:
        return getter.GetBool(position);
    case ParameterValueType::FilePath: {
        const auto paths = getter.GetFilePaths(position, true);
        return paths.empty() ? json() : json(PathToUtf8(paths.front()));
    }
    case ParameterValueType::Popup:
        return getter.GetPopup(position);
    case ParameterValueType::Custom:
        return ParseJSONInput(getter.GetCustom(position));
    case ParameterValueType::None:
        break;
    }
    return {};
}

// A whole number of a values file. Another kind of value is the library's type error; a fraction
// or a number outside 32 bits is an error of the input naming the element and the field.
int32_t ReadInt32(const json& value, std::size_t element, std::string_view field)
{
    RequireJSONNumber(value);
    const auto number = JSONToInteger<int32_t>(value);
    if (!number) {
        KO_FAIL("Element {} of the parameter values has \"{}\" {}, which is not a 32-bit integer", element, field,
                value.dump());
    }
    return *number;
}

// The "id" of element of a values file; nothing for a whole number beyond 32 bits, which no
// parameter has. Another kind of value is the library's type error; a fraction is an error of the
// input naming the element.
std::optional<int32_t> ReadId(const json& value, std::size_t element)
{
    RequireJSONNumber(value);
    if (!IsJSONWholeNumber(value)) {
        KO_FAIL("Element {} of the parameter values has \"id\" {}, which is not an integer", element, value.dump());
    }
    return JSONToInteger<int32_t>(value);
}

// The values a parameter takes, in the units of the values file.
struct ValueRange {
    double mMin;
    double mMax;
};

// The host holds angles, in degrees, and points as signed 16.16 fixed-point numbers.
constexpr ValueRange kFixedPointRange{-32768.0, 2147483647.0 / 65536.0};

[[noreturn]] void ThrowOutOfRange(std::string_view value, ValueRange range, std::size_t element,
                                  const ParameterDescription& description)
{
    KO_FAIL("Element {} of the parameter values has \"value\" {} outside the range {} to {} of parameter {}", element,
            value, range.mMin, range.mMax, description.uniqueID);
}

void CheckValueInRange(double number, ValueRange range, std::size_t element, const ParameterDescription& description)
{
    if (!(number >= range.mMin && number <= range.mMax)) {
        ThrowOutOfRange(fmt::format("{}", number), range, element, description);
    }
}

int32_t ReadIntValue(const json& value, std::size_t element, const ParameterDescription& description)
{
    const int32_t number = ReadInt32(value, element, "value");
    const auto& settings = description.GetSettings<ParameterIntSliderSettings>();
    CheckValueInRange(number, {double(settings.validMin), double(settings.validMax)}, element, description);
    return number;
}

int32_t ReadPopupValue(const json& value, std::size_t element, const ParameterDescription& description)
{
    const int32_t item = ReadInt32(value, element, "value");
    const auto count = description.GetSettings<ParameterPopupSettings>().items.size();
    CheckValueInRange(item, {0.0, double(count) - 1.0}, element, description);
    return item;
}

ValueRange InRadians(ValueRange degrees)
{
    return {glm::radians(degrees.mMin), glm::radians(degrees.mMax)};
}

// A slider's or an angle's valid range as the getters convert the host's values, so that every
// value saved loads back; an angle's within what the host holds.
ValueRange DoubleRange(const ParameterDescription& description, const SpatialValues& spatialValues)
{
    if (description.controlType == ParameterControlType::Angle) {
        const auto& settings = description.GetSettings<ParameterAngleSettings>();
        return InRadians({std::max(settings.validMin, kFixedPointRange.mMin),
                          std::min(settings.validMax, kFixedPointRange.mMax)});
    }
    const auto& settings = description.GetSettings<ParameterFloatSliderSettings>();
    const double unit = description.HasFlag(ParameterFlag::DisplayPercent) ? 0.01 : 1.0;
    const double min = spatialValues.ScaleCoordinate(description, settings.validMin * unit);
    const double max = spatialValues.ScaleCoordinate(description, settings.validMax * unit);
    return {std::min(min, max), std::max(min, max)};
}

double ReadDoubleValue(const json& value, std::size_t element, const ParameterDescription& description,
                       const SpatialValues& spatialValues)
{
    const auto number = value.get<double>();
    CheckValueInRange(number, DoubleRange(description, spatialValues), element, description);
    return number;
}

// A point's components as the host holds them, a colour's from 0 to 1, an Angle3D's in what the host
// holds; every component a finite float.
template <typename Vec>
Vec ReadVectorValue(const json& value, std::size_t element, const ParameterDescription& description,
                    const SpatialValues& spatialValues)
{
    const auto vector = value.get<Vec>();
    Vec checked = vector;
    ValueRange range{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()};
    switch (description.controlType) {
    case ParameterControlType::Point2:
    case ParameterControlType::Point3:
        checked = spatialValues.UnscalePoint(description, vector, false);
        range = kFixedPointRange;
        break;
    case ParameterControlType::Color:
        range = {0.0, 1.0};
        break;
    case ParameterControlType::Angle3D:
        range = InRadians(kFixedPointRange);
        break;
    default:
        break;
    }
    for (int i = 0; i < Vec::length(); ++i) {
        if (!(checked[i] >= range.mMin && checked[i] <= range.mMax)) {
            ThrowOutOfRange(value.dump(), range, element, description);
        }
    }
    return vector;
}

using ValueWrite = std::function<void()>;

// Reads one value (of element) of a values file into the write that applies it; an empty write
// applies nothing.
ValueWrite ReadValue(const ParameterValueSetter& setter, const ParameterDescription& description, int32_t position,
                     const json& value, std::size_t element)
{
    switch (description.valueType) {
    case ParameterValueType::Clip: {
        const auto path = ReadFilePathValue(value);
        return path ? ValueWrite([&setter, position, path = *path] { setter.SetClip(position, path); }) : ValueWrite();
    }
    case ParameterValueType::Int:
        return [&setter, position, number = ReadIntValue(value, element, description)] {
            setter.SetInt(position, number);
        };
    case ParameterValueType::Double:
        return [&setter, position,
                number = ReadDoubleValue(value, element, description, setter.GetSpatialValues())] {
            setter.SetDouble(position, number);
        };
    case ParameterValueType::Vec2:
        return [&setter, position,
                vector = ReadVectorValue<glm::vec2>(value, element, description, setter.GetSpatialValues())] {
            setter.SetVec2(position, vector);
        };
    case ParameterValueType::Vec3:
        return [&setter, position,
                vector = ReadVectorValue<glm::vec3>(value, element, description, setter.GetSpatialValues())] {
            setter.SetVec3(position, vector);
        };
    case ParameterValueType::Bool:
        return [&setter, position, flag = value.get<bool>()] { setter.SetBool(position, flag); };
    case ParameterValueType::FilePath: {
        const auto path = ReadFilePathValue(value);
        return path ? ValueWrite([&setter, position, path = *path] { setter.SetFilePath(position, path); })
                    : ValueWrite();
    }
    case ParameterValueType::Popup:
        return [&setter, position, item = ReadPopupValue(value, element, description)] {
            setter.SetPopup(position, item);
        };
    case ParameterValueType::Custom:
        return [&setter, position, typeName = description.GetSettings<ParameterCustomSettings>().valueType,
                text = value.dump()] { setter.SetCustom(position, typeName, text); };
    case ParameterValueType::None:
        break;
    }
    return {};
}

} // namespace

void ParametersManagerBase::ForEachInRange(int32_t start, const std::function<void(int32_t position)>& handle) const
{
    if (start < -1) {
        ThrowInvalidVectorSubscript();
    }
    int32_t nesting = 0;
    for (auto position = std::max(start, 0); static_cast<std::size_t>(position) < mDescriptions.size(); ++position) {
        const ParameterDescription& description = mDescriptions[static_cast<std::size_t>(position)];
        if (description.hostIndex == -1) {
            continue;
        }
        if (description.controlType == ParameterControlType::GroupBegin) {
            ++nesting;
        } else if (description.controlType == ParameterControlType::GroupEnd) {
            if (start != -1 && nesting == 1) {
                return;
            }
            --nesting;
        } else {
            handle(position);
        }
    }
}

json ParametersManagerBase::SaveValuesToJSON(const ParameterCurrentValueGetter& getter, int32_t start) const
{
    json values = json::array();
    ForEachInRange(start, [&](int32_t position) {
        const ParameterDescription& description = mDescriptions[static_cast<std::size_t>(position)];
        json value = SaveValue(getter, description, position);
        if (!value.is_null()) {
            values.push_back({{"id", description.uniqueID}, {"value", std::move(value)}});
        }
    });
    return values;
}

void ParametersManagerBase::LoadValuesFromJSON(const ParameterValueSetter& setter, const json& values) const
{
    // Every element is read before any is written, so that a bad file changes nothing.
    std::vector<ValueWrite> writes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const json& element = values[i];
        if (element.is_object() && !element.contains("id")) {
            KO_FAIL("Element {} of the parameter values has no \"id\"", i);
        }
        const std::optional<int32_t> id = ReadId(element.at("id"), i);
        const auto position = id ? FindIndexByUniqueID(*id) : std::nullopt;
        if (!position) {
            continue;
        }
        const auto value = element.find("value");
        if (value == element.end()) {
            KO_FAIL("Element {} of the parameter values has no \"value\"", i);
        }
        if (ValueWrite write =
                ReadValue(setter, mDescriptions[static_cast<std::size_t>(*position)], *position, *value, i)) {
            writes.push_back(std::move(write));
        }
    }
    for (const ValueWrite& write : writes) {
        write();
    }
}

void ParametersManagerBase::ResetToDefaults(const ParameterValueSetter& setter, int32_t start) const
{
    ForEachInRange(start, [&](int32_t position) { ResetValue(setter, position); });
}

void ParametersManagerBase::ResetValue(const ParameterValueSetter& setter, int32_t position) const
{
    const ParameterDefaultValueGetter& defaults = GetDefaultValueGetter();
    const ParameterDescription& description = mDescriptions[static_cast<std::size_t>(position)];
    switch (description.valueType) {
    case ParameterValueType::Int:
        setter.SetInt(position, defaults.GetInt(position));
        break;
    case ParameterValueType::Double:
        setter.SetDouble(position,
                         ParameterDefaultValueGetter::ToValueUnits(description, defaults.GetDouble(position)));
        break;
    case ParameterValueType::Vec2:
        setter.SetVec2(position, defaults.GetVec2(position));
        break;
    case ParameterValueType::Vec3:
        setter.SetVec3(position, ParameterDefaultValueGetter::ToValueUnits(description, defaults.GetVec3(position)));
        break;
    case ParameterValueType::Bool:
        setter.SetBool(position, defaults.GetBool(position));
        break;
    case ParameterValueType::FilePath:
        setter.ClearFilePath(position);
        break;
    case ParameterValueType::Popup:
        setter.SetPopup(position, defaults.GetPopup(position));
        break;
    case ParameterValueType::Custom:
        setter.SetCustom(position, description.GetSettings<ParameterCustomSettings>().valueType,
                         defaults.GetCustom(position));
        break;
    case ParameterValueType::Clip:
    case ParameterValueType::None:
        break;
    }
}

} // namespace ko
