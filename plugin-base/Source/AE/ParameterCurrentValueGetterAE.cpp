/*
 * Reads parameter values for the current host call from the parameter list the host passed in,
 * addressed by each description's host slot. Value reads go through Def, which checks the slot and
 * hands the matching PF_ParamDef to the shared Read helpers. Reads of file paths and clips skip
 * the list: they go to the layer functions by host index, which query the project directly. A 3D
 * angle spans three neighbouring slots, one per axis.
 */
#include <PluginBase/AE/ParameterCurrentValueGetterAE.h>

#include <PluginBase/AE/ParameterLayerAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include "AE/ParamDefAE.h"

namespace ko {

ParameterCurrentValueGetterAE::ParameterCurrentValueGetterAE(const ParametersManagerBase& manager,
                                                             const SpatialValues& spatialValues, PF_ParamList params)
    : ParameterCurrentValueGetter(manager, spatialValues)
    , mParams(params)
{
}

// Throws when the description has no host slot (a negative index) or the call carried no parameter
// list. The offset picks a later slot of a parameter that spans several: hostIndex 5 with offset 2
// reads slot 7.
const PF_ParamDef& ParameterCurrentValueGetterAE::Def(const ParameterDescription& description, int32_t offset) const
{
    if (description.hostIndex < 0 || !mParams) {
        KO_FAIL("Parameter \"{}\" has no value in this call", description.fullName);
    }
    return *mParams[description.hostIndex + offset];
}

int32_t ParameterCurrentValueGetterAE::DoGetInt(const ParameterDescription& description) const
{
    return ReadInt(Def(description));
}

double ParameterCurrentValueGetterAE::DoGetDouble(const ParameterDescription& description) const
{
    return ReadDouble(description, Def(description));
}

glm::vec2 ParameterCurrentValueGetterAE::DoGetVec2(const ParameterDescription& description) const
{
    return ReadPoint(Def(description));
}

glm::vec3 ParameterCurrentValueGetterAE::DoGetVec3(const ParameterDescription& description) const
{
    // An Angle3D parameter fills three consecutive slots, read at offsets 0, 1 and 2 for the three
    // axes.
    if (description.controlType == ParameterControlType::Angle3D) {
        return ReadAngles(Def(description), Def(description, 1), Def(description, 2));
    }
    return ReadVec3(description, Def(description));
}

bool ParameterCurrentValueGetterAE::DoGetBool(const ParameterDescription& description) const
{
    return ReadBool(Def(description));
}

std::filesystem::path ParameterCurrentValueGetterAE::DoGetFilePath(const ParameterDescription& description,
                                                                   bool reportErrors) const
{
    // The path comes from the layer chosen in the project, not from mParams, so this read needs no
    // parameter list.
    return GetLayerFootagePath(description.hostIndex, reportErrors);
}

std::vector<std::filesystem::path> ParameterCurrentValueGetterAE::DoGetFilePaths(
    const ParameterDescription& description, bool reportErrors) const
{
    return GetLayerFootagePaths(description.hostIndex, reportErrors);
}

std::filesystem::path ParameterCurrentValueGetterAE::DoGetClipFilePath(const ParameterDescription& description) const
{
    // Unlike DoGetFilePath, errors here are always shown to the user.
    return GetLayerFootagePath(description.hostIndex, true);
}

bool ParameterCurrentValueGetterAE::DoHasClip(const ParameterDescription& description) const
{
    return HasParameterLayer(description.hostIndex);
}

int32_t ParameterCurrentValueGetterAE::DoGetPopup(const ParameterDescription& description) const
{
    return ReadPopup(Def(description));
}

std::string ParameterCurrentValueGetterAE::DoGetCustom(const ParameterDescription& description) const
{
    return ReadCustom(Def(description));
}

} // namespace ko
