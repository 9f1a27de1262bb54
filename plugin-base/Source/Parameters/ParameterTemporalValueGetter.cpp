/*
 * Reads parameter values at a given time, applying spatial scaling through the SpatialValues
 * passed in at construction. It supplies base behaviour: no vector path query, and file paths as a
 * list of at most one path built from DoGetFilePath. GetFloat serves a Double parameter as a host
 * float, falling back to the default when the parameter has no host slot.
 */
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>

namespace ko {

ParameterTemporalValueGetter::ParameterTemporalValueGetter(const ParametersManagerBase& manager,
                                                           const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager)
    , mSpatialValues(spatialValues)
{
}

OwningPtr<VectorPath2DQuery> ParameterTemporalValueGetter::GetVectorPath2DQuery(const Time& /*time*/) const
{
    // An empty pointer means there is no vector path query.
    return {};
}

std::vector<std::filesystem::path> ParameterTemporalValueGetter::DoGetFilePaths(const ParameterDescription& description,
                                                                                const Time& time,
                                                                                bool reportErrors) const
{
    std::filesystem::path path = DoGetFilePath(description, time, reportErrors);
    if (path.empty()) {
        // An empty path becomes an empty list, not a list holding one empty path.
        return {};
    }
    return {std::move(path)};
}

float ParameterTemporalValueGetter::GetFloat(int32_t position, const Time& time) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Double);
    // A parameter without a host slot has no host value, so its default is converted to value
    // units, the same units DoGetDouble returns.
    const double value = description.hostIndex == -1
        ? ParameterDefaultValueGetter::ToValueUnits(description, GetDefaults().DoGetDouble(description))
        : DoGetDouble(description, time);
    // Scaling comes after both branches, so a default and a host value are scaled in the same way
    // before being narrowed to float.
    return ToHostFloat(mSpatialValues.ScaleCoordinate(description, value));
}

} // namespace ko
