/*
 * Writes parameter values into the host's parameter array for the current call, after the base
 * ParameterValueSetter has dispatched each value by type to one of the Do methods here. The array
 * is captured once when the setter is built. Every write, and the custom check, reaches its slot
 * through Def using the description's host index. File parameters instead go through the layer
 * helpers by host index. The remaining check methods validate a value without writing any slot.
 */
#include <PluginBase/AE/ParameterValueSetterAE.h>

#include <PluginBase/AE/ParameterLayerAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/PluginBase.h>

#include "AE/ParamDefAE.h"

namespace ko {

ParameterValueSetterAE::ParameterValueSetterAE(const ParametersManagerBase& manager,
                                               const SpatialValues& spatialValues)
    : ParameterValueSetter(manager, spatialValues)
    , mParams(GetParamsArray())
{
}

// Fails instead of indexing when the parameter has no host slot (hostIndex below 0) or the call
// brought no parameter array. The offset reaches the slots after the first, so hostIndex 5 with
// offset 2 reads slot 7.
PF_ParamDef& ParameterValueSetterAE::Def(const ParameterDescription& description, int32_t offset) const
{
    if (description.hostIndex < 0 || !mParams) {
        KO_FAIL("Parameter \"{}\" has no value in this call", description.fullName);
    }
    return *mParams[description.hostIndex + offset];
}

void ParameterValueSetterAE::DoSetInt(const ParameterDescription& description, int32_t value) const
{
    WriteInt(Def(description), value);
}

void ParameterValueSetterAE::DoSetDouble(const ParameterDescription& description, double value) const
{
    WriteDouble(description, Def(description), value);
}

void ParameterValueSetterAE::DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const
{
    WritePoint(Def(description), value);
}

void ParameterValueSetterAE::DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const
{
    // A 3D angle occupies three consecutive host slots, one per axis, at offsets 0, 1 and 2. Other
    // three-component values use a single slot.
    if (description.controlType == ParameterControlType::Angle3D) {
        WriteAngles(Def(description), Def(description, 1), Def(description, 2), value);
        return;
    }
    WriteColorOrPoint3(description, Def(description), value);
}

void ParameterValueSetterAE::DoSetBool(const ParameterDescription& description, bool value) const
{
    WriteBool(Def(description), value);
}

void ParameterValueSetterAE::DoSetFilePath(const ParameterDescription& description,
                                           const std::filesystem::path& path) const
{
    // The folder name comes from the plug-in object and goes with the path into the layer
    // parameter at the description's host index.
    const std::string folder = GetPluginBase().GetFootageFolderName(path.string());
    SetLayerParameterFromFile(description.hostIndex, path, folder);
}

void ParameterValueSetterAE::DoSetClip(const ParameterDescription&, const std::filesystem::path&) const { }

void ParameterValueSetterAE::DoClearFilePath(const ParameterDescription& description) const
{
    ClearLayerParameter(description.hostIndex);
}

void ParameterValueSetterAE::DoSetPopup(const ParameterDescription& description, int32_t item) const
{
    WritePopup(description, Def(description), item);
}

void ParameterValueSetterAE::DoSetCustom(const ParameterDescription& description, const std::string&,
                                         const std::string& json) const
{
    WriteCustom(Def(description), json);
}

void ParameterValueSetterAE::DoCheckDouble(const ParameterDescription& description, double value) const
{
    CheckDouble(description, value);
}

void ParameterValueSetterAE::DoCheckVec2(const ParameterDescription&, const glm::vec2& value) const
{
    PointToFixed(value);
}

void ParameterValueSetterAE::DoCheckVec3(const ParameterDescription& description, const glm::vec3& value) const
{
    CheckVec3(description, value);
}

void ParameterValueSetterAE::DoCheckCustom(const ParameterDescription& description, const std::string& json) const
{
    CheckCustom(Def(description), json);
}

} // namespace ko
