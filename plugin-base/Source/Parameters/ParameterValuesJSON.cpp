// Saving, loading and resetting the values of many parameters at once.
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/VectorJSON.h>

#include "Misc/PathUtf8.h"
#include "Parameters/StandardErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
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

// JSON has no infinity and no NaN: the library would write null in their place, which no load takes.
template <typename Value>
[[noreturn]] void ThrowNotCarried(const ParameterDescription& description, const Value& value)
{
    KO_FAIL("Parameter {} (\"{}\") holds {}, which the parameter values cannot carry", description.uniqueID,
            description.fullName, value);
}

double Carried(const ParameterDescription& description, double value)
{
    if (!std::isfinite(value)) {
        ThrowNotCarried(description, value);
    }
    return value;
}

template <glm::length_t Length>
glm::vec<Length, float> Carried(const ParameterDescription& description, const glm::vec<Length, float>& value)
{
    const float* const components = &value[0];
    if (!std::all_of(components, components + Length, [](float component) { return std::isfinite(component); })) {
        ThrowNotCarried(description, fmt::format("[{}]", fmt::join(components, components + Length, ", ")));
    }
    return value;
}

// A popup item of a values file is one of the popup's items, as a load takes them.
int32_t Carried(const ParameterDescription& description, int32_t item)
{
    if (!IsPopupItem(description, item)) {
        KO_FAIL("Parameter {} (\"{}\") holds item {}, which is not one of its {} items", description.uniqueID,
                description.fullName, item, description.GetSettings<ParameterPopupSettings>().items.size());
    }
    return item;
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
        return Carried(description, getter.GetDouble(position));
    case ParameterValueType::Vec2:
        return Carried(description, getter.GetVec2(position));
    case ParameterValueType::Vec3:
        return Carried(description, getter.GetVec3(position));
    case ParameterValueType::Bool:
        return getter.GetBool(position);
    case ParameterValueType::FilePath: {
        const auto paths = getter.GetFilePaths(position, true);
        return paths.empty() ? json() : json(PathToUtf8(paths.front()));
    }
    case ParameterValueType::Popup:
        return Carried(description, getter.GetPopup(position));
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

// The values a parameter takes.
struct ValueRange {
    double mMin;
    double mMax;
};

constexpr ValueRange kFixedPointRange{kFixedPointMin, kFixedPointMax};

template <typename Number>
[[noreturn]] void ThrowOutOfRange(std::string_view value, Number min, Number max, std::size_t element,
                                  const ParameterDescription& description)
{
    KO_FAIL("Element {} of the parameter values has \"value\" {} outside the range {} to {} of parameter {}", element,
            value, min, max, description.uniqueID);
}

// A popup's item, which the host holds as an index into the popup's items.
int32_t ReadPopupValue(const json& value, std::size_t element, const ParameterDescription& description)
{
    const int32_t item = ReadInt32(value, element, "value");
    if (!IsPopupItem(description, item)) {
        const auto count = description.GetSettings<ParameterPopupSettings>().items.size();
        ThrowOutOfRange(value.dump(), int64_t{0}, static_cast<int64_t>(count) - 1, element, description);
    }
    return item;
}

ValueRange InRadians(ValueRange degrees)
{
    return {degrees.mMin * kRadiansPerDegree, degrees.mMax * kRadiansPerDegree};
}

// A value the host's conversions do not hold, with the range they hold in the setter's units.
struct Unconvertible {
    ValueRange mRange;
};

// The range a parameter's values are held to by the host's conversions, in the setter's units; none
// for a kind whose conversions hold every value the load reads.
std::optional<ValueRange> ConvertibleRange(const ParameterDescription& description)
{
    switch (description.controlType) {
    case ParameterControlType::Angle:
    case ParameterControlType::Angle3D:
        return InRadians(kFixedPointRange);
    case ParameterControlType::Point2:
        return kFixedPointRange;
    default:
        return std::nullopt;
    }
}

// Takes a load's writes through the framework's routing (spatial scaling, the parts of a composite
// control) to the setter's checks, and writes nothing: a value the setter would refuse is thrown as
// Unconvertible. A load goes through it before the setter writes anything, so that a file is refused
// whole and what passes converts as it is written.
class ConversionCheck final : public ParameterValueSetter {
public:
    ConversionCheck(const ParametersManagerBase& manager, const ParameterValueSetter& setter)
        : ParameterValueSetter(manager, setter.GetSpatialValues())
        , mSetter(setter)
    {
    }

    void DoSetInt(const ParameterDescription&, int32_t) const override { }
    void DoSetDouble(const ParameterDescription& description, double value) const override
    {
        DoCheckDouble(description, value);
    }
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const override
    {
        DoCheckVec2(description, value);
    }
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override
    {
        DoCheckVec3(description, value);
    }
    void DoSetBool(const ParameterDescription&, bool) const override { }
    void DoSetFilePath(const ParameterDescription&, const std::filesystem::path&) const override { }
    void DoSetClip(const ParameterDescription&, const std::filesystem::path&) const override { }
    void DoClearFilePath(const ParameterDescription&) const override { }
    void DoSetPopup(const ParameterDescription&, int32_t) const override { }
    void DoSetCustom(const ParameterDescription& description, const std::string&,
                     const std::string& json) const override
    {
        mSetter.DoCheckCustom(description, json);
    }

    void DoCheckDouble(const ParameterDescription& description, double value) const override
    {
        Check(description, [&] { mSetter.DoCheckDouble(description, value); });
    }
    void DoCheckVec2(const ParameterDescription& description, const glm::vec2& value) const override
    {
        Check(description, [&] { mSetter.DoCheckVec2(description, value); });
    }
    void DoCheckVec3(const ParameterDescription& description, const glm::vec3& value) const override
    {
        Check(description, [&] { mSetter.DoCheckVec3(description, value); });
    }

private:
    template <typename SetterCheck>
    static void Check(const ParameterDescription& description, const SetterCheck& check)
    {
        try {
            check();
        } catch (const Exception&) {
            const std::optional<ValueRange> range = ConvertibleRange(description);
            if (!range) {
                throw;
            }
            throw Unconvertible{*range};
        }
    }

    const ParameterValueSetter& mSetter;
};

// Whether the host holds a slider's value once the setter has undone its spatial scaling.
bool IsHeldSliderValue(const ParameterDescription& description, const SpatialValues& spatialValues, double value)
{
    return std::isfinite(ToHostSliderValue(description, spatialValues.UnscaleCoordinate(description, value)));
}

// The largest magnitude, of the sign of direction, that held takes, of those from 0 on; held takes a
// range around 0, as a conversion that only scales does. A search over the doubles' bit patterns,
// which order as the non-negative doubles do, so that the limit is exactly the last value taken.
double LargestHeld(double direction, const std::function<bool(double)>& held)
{
    const auto value = [direction](uint64_t bits) { return std::copysign(std::bit_cast<double>(bits), direction); };
    uint64_t taken = 0;
    uint64_t refused = std::bit_cast<uint64_t>(std::numeric_limits<double>::infinity());
    while (refused - taken > 1) {
        const uint64_t middle = taken + (refused - taken) / 2;
        if (held(value(middle))) {
            taken = middle;
        } else {
            refused = middle;
        }
    }
    return value(taken);
}

// A slider's value that the host holds once the setter has undone spatial scaling and made it a
// percentage; a value beyond is refused with the range of those it holds, in the file's units.
double ReadSliderValue(const json& value, std::size_t element, const ParameterDescription& description,
                       const SpatialValues& spatialValues)
{
    const auto number = value.get<double>();
    const auto held = [&](double candidate) { return IsHeldSliderValue(description, spatialValues, candidate); };
    if (!held(number)) {
        ThrowOutOfRange(value.dump(), LargestHeld(-1.0, held), LargestHeld(1.0, held), element, description);
    }
    return number;
}

double ReadDoubleValue(const json& value, std::size_t element, const ParameterDescription& description,
                       const SpatialValues& spatialValues)
{
    return description.controlType == ParameterControlType::Angle
               ? value.get<double>()
               : ReadSliderValue(value, element, description, spatialValues);
}

// A colour's or a 3-D point's components, as floats that stay finite once the setter undoes spatial
// scaling; a number beyond a float's range reads as an infinity, which no scale makes finite, and is
// refused. An Angle3D's the setter checks as it converts them.
glm::vec3 ReadVec3Value(const json& value, std::size_t element, const ParameterDescription& description,
                        const SpatialValues& spatialValues)
{
    const auto vector = value.get<glm::vec3>();
    if (description.controlType == ParameterControlType::Angle3D) {
        return vector;
    }
    const bool scaled = description.controlType == ParameterControlType::Point3;
    const glm::vec3 unscaled = scaled ? spatialValues.UnscalePoint(description, vector, false) : vector;
    for (glm::length_t axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(unscaled[axis])) {
            const glm::vec3 largest(std::numeric_limits<float>::max());
            const glm::vec3 limits = scaled ? spatialValues.ScalePoint(description, largest, false) : largest;
            const double limit = std::abs(limits[axis]);
            ThrowOutOfRange(value.dump(), -limit, limit, element, description);
        }
    }
    return vector;
}

