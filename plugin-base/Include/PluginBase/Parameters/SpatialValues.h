#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

namespace ko {

class ParameterDescription;

enum class SpatialScaleComponents : int32_t {
    All = 0,
    X = 1,
    Y = 2,
    Z = 3,
};

// Factors for x, y and z; a disabled scale passes values unchanged.
struct SpatialScale {
    bool mEnabled = false;
    glm::vec3 mScale{1.0f, 1.0f, 1.0f};
};

// How position-like values convert between host units and the units the rest of the system uses.
// Reads multiply host values by the factors; writes divide by them.
struct SpatialValues {
    static constexpr int32_t kModeAvailable = 0;
    // Spatial values are unavailable in this context: every scaled access fails.
    static constexpr int32_t kModeUnavailable = 1;

    int32_t mMode = kModeAvailable;
    // For coordinate scalars, points flagged SerializeAbsoluteCoordinate and the Absolute accessors.
    SpatialScale mAbsoluteScale;
    // For the other Point2 and Point3 values.
    SpatialScale mPointScale;

    // Throws ko::Exception (512) unless scaling is available; the description names the parameter.
    void CheckMode(const ParameterDescription& description) const;

    // The factors that components selects: glm::vec2 and glm::vec3 take All only, double takes any
    // single component (All meaning x).
    template <typename Result>
    static Result GetScaleComponents(const glm::vec3& scale, SpatialScaleComponents components);

    // The description's point values use the absolute scale.
    static bool UsesAbsoluteScale(const ParameterDescription& description);
    // The axis a scalar coordinate runs along (its X, Y or Z coordinate flag, in that priority).
    static std::optional<SpatialScaleComponents> GetCoordinateComponent(const ParameterDescription& description);

    double ScaleCoordinate(const ParameterDescription& description, double value) const;
    double UnscaleCoordinate(const ParameterDescription& description, double value) const;

    // Point values: with absoluteOnly the absolute scale, else the one the description's flag picks.
    template <typename Vec> Vec ScalePoint(const ParameterDescription& description, Vec value, bool absoluteOnly) const;
    template <typename Vec>
    Vec UnscalePoint(const ParameterDescription& description, Vec value, bool absoluteOnly) const;

private:
    const SpatialScale& ChoosePointScale(const ParameterDescription& description, bool absoluteOnly) const;
};

template <>
glm::vec2 SpatialValues::GetScaleComponents<glm::vec2>(const glm::vec3& scale, SpatialScaleComponents components);
template <>
glm::vec3 SpatialValues::GetScaleComponents<glm::vec3>(const glm::vec3& scale, SpatialScaleComponents components);
template <> double SpatialValues::GetScaleComponents<double>(const glm::vec3& scale, SpatialScaleComponents components);

} // namespace ko
