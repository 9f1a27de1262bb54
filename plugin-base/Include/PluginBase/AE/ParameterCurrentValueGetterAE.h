/*
 * Supplies the host-specific reads behind the base getter's current-value queries. Each DoGet
 * override finds the host definition for a description through Def and reads its value from the
 * list the host passed. The manager and spatial values go to the base class.
 */
#pragma once

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <Host/EffectRecords.h>

namespace ko {

// Reads parameter values from the parameter array the host passed with the current call, and the
// layers of layer parameters from the project. Lives inside one host call.
class ParameterCurrentValueGetterAE : public ParameterCurrentValueGetter {
public:
    // Keeps the host's parameter list as given, so the definitions read later are the ones this
    // call received.
    ParameterCurrentValueGetterAE(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                  PF_ParamList params);

    int32_t DoGetInt(const ParameterDescription& description) const override;
    double DoGetDouble(const ParameterDescription& description) const override;
    glm::vec2 DoGetVec2(const ParameterDescription& description) const override;
    glm::vec3 DoGetVec3(const ParameterDescription& description) const override;
    bool DoGetBool(const ParameterDescription& description) const override;
    std::filesystem::path DoGetFilePath(const ParameterDescription& description, bool reportErrors) const override;
    std::vector<std::filesystem::path> DoGetFilePaths(const ParameterDescription& description,
                                                      bool reportErrors) const override;
    std::filesystem::path DoGetClipFilePath(const ParameterDescription& description) const override;
    bool DoHasClip(const ParameterDescription& description) const override;
    int32_t DoGetPopup(const ParameterDescription& description) const override;
    std::string DoGetCustom(const ParameterDescription& description) const override;

private:
    // Resolves a description to its entry in mParams; offset counts further host parameters from
    // that entry, and 0 is the description's own.
    const PF_ParamDef& Def(const ParameterDescription& description, int32_t offset = 0) const;

    PF_ParamList mParams;
};

} // namespace ko
