/*
 * Holds the default value of each parameter, keyed by its position, and serves the value getter's
 * reads from these tables instead of from host values. The description loader fills the tables
 * through the Set methods while it reads each parameter, and the base getter is given an empty
 * SpatialValues. A read of a position with no stored entry gives zero, false, an empty string or
 * an empty path. Double and vec2 reads for the components of a Point3 or Angle3D are taken from
 * the parent's stored vec3, because component descriptions are loaded with their parent's index.
 */
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>

#include <PluginBase/Parameters/ParameterSettings.h>

#include <glm/trigonometric.hpp>

#include <array>

namespace ko {
namespace {

// DisplayPercent numbers are stored in percent and read as fractions.
double FromPercent(const ParameterDescription& description, double value)
{
    // For example, a stored default of 25 on a DisplayPercent parameter reads back as 0.25.
    return description.HasFlag(ParameterFlag::DisplayPercent) ? value * 0.01 : value;
}

// Returns the mapped value for the key, or the given fallback when the key is absent; the map
// itself is never changed.
template <typename Map>
typename Map::mapped_type FindOr(const Map& map, int32_t key, typename Map::mapped_type fallback)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second : fallback;
}

} // namespace

ParameterDefaultValueGetter::ParameterDefaultValueGetter(const ParametersManagerBase& manager)
    : ParameterCurrentValueGetter(manager, SpatialValues{})
{
}

// Each setter assigns through the subscript, so setting the same position twice keeps only the
// last value.
void ParameterDefaultValueGetter::SetInt(int32_t position, int32_t value)
{
    mInts[position] = value;
}

void ParameterDefaultValueGetter::SetDouble(int32_t position, double value)
{
    mDoubles[position] = value;
}

void ParameterDefaultValueGetter::SetBool(int32_t position, bool value)
{
    mBools[position] = value;
}

void ParameterDefaultValueGetter::SetVec2(int32_t position, const glm::vec2& value)
{
    mVec2s[position] = value;
}

void ParameterDefaultValueGetter::SetVec3(int32_t position, const glm::vec3& value)
{
    mVec3s[position] = value;
}

void ParameterDefaultValueGetter::SetPopup(int32_t position, int32_t item)
{
    mPopups[position] = item;
}

void ParameterDefaultValueGetter::SetCustom(int32_t position, const std::string& json)
{
    mCustoms[position] = json;
}

int32_t ParameterDefaultValueGetter::DoGetInt(const ParameterDescription& description) const
{
    return FindOr(mInts, description.index, 0);
}

double ParameterDefaultValueGetter::DoGetDouble(const ParameterDescription& description) const
{
    // A double stored directly for this position wins over a vec3 component. Both paths go through
    // FromPercent, so a percent-displayed component is scaled as well.
    if (const auto found = mDoubles.find(description.index); found != mDoubles.end()) {
        return FromPercent(description, found->second);
    }
    return FromPercent(description, FindComponentOfParent(description).value_or(0.0));
}

// The vec3 and the parent description are both found by the component's own index, which is its
// parent's position. The axis is then picked by matching unique IDs against the parent's x, y and
// z; for example, a Point3 default of (1, 2, 3) gives 2 for its y description. Any other parent
// control type, or no matching ID, gives nullopt.
std::optional<double> ParameterDefaultValueGetter::FindComponentOfParent(const ParameterDescription& description) const
{
    const auto vec3 = mVec3s.find(description.index);
    if (vec3 == mVec3s.end()) {
        return std::nullopt;
    }
    const ParameterDescription& parent = GetDescription(description.index);
    std::array<const ParameterDescription*, 3> parts{};
    switch (parent.controlType) {
    case ParameterControlType::Point3: {
        const auto& settings = parent.GetSettings<ParameterPoint3Settings>();
        parts = {&settings.x, &settings.y, &settings.z};
        break;
    }
    case ParameterControlType::Angle3D: {
        const auto& settings = parent.GetSettings<ParameterAngle3DSettings>();
        parts = {&settings.x, &settings.y, &settings.z};
        break;
    }
    default:
        return std::nullopt;
    }
    for (glm::length_t axis = 0; axis < 3; ++axis) {
        if (parts[static_cast<std::size_t>(axis)]->uniqueID == description.uniqueID) {
            return vec3->second[axis];
        }
    }
    return std::nullopt;
}

glm::vec2 ParameterDefaultValueGetter::DoGetVec2(const ParameterDescription& description) const
{
    if (const auto found = mVec2s.find(description.index); found != mVec2s.end()) {
        return found->second;
    }
    // Only a Point3's xy component is answered from the parent's vec3, taking its x and y. Any
    // other position without a stored vec2 gives (0, 0).
    const auto vec3 = mVec3s.find(description.index);
    if (vec3 == mVec3s.end()) {
        return {0.0f, 0.0f};
    }
    const ParameterDescription& parent = GetDescription(description.index);
    if (parent.controlType == ParameterControlType::Point3 &&
        parent.GetSettings<ParameterPoint3Settings>().xy.uniqueID == description.uniqueID) {
        return {vec3->second.x, vec3->second.y};
    }
    return {0.0f, 0.0f};
}

glm::vec3 ParameterDefaultValueGetter::DoGetVec3(const ParameterDescription& description) const
{
    return FindOr(mVec3s, description.index, glm::vec3{0.0f});
}

bool ParameterDefaultValueGetter::DoGetBool(const ParameterDescription& description) const
{
    return FindOr(mBools, description.index, false);
}

// Defaults carry no file paths or clips, so these reads give an empty path, an empty list or
// false.
std::filesystem::path ParameterDefaultValueGetter::DoGetFilePath(const ParameterDescription& /*description*/,
                                                                 bool /*reportErrors*/) const
{
    return {};
}

std::vector<std::filesystem::path>
ParameterDefaultValueGetter::DoGetFilePaths(const ParameterDescription& /*description*/, bool /*reportErrors*/) const
{
    return {};
}

std::filesystem::path ParameterDefaultValueGetter::DoGetClipFilePath(const ParameterDescription& /*description*/) const
{
    return {};
}

bool ParameterDefaultValueGetter::DoHasClip(const ParameterDescription& /*description*/) const
{
    return false;
}

int32_t ParameterDefaultValueGetter::DoGetPopup(const ParameterDescription& description) const
{
    return FindOr(mPopups, description.index, 0);
}

std::string ParameterDefaultValueGetter::DoGetCustom(const ParameterDescription& description) const
{
    return FindOr(mCustoms, description.index, std::string{});
}

// Angle defaults are stored in degrees and come back in radians; for example, 180 becomes pi.
// Other control types pass through unchanged.
double ParameterDefaultValueGetter::ToValueUnits(const ParameterDescription& description, double value)
{
    return description.controlType == ParameterControlType::Angle ? glm::radians(value) : value;
}

glm::vec3 ParameterDefaultValueGetter::ToValueUnits(const ParameterDescription& description, const glm::vec3& value)
{
    return description.controlType == ParameterControlType::Angle3D ? glm::radians(value) : value;
}

} // namespace ko
