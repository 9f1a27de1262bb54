/*
 * Reads parameter values at the current moment by position. It chooses between the host's values
 * and the defaults, then applies spatial scaling. Each public getter looks up the description for
 * the expected value type and reads it through the Do* methods that derived classes supply. When
 * the parameter has no host control, it reads through the defaults getter instead. Doubles and
 * points then pass through SpatialValues scaling. Three-component angles and points may be stored
 * as one control or as several, and are assembled here from the controls their settings name.
 */
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterSettings.h>

namespace ko {

ParameterCurrentValueGetter::ParameterCurrentValueGetter(const ParametersManagerBase& manager,
                                                         const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager)
    , mSpatialValues(spatialValues)
{
}

// This getter offers no vector path query; the temporal subclass in this document returns one.
OwningPtr<VectorPath2DQuery> ParameterCurrentValueGetter::GetVectorPath2DQuery() const
{
    return {};
}

// For getters with one path per parameter, an empty path means none, so it gives an empty list
// rather than a list holding an empty path.
std::vector<std::filesystem::path> ParameterCurrentValueGetter::DoGetFilePaths(const ParameterDescription& description,
                                                                               bool reportErrors) const
{
    std::filesystem::path path = DoGetFilePath(description, reportErrors);
    if (path.empty()) {
        return {};
    }
    return {std::move(path)};
}

// Only a parameter without a host control (host index -1) reads its default. When this object is
// itself the defaults getter, it takes the ordinary Do* path, without the unit conversion applied
// to defaults read on behalf of another getter.
bool ParameterCurrentValueGetter::ReadsDefault(const ParameterDescription& description) const
{
    return description.hostIndex == -1 && &GetDefaults() != this;
}

int32_t ParameterCurrentValueGetter::GetInt(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Int);
    return ReadsDefault(description) ? GetDefaults().DoGetInt(description) : DoGetInt(description);
}

double ParameterCurrentValueGetter::GetDouble(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Double);
    // A default is converted to value units with ToValueUnits, while a host value is taken as
    // read; both then go through the same coordinate scaling.
    const double value = ReadsDefault(description)
        ? ParameterDefaultValueGetter::ToValueUnits(description, GetDefaults().DoGetDouble(description))
        : DoGetDouble(description);
    return mSpatialValues.ScaleCoordinate(description, value);
}

float ParameterCurrentValueGetter::GetFloat(int32_t position) const
{
    // Scaling happens in double, and ToHostFloat narrows the result afterwards.
    return ToHostFloat(GetDouble(position));
}

glm::vec2 ParameterCurrentValueGetter::GetVec2(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec2);
    const glm::vec2 value = ReadsDefault(description) ? GetDefaults().DoGetVec2(description) : DoGetVec2(description);
    // The two Vec2 getters differ only in the flag passed to ScalePoint: false here, and true in
    // GetVec2Absolute.
    return mSpatialValues.ScalePoint(description, value, false);
}

glm::vec2 ParameterCurrentValueGetter::GetVec2Absolute(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec2);
    const glm::vec2 value = ReadsDefault(description) ? GetDefaults().DoGetVec2(description) : DoGetVec2(description);
    return mSpatialValues.ScalePoint(description, value, true);
}

glm::vec3 ParameterCurrentValueGetter::GetVec3(int32_t position) const
{
    return GetVec3(position, false);
}

glm::vec3 ParameterCurrentValueGetter::GetVec3Absolute(int32_t position) const
{
    return GetVec3(position, true);
}

// Angle3D values skip spatial scaling, and Point3 values are scaled with the caller's absolute
// flag. Any other Vec3 control is returned as read and unscaled.
glm::vec3 ParameterCurrentValueGetter::GetVec3(int32_t position, bool absoluteOnly) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec3);
    switch (description.controlType) {
    case ParameterControlType::Angle3D:
        return GetAngle3(description);
    case ParameterControlType::Point3:
        return mSpatialValues.ScalePoint(description, GetPoint3(description), absoluteOnly);
    default:
        return ReadsDefault(description) ? GetDefaults().DoGetVec3(description) : DoGetVec3(description);
    }
}

bool ParameterCurrentValueGetter::GetBool(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Bool);
    return ReadsDefault(description) ? GetDefaults().DoGetBool(description) : DoGetBool(description);
}

std::filesystem::path ParameterCurrentValueGetter::GetFilePath(int32_t position, bool reportErrors) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::FilePath);
    return ReadsDefault(description) ? GetDefaults().DoGetFilePath(description, reportErrors)
                                     : DoGetFilePath(description, reportErrors);
}

// This uses the FilePath value type, like GetFilePath, so the same description serves both
// getters.
std::vector<std::filesystem::path> ParameterCurrentValueGetter::GetFilePaths(int32_t position, bool reportErrors) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::FilePath);
    return ReadsDefault(description) ? GetDefaults().DoGetFilePaths(description, reportErrors)
                                     : DoGetFilePaths(description, reportErrors);
}

std::filesystem::path ParameterCurrentValueGetter::GetClipFilePath(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Clip);
    return ReadsDefault(description) ? GetDefaults().DoGetClipFilePath(description) : DoGetClipFilePath(description);
}

int32_t ParameterCurrentValueGetter::GetPopup(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Popup);
    return ReadsDefault(description) ? GetDefaults().DoGetPopup(description) : DoGetPopup(description);
}

std::string ParameterCurrentValueGetter::GetCustom(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Custom);
    return ReadsDefault(description) ? GetDefaults().DoGetCustom(description) : DoGetCustom(description);
}

glm::vec3 ParameterCurrentValueGetter::GetAngle3(const ParameterDescription& description) const
{
    // Only a default is converted to value units here; host angles are returned as read.
    if (ReadsDefault(description)) {
        return ParameterDefaultValueGetter::ToValueUnits(description, GetDefaults().DoGetVec3(description));
    }
    const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
    switch (settings.config) {
    case ParameterAngle3DSettings::kSingleControl:
        return DoGetVec3(description);
    // Each angle is its own double control, named by the settings, and each is narrowed
    // separately.
    case ParameterAngle3DSettings::kThreeAngles: {
        const auto x = ToHostFloat(DoGetDouble(settings.x));
        const auto y = ToHostFloat(DoGetDouble(settings.y));
        const auto z = ToHostFloat(DoGetDouble(settings.z));
        return {x, y, z};
    }
    default:
        // A config other than the two handled is a description error.
        KO_FAIL("Unexpected Angle3 config.");
    }
}

glm::vec3 ParameterCurrentValueGetter::GetPoint3(const ParameterDescription& description) const
{
    // Unlike an angle, a default point is returned without unit conversion; the scaling happens in
    // GetVec3.
    if (ReadsDefault(description)) {
        return GetDefaults().DoGetVec3(description);
    }
    const auto& settings = description.GetSettings<ParameterPoint3Settings>();
    switch (settings.config) {
    case ParameterPoint3Settings::kPoint3D:
        return DoGetVec3(description);
    // xy and z come from two separate controls named by the settings.
    case ParameterPoint3Settings::kPoint2DFloatZ: {
        const glm::vec2 xy = DoGetVec2(settings.xy);
        return {xy, ToHostFloat(DoGetDouble(settings.z))};
    }
    case ParameterPoint3Settings::kFloatXYZ: {
        const auto x = ToHostFloat(DoGetDouble(settings.x));
        const auto y = ToHostFloat(DoGetDouble(settings.y));
        const auto z = ToHostFloat(DoGetDouble(settings.z));
        return {x, y, z};
    }
    default:
        KO_FAIL("Unexpected Point3 config.");
    }
}

} // namespace ko
