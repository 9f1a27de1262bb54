#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ko {

class VectorPath2DQuery;

// Reads the current values of parameters. Implementations answer the Do operations from a host (or
// elsewhere) per description; callers use the wrappers, which take positions, expand composite
// controls and apply spatial scaling. Units: percent sliders divided by 100, angles in radians,
// colours 0 to 1, popup items from 0, custom values as JSON text.
//
// A parameter without a host slot is never read through the Do operations of a host getter: the
// wrappers answer its default from the manager's default value getter, converted to these units.
class ParameterCurrentValueGetter : public ParameterDescriptionGetter {
public:
    ParameterCurrentValueGetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    virtual ~ParameterCurrentValueGetter() = default;

    // The host layer's paths; empty when this getter has none.
    virtual OwningPtr<VectorPath2DQuery> GetVectorPath2DQuery() const;
    virtual int32_t DoGetInt(const ParameterDescription& description) const = 0;
    virtual double DoGetDouble(const ParameterDescription& description) const = 0;
    virtual glm::vec2 DoGetVec2(const ParameterDescription& description) const = 0;
    virtual glm::vec3 DoGetVec3(const ParameterDescription& description) const = 0;
    virtual bool DoGetBool(const ParameterDescription& description) const = 0;
    // Empty when the parameter has no path.
    virtual std::filesystem::path DoGetFilePath(const ParameterDescription& description, bool reportErrors) const = 0;
    // Empty when DoGetFilePath is empty, else that one path.
    virtual std::vector<std::filesystem::path> DoGetFilePaths(const ParameterDescription& description,
                                                              bool reportErrors) const;
    virtual std::filesystem::path DoGetClipFilePath(const ParameterDescription& description) const = 0;
    virtual bool DoHasClip(const ParameterDescription& description) const = 0;
    virtual int32_t DoGetPopup(const ParameterDescription& description) const = 0;
    virtual std::string DoGetCustom(const ParameterDescription& description) const = 0;

    int32_t GetInt(int32_t position) const;
    double GetDouble(int32_t position) const;
    float GetFloat(int32_t position) const;
    glm::vec2 GetVec2(int32_t position) const;
    glm::vec2 GetVec2Absolute(int32_t position) const;
    glm::vec3 GetVec3(int32_t position) const;
    glm::vec3 GetVec3Absolute(int32_t position) const;
    bool GetBool(int32_t position) const;
    std::filesystem::path GetFilePath(int32_t position, bool reportErrors) const;
    std::vector<std::filesystem::path> GetFilePaths(int32_t position, bool reportErrors) const;
    std::filesystem::path GetClipFilePath(int32_t position) const;
    int32_t GetPopup(int32_t position) const;
    std::string GetCustom(int32_t position) const;
    // An Angle3D's three angles, unscaled.
    glm::vec3 GetAngle3(const ParameterDescription& description) const;
    // A Point3's position in host units, before spatial scaling.
    glm::vec3 GetPoint3(const ParameterDescription& description) const;

    const SpatialValues& GetSpatialValues() const { return mSpatialValues; }

private:
    // The description has no host slot and this getter is not the default value getter itself.
    bool ReadsDefault(const ParameterDescription& description) const;
    glm::vec3 GetVec3(int32_t position, bool absoluteOnly) const;

    SpatialValues mSpatialValues;
};

} // namespace ko
