#pragma once

#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <Host/EffectRecords.h>

namespace ko {

// Writes parameter values into the parameter array of the current call, marked changed so that the
// host takes them when the command returns; the layer of a file-path parameter is chosen through
// the project at once. Lives inside one host call.
class ParameterValueSetterAE : public ParameterValueSetter {
public:
    ParameterValueSetterAE(const ParametersManagerBase& manager, const SpatialValues& spatialValues);

    void DoSetInt(const ParameterDescription& description, int32_t value) const override;
    void DoSetDouble(const ParameterDescription& description, double value) const override;
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const override;
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override;
    void DoSetBool(const ParameterDescription& description, bool value) const override;
    void DoSetFilePath(const ParameterDescription& description, const std::filesystem::path& path) const override;
    void DoSetClip(const ParameterDescription& description, const std::filesystem::path& path) const override;
    void DoClearFilePath(const ParameterDescription& description) const override;
    void DoSetPopup(const ParameterDescription& description, int32_t item) const override;
    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string& json) const override;
    // Convert as the writes do, with the host's scale of points.
    void DoCheckDouble(const ParameterDescription& description, double value) const override;
    void DoCheckVec2(const ParameterDescription& description, const glm::vec2& value) const override;
    void DoCheckVec3(const ParameterDescription& description, const glm::vec3& value) const override;
    void DoCheckCustom(const ParameterDescription& description, const std::string& json) const override;

private:
    PF_ParamDef& Def(const ParameterDescription& description, int32_t offset = 0) const;

    PF_ParamList mParams;
};

} // namespace ko
