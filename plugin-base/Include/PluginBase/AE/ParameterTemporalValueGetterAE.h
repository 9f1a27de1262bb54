#pragma once

#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

namespace ko {

// Reads parameter values at any time by checking each parameter out from the host, reading it and
// checking it back in; layer parameters read the project. Lives inside one host call.
class ParameterTemporalValueGetterAE : public ParameterTemporalValueGetter {
public:
    ParameterTemporalValueGetterAE(const ParametersManagerBase& manager, const SpatialValues& spatialValues);

    int32_t DoGetInt(const ParameterDescription& description, const Time& time) const override;
    double DoGetDouble(const ParameterDescription& description, const Time& time) const override;
    glm::vec2 DoGetVec2(const ParameterDescription& description, const Time& time) const override;
    glm::vec3 DoGetVec3(const ParameterDescription& description, const Time& time) const override;
    bool DoGetBool(const ParameterDescription& description, const Time& time) const override;
    std::filesystem::path DoGetFilePath(const ParameterDescription& description, const Time& time,
                                        bool reportErrors) const override;
    std::vector<std::filesystem::path> DoGetFilePaths(const ParameterDescription& description, const Time& time,
                                                      bool reportErrors) const override;
    std::filesystem::path DoGetClipFilePath(const ParameterDescription& description, const Time& time) const override;
    bool DoHasClip(const ParameterDescription& description, const Time& time) const override;
    int32_t DoGetPopup(const ParameterDescription& description, const Time& time) const override;
    std::string DoGetCustom(const ParameterDescription& description, const Time& time) const override;
};

} // namespace ko
