#pragma once

#include <PluginBase/Parameters/ParameterProperties.h>

#include <Host/EffectRecords.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ko {

// Visibility, enabled state and label of parameters in the host's effect panel. The compositor host
// keeps visibility and labels in the effect's parameter streams, the editor host in the
// definitions; enabled state is in the definitions on both. Lives for one command: definitions sent
// to the host are kept, so later questions in the same command see them.
class ParameterPropertiesAE : public ParameterProperties {
public:
    // migrating: this update migrates the parameter UI of an older version.
    ParameterPropertiesAE(const ParametersManagerBase& manager, PF_ParamList params, bool migrating);

    bool DoIsVisible(const ParameterDescription& description) override;
    void DoShow(const ParameterDescription& description, bool visible) override;
    bool DoIsEnabled(const ParameterDescription& description) override;
    void DoEnable(const ParameterDescription& description, bool enabled) override;
    std::string DoGetLabel(const ParameterDescription& description) override;
    void DoSetLabel(const ParameterDescription& description, const std::string& label) override;

    // Sends def as the new definition of the parameter at hostIndex; a name the user gave the
    // parameter survives it.
    void UpdateUIParam(int32_t hostIndex, const PF_ParamDef& def);

    // Something was sent to the host or changed in the project.
    bool IsChanged() const { return mChanged; }

private:
    const PF_ParamDef& CurrentDef(int32_t hostIndex) const;
    void ShowInStream(const ParameterDescription& description, bool visible);

    PF_ParamList mParams;
    std::unordered_map<int32_t, PF_ParamDef> mDefinitions;
    bool mChanged = false;
    bool mMigrating;
    bool mPremierePro;
    bool mHostTransition;
};

} // namespace ko
