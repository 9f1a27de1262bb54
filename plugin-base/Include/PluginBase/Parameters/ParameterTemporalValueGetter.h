/*
 * Declares the time-based reader of parameter values. A host binding derives from it and answers
 * one pure Do operation per value kind at the given time. GetFloat and users of GetSpatialValues
 * work by position on top of those operations. Spatial scaling comes from the SpatialValues copy
 * that the constructor takes.
 */
#pragma once

#include <PluginBase/HostCall.h>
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

// Reads parameter values at a given time; the same operations and units as
// ParameterCurrentValueGetter, each taking the time after the description.
class ParameterTemporalValueGetter : public ParameterDescriptionGetter {
public:
    ParameterTemporalValueGetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    virtual ~ParameterTemporalValueGetter() = default;

    // Not pure, unlike most Do operations, so a derived getter may leave it as the base defines
    // it.
    virtual OwningPtr<VectorPath2DQuery> GetVectorPath2DQuery(const Time& time) const;
    virtual int32_t DoGetInt(const ParameterDescription& description, const Time& time) const = 0;
    virtual double DoGetDouble(const ParameterDescription& description, const Time& time) const = 0;
    virtual glm::vec2 DoGetVec2(const ParameterDescription& description, const Time& time) const = 0;
    virtual glm::vec3 DoGetVec3(const ParameterDescription& description, const Time& time) const = 0;
    virtual bool DoGetBool(const ParameterDescription& description, const Time& time) const = 0;
    virtual std::filesystem::path DoGetFilePath(const ParameterDescription& description, const Time& time,
                                                bool reportErrors) const = 0;
    // Not pure either: a getter that holds a single path per parameter need not override it.
    virtual std::vector<std::filesystem::path> DoGetFilePaths(const ParameterDescription& description, const Time& time,
                                                              bool reportErrors) const;
    virtual std::filesystem::path DoGetClipFilePath(const ParameterDescription& description,
                                                    const Time& time) const = 0;
    virtual bool DoHasClip(const ParameterDescription& description, const Time& time) const = 0;
    virtual int32_t DoGetPopup(const ParameterDescription& description, const Time& time) const = 0;
    // The value comes back as text rather than as a typed object, so callers must parse it against
    // the custom type named in the description's settings.
    virtual std::string DoGetCustom(const ParameterDescription& description, const Time& time) const = 0;

    // The value at time, scaled as a coordinate, narrowed to f32. A parameter without a host slot
    // answers its default.
    float GetFloat(int32_t position, const Time& time) const;

    const SpatialValues& GetSpatialValues() const { return mSpatialValues; }

private:
    // Held by value, so this getter keeps the scales and mode it was built with even if the
    // caller's SpatialValues changes afterwards.
    SpatialValues mSpatialValues;
};

} // namespace ko
