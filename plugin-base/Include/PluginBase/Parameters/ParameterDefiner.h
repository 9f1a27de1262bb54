/*
 * Declares the interface the parameter set-up uses to create host controls, one pure virtual
 * operation per control type. Each operation takes the parameter's description, plus the limits,
 * labels, items or default that the type needs. The units of defaults differ by type, so a caller
 * must pass value units to float sliders (a DisplayPercent value divided by 100) and degrees to
 * angles.
 */
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ko {

class ParameterCustomSettings;
class ParameterDescription;

// Creates the host controls at parameter set-up; one operation per control type. Operations
// without a default argument take their default from the manager's default value getter.
class ParameterDefiner {
public:
    virtual ~ParameterDefiner() = default;

    virtual void DefineSourceClip(const ParameterDescription& description) = 0;
    virtual void DefineClip(const ParameterDescription& description) = 0;
    virtual void DefineGroupBegin(const ParameterDescription& description) = 0;
    virtual void DefineGroupEnd(const ParameterDescription& description) = 0;
    virtual void DefineIntSlider(const ParameterDescription& description, int32_t validMin, int32_t validMax,
                                 int32_t sliderMin, int32_t sliderMax) = 0;
    // The default is in value units: divided by 100 for a DisplayPercent slider.
    virtual void DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                                   double sliderMin, double sliderMax, int32_t precision, double defaultValue) = 0;
    // The default is in degrees.
    virtual void DefineAngle(const ParameterDescription& description, double validMin, double validMax,
                             double defaultValue) = 0;
    // No default argument: the three angles come from the manager's default value getter, which
    // keeps angles in degrees.
    virtual void DefineAngle3D(const ParameterDescription& description) = 0;
    // Takes its default from the manager's default value getter, as an operation without a default
    // argument.
    virtual void DefineColor(const ParameterDescription& description) = 0;
    // The default point is passed in by the caller, not read from the default value getter.
    virtual void DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue) = 0;
    virtual void DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue) = 0;
    virtual void DefineButton(const ParameterDescription& description, const std::string& label) = 0;
    virtual void DefineCheckbox(const ParameterDescription& description, const std::string& label) = 0;
    virtual void DefineFilePath(const ParameterDescription& description) = 0;
    // The value read back for this control is an item's position in items, counting from 0.
    virtual void DefinePopup(const ParameterDescription& description, const std::vector<std::string>& items) = 0;
    virtual void DefineCamera3D(const ParameterDescription& description) = 0;
    virtual void DefineOutputDepth(const ParameterDescription& description) = 0;
    // settings carries what the custom control needs beyond its description.
    virtual void DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings) = 0;
    virtual void DefineImagePreview(const ParameterDescription& description) = 0;
    virtual void DefineVersionInfo(const ParameterDescription& description) = 0;
};

} // namespace ko
