#pragma once

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ko {

// value in the host's 16.16 fixed point (ToFixedPoint); throws ko::Exception (512) for a value the
// fixed point does not hold.
int32_t ToHostFixedPoint(double value);

// What the host holds of a FloatSlider's value, in the setter's units: a DisplayPercent slider's
// percentage, any other's value as it is. Not finite where the host cannot hold the value.
double ToHostSliderValue(const ParameterDescription& description, double value);
// What the getter reads of a FloatSlider's host value, in the setter's units: ToHostSliderValue's
// inverse.
double FromHostSliderValue(const ParameterDescription& description, double held);
// ToHostSliderValue; throws ko::Exception (512) where the host cannot hold the value.
double ToHeldSliderValue(const ParameterDescription& description, double value);
// Throws ko::Exception (512) unless every component of what the host holds of a 3-D point is finite.
void CheckHeldPoint3(const ParameterDescription& description, const glm::dvec3& held);
// Whether item (counted from 0) is one of the popup's items.
bool IsPopupItem(const ParameterDescription& description, int32_t item);

// Writes parameter values, in the units the getters answer. Callers use the wrappers, which take
// positions, undo spatial scaling, expand composite controls and write nothing at all for a
// parameter without a host slot. A composite control is written whole or not at all: every part is
// checked before one is written.
class ParameterValueSetter : public ParameterDescriptionGetter {
public:
    ParameterValueSetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    virtual ~ParameterValueSetter() = default;

    virtual void DoSetInt(const ParameterDescription& description, int32_t value) const = 0;
    virtual void DoSetDouble(const ParameterDescription& description, double value) const = 0;
    virtual void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const = 0;
    virtual void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const = 0;
    virtual void DoSetBool(const ParameterDescription& description, bool value) const = 0;
    virtual void DoSetFilePath(const ParameterDescription& description, const std::filesystem::path& path) const = 0;
    virtual void DoSetClip(const ParameterDescription& description, const std::filesystem::path& path) const = 0;
    virtual void DoClearFilePath(const ParameterDescription& description) const = 0;
    virtual void DoSetPopup(const ParameterDescription& description, int32_t item) const = 0;
    // typeName is the custom type's name, json the value as JSON text.
    virtual void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                             const std::string& json) const = 0;

    // Throw what the Do operation of the same kind throws for a value the host cannot hold, and write
    // nothing. These hold angles and 2-D points to the host's fixed point as HostValueConversions.h
    // converts them, sliders to ToHeldSliderValue and 3-D points to finite components; a setter that
    // converts otherwise (with a scale of the host's) checks as it converts.
    virtual void DoCheckDouble(const ParameterDescription& description, double value) const;
    virtual void DoCheckVec2(const ParameterDescription& description, const glm::vec2& value) const;
    virtual void DoCheckVec3(const ParameterDescription& description, const glm::vec3& value) const;
    // Throws what DoSetCustom throws for a text the parameter's value does not read, and writes
    // nothing; this one takes every text.
    virtual void DoCheckCustom(const ParameterDescription& description, const std::string& json) const;

    void SetInt(int32_t position, int32_t value) const;
    void SetDouble(int32_t position, double value) const;
    void SetVec2(int32_t position, const glm::vec2& value) const;
    void SetVec3(int32_t position, const glm::vec3& value) const;
    void SetVec3Absolute(int32_t position, const glm::vec3& value) const;
    void SetBool(int32_t position, bool value) const;
    void SetFilePath(int32_t position, const std::filesystem::path& path) const;
    void SetClip(int32_t position, const std::filesystem::path& path) const;
    void ClearFilePath(int32_t position) const;
    void SetPopup(int32_t position, int32_t item) const;
    void SetCustom(int32_t position, const std::string& typeName, const std::string& json) const;
    // An Angle3D's three angles.
    void SetAngle3(const ParameterDescription& description, const glm::vec3& value) const;
    // A Point3's position in host units.
    void SetPoint3(const ParameterDescription& description, const glm::vec3& value) const;

    const SpatialValues& GetSpatialValues() const { return mSpatialValues; }

private:
    // A part of a composite control and its value.
    struct DoublePart {
        const ParameterDescription& mDescription;
        double mValue;
    };

    void SetVec3(int32_t position, const glm::vec3& value, bool absoluteOnly) const;
    double UnscaleSliderValue(const ParameterDescription& description, double value) const;
    void SetDoubles(const std::array<DoublePart, 3>& parts) const;

    SpatialValues mSpatialValues;
};

} // namespace ko
