/*
 * Converts coordinate and point parameter values between two forms by multiplying or dividing by a
 * per-axis scale. Coordinate flags on a description pick which axis scales a single value, and the
 * SerializeAbsoluteCoordinate flag or the absoluteOnly argument picks the absolute scale over the
 * point scale for vectors. Every scaling path checks that spatial values are available before use,
 * except a single value with no coordinate flag, which passes through untouched; a disabled scale
 * also leaves values unchanged.
 */
#include <PluginBase/Parameters/SpatialValues.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <array>
#include <utility>

namespace ko {
namespace {

int32_t ToNumber(SpatialScaleComponents components)
{
    return static_cast<int32_t>(components);
}

void CheckKnown(SpatialScaleComponents components)
{
    // Range check on the enum's numbers, which GetScaleComponents<double> relies on to index its
    // axis table.
    if (ToNumber(components) < ToNumber(SpatialScaleComponents::All) ||
        ToNumber(components) > ToNumber(SpatialScaleComponents::Z)) {
        KO_FAIL("Unexpected spatial scale components of {}", ToNumber(components));
    }
}

void CheckAll(SpatialScaleComponents components)
{
    CheckKnown(components);
    // Vector scales accept only All, since a per-axis selector has no meaning for a whole point.
    if (components != SpatialScaleComponents::All) {
        KO_FAIL("Unsupported spatial scale components of {}", ToNumber(components));
    }
}

// Checked in order, so a description with several coordinate flags uses the first one matching: X,
// then Y, then Z.
constexpr std::array<std::pair<ParameterFlag, SpatialScaleComponents>, 3> kCoordinateFlags{{
    {ParameterFlag::XCoordinate, SpatialScaleComponents::X},
    {ParameterFlag::YCoordinate, SpatialScaleComponents::Y},
    {ParameterFlag::ZCoordinate, SpatialScaleComponents::Z},
}};

} // namespace

void SpatialValues::CheckMode(const ParameterDescription& description) const
{
    // Only the available mode lets a value through; the unavailable mode and any unknown mode both
    // fail.
    switch (mMode) {
    case kModeAvailable:
        return;
    case kModeUnavailable:
        KO_FAIL("Failed to get spacial parameter {}", description.fullName);
    default:
        KO_FAIL("Unexpected spatial values processing mode of {}", mMode);
    }
}

template <>
glm::vec2 SpatialValues::GetScaleComponents<glm::vec2>(const glm::vec3& scale, SpatialScaleComponents components)
{
    CheckAll(components);
    // A 2D point uses the x and y of the scale and ignores z.
    return {scale.x, scale.y};
}

template <>
glm::vec3 SpatialValues::GetScaleComponents<glm::vec3>(const glm::vec3& scale, SpatialScaleComponents components)
{
    CheckAll(components);
    return scale;
}

template <> double SpatialValues::GetScaleComponents<double>(const glm::vec3& scale, SpatialScaleComponents components)
{
    // The axis of each selector; All means x.
    constexpr std::array<glm::length_t, 4> kAxes{0, 0, 1, 2};
    CheckKnown(components);
    // Safe to index only after CheckKnown has limited the number to the selector range.
    return scale[kAxes[static_cast<std::size_t>(ToNumber(components))]];
}

bool SpatialValues::UsesAbsoluteScale(const ParameterDescription& description)
{
    return description.HasFlag(ParameterFlag::SerializeAbsoluteCoordinate);
}

std::optional<SpatialScaleComponents> SpatialValues::GetCoordinateComponent(const ParameterDescription& description)
{
    for (const auto& [flag, components] : kCoordinateFlags) {
        if (description.HasFlag(flag)) {
            return components;
        }
    }
    return std::nullopt;
}

double SpatialValues::ScaleCoordinate(const ParameterDescription& description, double value) const
{
    // Descriptions without a coordinate flag return unchanged before the mode is checked. For
    // example, with a Y flag and an enabled absolute scale of (2, 3, 4), a value of 10 becomes 10
    // × 3 = 30, and UnscaleCoordinate turns 30 back into 10.
    const auto components = GetCoordinateComponent(description);
    if (!components) {
        return value;
    }
    CheckMode(description);
    if (!mAbsoluteScale.mEnabled) {
        return value;
    }
    return value * GetScaleComponents<double>(mAbsoluteScale.mScale, *components);
}

double SpatialValues::UnscaleCoordinate(const ParameterDescription& description, double value) const
{
    const auto components = GetCoordinateComponent(description);
    if (!components) {
        return value;
    }
    CheckMode(description);
    if (!mAbsoluteScale.mEnabled) {
        return value;
    }
    return value / GetScaleComponents<double>(mAbsoluteScale.mScale, *components);
}

const SpatialScale& SpatialValues::ChoosePointScale(const ParameterDescription& description, bool absoluteOnly) const
{
    CheckMode(description);
    // absoluteOnly forces the absolute scale whatever flags the description has.
    if (absoluteOnly) {
        return mAbsoluteScale;
    }
    if (UsesAbsoluteScale(description)) {
        CheckMode(description);
        return mAbsoluteScale;
    }
    return mPointScale;
}

template <typename Vec>
Vec SpatialValues::ScalePoint(const ParameterDescription& description, Vec value, bool absoluteOnly) const
{
    const SpatialScale& scale = ChoosePointScale(description, absoluteOnly);
    if (!scale.mEnabled) {
        return value;
    }
    // Component-wise, so each axis of the point is multiplied by its own scale.
    return value * GetScaleComponents<Vec>(scale.mScale, SpatialScaleComponents::All);
}

template <typename Vec>
Vec SpatialValues::UnscalePoint(const ParameterDescription& description, Vec value, bool absoluteOnly) const
{
    const SpatialScale& scale = ChoosePointScale(description, absoluteOnly);
    if (!scale.mEnabled) {
        return value;
    }
    return value / GetScaleComponents<Vec>(scale.mScale, SpatialScaleComponents::All);
}

// Only vec2 and vec3 are instantiated, so other vector types have no definition to link against.
template glm::vec2 SpatialValues::ScalePoint(const ParameterDescription&, glm::vec2, bool) const;
template glm::vec3 SpatialValues::ScalePoint(const ParameterDescription&, glm::vec3, bool) const;
template glm::vec2 SpatialValues::UnscalePoint(const ParameterDescription&, glm::vec2, bool) const;
template glm::vec3 SpatialValues::UnscalePoint(const ParameterDescription&, glm::vec3, bool) const;

} // namespace ko
