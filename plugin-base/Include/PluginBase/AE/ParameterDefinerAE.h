#pragma once

#include <PluginBase/Parameters/ParameterDefiner.h>

#include <Host/EffectRecords.h>

#include <cstdint>
#include <string>

namespace ko {

class ParameterInitialProperties;
class ParametersManagerBase;

// Defines the host's parameters at PARAMS_SETUP: fills one PF_ParamDef per control and adds it with
// the host's add-parameter callback. out_data num_params counts the input layer and every
// parameter added so far.
class ParameterDefinerAE : public ParameterDefiner {
public:
    ParameterDefinerAE(const ParametersManagerBase& manager, ParameterInitialProperties& initialProperties);

    void DefineSourceClip(const ParameterDescription& description) override;
    void DefineClip(const ParameterDescription& description) override;
    void DefineGroupBegin(const ParameterDescription& description) override;
    void DefineGroupEnd(const ParameterDescription& description) override;
    void DefineIntSlider(const ParameterDescription& description, int32_t validMin, int32_t validMax,
                         int32_t sliderMin, int32_t sliderMax) override;
    void DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                           double sliderMin, double sliderMax, int32_t precision, double defaultValue) override;
    void DefineAngle(const ParameterDescription& description, double validMin, double validMax,
                     double defaultValue) override;
    void DefineAngle3D(const ParameterDescription& description) override;
    void DefineColor(const ParameterDescription& description) override;
    void DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue) override;
    void DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue) override;
    void DefineButton(const ParameterDescription& description, const std::string& label) override;
    void DefineCheckbox(const ParameterDescription& description, const std::string& label) override;
    void DefineFilePath(const ParameterDescription& description) override;
    void DefinePopup(const ParameterDescription& description, const std::vector<std::string>& items) override;
    void DefineCamera3D(const ParameterDescription& description) override;
    void DefineOutputDepth(const ParameterDescription& description) override;
    void DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings) override;
    void DefineImagePreview(const ParameterDescription& description) override;
    void DefineVersionInfo(const ParameterDescription& description) override;

    // Registers the custom UI with the host when a control draws its own; throws ko::Exception with
    // the host's code when the host refuses.
    void RegisterCustomUI();

    // The custom-UI events asked for so far (PF_CustomEFlag_*).
    uint32_t GetEventMask() const { return mEventMask; }

private:
    // The zeroed definition with the parts every control but Button and GroupEnd shares.
    PF_ParamDef MakeHeader(PF_ParamType type, const ParameterDescription& description);
    // PF_PUI_INVISIBLE when the control starts hidden, else 0.
    PF_ParamUIFlags InitialVisibility(const ParameterDescription& description);
    // A control that draws itself in the effect panel.
    PF_ParamDef MakeOwnUI(PF_ParamType type, const ParameterDescription& description, const char* missingInteract);
    void Add(PF_ParamDef& def);

    const ParametersManagerBase& mManager;
    ParameterInitialProperties& mInitialProperties;
    uint32_t mEventMask = 0;
    bool mPremierePro = false;
    bool mHostTransition = false;
};

} // namespace ko
