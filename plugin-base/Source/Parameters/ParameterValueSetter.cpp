#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <optional>

namespace ko {
namespace {

bool HasHostSlot(const ParameterDescription& description)
{
    return description.hostIndex != -1;
}

} // namespace

int32_t ToHostFixedPoint(double value)
{
    const std::optional<int32_t> fixed = ToFixedPoint(value);
    if (!fixed) {
        KO_FAIL("{} is outside the range of the host's 16.16 fixed-point values", value);
    }
    return *fixed;
}

ParameterValueSetter::ParameterValueSetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager)
    , mSpatialValues(spatialValues)
{
}

void ParameterValueSetter::SetInt(int32_t position, int32_t value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Int);
    if (HasHostSlot(description)) {
        DoSetInt(description, value);
    }
}

void ParameterValueSetter::SetDouble(int32_t position, double value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Double);
    if (HasHostSlot(description)) {
        DoSetDouble(description, mSpatialValues.UnscaleCoordinate(description, value));
    }
}

void ParameterValueSetter::SetVec2(int32_t position, const glm::vec2& value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec2);
    if (HasHostSlot(description)) {
        DoSetVec2(description, mSpatialValues.UnscalePoint(description, value, false));
    }
}

void ParameterValueSetter::SetVec3(int32_t position, const glm::vec3& value) const
{
    SetVec3(position, value, false);
}

void ParameterValueSetter::SetVec3Absolute(int32_t position, const glm::vec3& value) const
{
    SetVec3(position, value, true);
}

void ParameterValueSetter::SetVec3(int32_t position, const glm::vec3& value, bool absoluteOnly) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec3);
    if (!HasHostSlot(description)) {
        return;
    }
    switch (description.controlType) {
    case ParameterControlType::Angle3D:
        SetAngle3(description, value);
        break;
    case ParameterControlType::Point3:
        SetPoint3(description, mSpatialValues.UnscalePoint(description, value, absoluteOnly));
        break;
    default:
        DoSetVec3(description, value);
        break;
    }
}

void ParameterValueSetter::SetBool(int32_t position, bool value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Bool);
    if (HasHostSlot(description)) {
        DoSetBool(description, value);
    }
}

void ParameterValueSetter::SetFilePath(int32_t position, const std::filesystem::path& path) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::FilePath);
    if (HasHostSlot(description)) {
        DoSetFilePath(description, path);
    }
}

void ParameterValueSetter::SetClip(int32_t position, const std::filesystem::path& path) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Clip);
    if (HasHostSlot(description)) {
        DoSetClip(description, path);
    }
}

void ParameterValueSetter::ClearFilePath(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::FilePath);
    if (HasHostSlot(description)) {
        DoClearFilePath(description);
    }
}

void ParameterValueSetter::SetPopup(int32_t position, int32_t item) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Popup);
    if (HasHostSlot(description)) {
        DoSetPopup(description, item);
    }
}

void ParameterValueSetter::SetCustom(int32_t position, const std::string& typeName, const std::string& json) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Custom);
    if (HasHostSlot(description)) {
        DoSetCustom(description, typeName, json);
    }
}

void ParameterValueSetter::SetAngle3(const ParameterDescription& description, const glm::vec3& value) const
{
    if (!HasHostSlot(description)) {
        return;
    }
    const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
    switch (settings.config) {
    case ParameterAngle3DSettings::kSingleControl:
        DoSetVec3(description, value);
        break;
    case ParameterAngle3DSettings::kThreeAngles:
        SetDoubles({{{settings.x, value.x}, {settings.y, value.y}, {settings.z, value.z}}});
        break;
    default:
        KO_FAIL("Unexpected Angle3 config.");
    }
}

void ParameterValueSetter::SetPoint3(const ParameterDescription& description, const glm::vec3& value) const
{
    if (!HasHostSlot(description)) {
        return;
    }
    const auto& settings = description.GetSettings<ParameterPoint3Settings>();
    switch (settings.config) {
    case ParameterPoint3Settings::kPoint3D:
        DoSetVec3(description, value);
        break;
    case ParameterPoint3Settings::kPoint2DFloatZ:
        DoCheckVec2(settings.xy, {value.x, value.y});
        DoCheckDouble(settings.z, value.z);
        DoSetVec2(settings.xy, {value.x, value.y});
        DoSetDouble(settings.z, value.z);
        break;
    case ParameterPoint3Settings::kFloatXYZ:
        SetDoubles({{{settings.x, value.x}, {settings.y, value.y}, {settings.z, value.z}}});
        break;
    default:
        KO_FAIL("Unexpected Point3 config.");
    }
}

void ParameterValueSetter::SetDoubles(const std::array<DoublePart, 3>& parts) const
{
    for (const auto& [description, value] : parts) {
        DoCheckDouble(description, value);
    }
    for (const auto& [description, value] : parts) {
        DoSetDouble(description, value);
    }
}

void ParameterValueSetter::DoCheckDouble(const ParameterDescription& description, double value) const
{
    if (description.controlType == ParameterControlType::Angle) {
        ToHostFixedPoint(AngleToDegrees(value));
    }
}

void ParameterValueSetter::DoCheckVec2(const ParameterDescription&, const glm::vec2& value) const
{
    ToHostFixedPoint(value.x);
    ToHostFixedPoint(value.y);
}

void ParameterValueSetter::DoCheckVec3(const ParameterDescription& description, const glm::vec3& value) const
{
    if (description.controlType == ParameterControlType::Angle3D) {
        for (int i = 0; i < 3; ++i) {
            ToHostFixedPoint(Angle3DToDegrees(value[i]));
        }
    }
}

} // namespace ko
