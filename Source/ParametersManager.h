#pragma once

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <filesystem>

class Plugin;

// Glimmerhold's parameters manager: supplies the effect's parameter description, keeps the panel
// consistent (the lighting threshold only in brightness mode, the sky and sun controls only when
// enabled) and runs the effect's buttons.
class ParametersManager final : public ko::ParametersManagerBase {
public:
    void UpdateUI(const ko::ParameterCurrentValueGetter& getter, ko::ParameterProperties& properties) override;
    void OnParameterChanged(const ko::ParameterCurrentValueGetter& getter, const ko::ParameterValueSetter& setter,
                            int32_t position) override;
    std::string GetDescriptionJSON() override;

    // Where the Save and Load buttons keep every parameter value: the "ParametersFile" value of the
    // "Glimmerhold" settings section, else "Parameters.kop" in the per-user folder.
    static std::filesystem::path GetParametersFilePath(Plugin& plugin);
};
