#pragma once

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace ko {

// Writes parameter values, in the units the getters answer. Callers use the wrappers, which take
// positions, undo spatial scaling, expand composite controls and write nothing at all for a
// parameter without a host slot.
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
    void SetVec3(int32_t position, const glm::vec3& value, bool absoluteOnly) const;

    SpatialValues mSpatialValues;
};

} // namespace ko