using ValueWrite = std::function<void(const ParameterValueSetter& setter)>;

// Reads one value (of element) of a values file into the write that applies it; an empty write
// applies nothing.
ValueWrite ReadValue(const SpatialValues& spatialValues, const ParameterDescription& description, int32_t position,
                     const json& value, std::size_t element)
{
    switch (description.valueType) {
    case ParameterValueType::Clip: {
        const auto path = ReadFilePathValue(value);
        return path ? ValueWrite([position, path = *path](const ParameterValueSetter& setter) {
            setter.SetClip(position, path);
        })
                    : ValueWrite();
    }
    case ParameterValueType::Int:
        return [position, number = ReadInt32(value, element, "value")](const ParameterValueSetter& setter) {
            setter.SetInt(position, number);
        };
    case ParameterValueType::Double:
        return [position, number = ReadDoubleValue(value, element, description, spatialValues)](
                   const ParameterValueSetter& setter) { setter.SetDouble(position, number); };
    case ParameterValueType::Vec2:
        return [position, vector = value.get<glm::vec2>()](const ParameterValueSetter& setter) {
            setter.SetVec2(position, vector);
        };
    case ParameterValueType::Vec3:
        return [position, vector = ReadVec3Value(value, element, description, spatialValues)](
                   const ParameterValueSetter& setter) {
            setter.SetVec3(position, vector);
        };
    case ParameterValueType::Bool:
        return [position, flag = value.get<bool>()](const ParameterValueSetter& setter) {
            setter.SetBool(position, flag);
        };
    case ParameterValueType::FilePath: {
        const auto path = ReadFilePathValue(value);
        return path ? ValueWrite([position, path = *path](const ParameterValueSetter& setter) {
            setter.SetFilePath(position, path);
        })
                    : ValueWrite();
    }
    case ParameterValueType::Popup:
        return [position, item = ReadPopupValue(value, element, description)](const ParameterValueSetter& setter) {
            setter.SetPopup(position, item);
        };
    case ParameterValueType::Custom:
        return [position, typeName = description.GetSettings<ParameterCustomSettings>().valueType,
                text = value.dump()](const ParameterValueSetter& setter) {
            setter.SetCustom(position, typeName, text);
        };
    case ParameterValueType::None:
        break;
    }
    return {};
}

// One element's write, with what its refusal names.
struct ElementWrite {
    std::size_t mElement;
    const json* mValue;
    const ParameterDescription* mDescription;
    ValueWrite mWrite;
};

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
    // Every element is read, and every value tried against the host's conversions, before any is
    // written, so that a bad file changes nothing.
    std::vector<ElementWrite> writes;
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
        const ParameterDescription& description = mDescriptions[static_cast<std::size_t>(*position)];
        if (ValueWrite write = ReadValue(setter.GetSpatialValues(), description, *position, *value, i)) {
            writes.push_back({i, &*value, &description, std::move(write)});
        }
    }
    const ConversionCheck check(*this, setter);
    for (const ElementWrite& write : writes) {
        try {
            write.mWrite(check);
        } catch (const Unconvertible& refusal) {
            ThrowOutOfRange(write.mValue->dump(), refusal.mRange.mMin, refusal.mRange.mMax, write.mElement,
                            *write.mDescription);
        }
    }
    for (const ElementWrite& write : writes) {
        write.mWrite(setter);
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
