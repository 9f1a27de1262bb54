#pragma once

#include <PluginBase/PluginBaseCommon.h>

#include <Host/EffectRecords.h>
#include <Host/Suites.h>

#include <cstdint>

namespace ko {

struct SequenceVersions;
struct SpatialValues;

// The plug-in object's binding to the effect hosts (the compositor and the editor): the host's
// commands, sequence data, registration and the host services behind the common operations.
class PluginBaseAE : public PluginBaseCommon {
public:
    PluginBaseAE();
    ~PluginBaseAE() override;

    // ---- Answered by the host binding ----------------------------------------------------------
    // The common slots this binding answers; PluginBaseCommon says when each is called.
    void Init() override;
    void Cleanup() override;
    int32_t GetHostApplication() override;
    std::string GetHostName() override;
    bool IsHostTransition() override { return mHostTransition; }
    float GetTransitionCompletionAt(const ParameterCurrentValueGetter& getter,
                                    const ParameterTemporalValueGetter& temporalGetter, double offset) override;
    void SaveValuesToJSON(nlohmann::json& values, int32_t start) override;
    OwningPtr<ParameterTemporalValueGetter> MakeTemporalValueGetter() override;
    OwningPtr<ParameterCurrentValueGetter> MakeCurrentValueGetter() override;
    OwningPtr<ParameterValueSetter> MakeValueSetter() override;
    OwningPtr<ClipInfoGetter> MakeClipInfoGetter() override;
    OwningPtr<ClipContentProvider> MakeClipContentProvider() override;
    CameraInfo GetCamera(const ParameterCurrentValueGetter& getter,
                         const ParameterTemporalValueGetter& temporalGetter) override;
    std::vector<Light> GetLights() override;
    std::pair<int32_t, int32_t> GetCompositionSize() override;
    std::pair<float, float> GetDownsample() override;
    void ShowMessage(const std::string& text, int32_t kind) override;
    bool ShowTextDialog(const std::string& text, const std::string& title) override;
    void StartUndoGroup(const std::string& name) override;
    void EndUndoGroup() override;
    int32_t ReportProgress(uint32_t done, uint32_t total) override;
    Color ColorPickerDialog(const Color& colour, const std::string& title) override;
    void ResetToDefaults(int32_t start) override;
    void LoadValuesFromJSON(const nlohmann::json& values) override;

    // The host's idle hook, between commands.
    virtual void OnIdle() { }
    // The host commands: the dispatcher calls exactly one of these for each command it serves.
    // ABOUT.
    virtual void About() { }
    // GLOBAL_SETUP, once per process.
    virtual void GlobalSetup() { Init(); }
    // PARAMS_SETUP, after GLOBAL_SETUP, to define the parameters.
    virtual void ParamsSetup();
    // USER_CHANGED_PARAM, after the user changed a supervised parameter or pressed a button.
    virtual void UserChangedParam(PF_ParamDef** params, PF_UserChangedParamExtra* extra);
    // UPDATE_PARAMS_UI, whenever the host shows or refreshes the effect's controls.
    virtual void UpdateParametersUI(PF_ParamDef** params);
    // EVENT, for the effect panel's and the composition's user-interface events.
    virtual void HandleEvent(PF_ParamDef** params, PF_EventExtra* extra);
    // ARBITRARY_CALLBACK, for the custom parameters' values.
    virtual void ArbitraryCallback(PF_ArbParamsExtra* extra);
    // GLOBAL_SETDOWN, once per process, last.
    virtual void GlobalSetdown() { Cleanup(); }
    // SEQUENCE_SETUP, when an instance of the effect is made.
    virtual void SequenceSetup();
    // SEQUENCE_SETDOWN, when an instance goes away.
    virtual void SequenceSetdown();
    // GET_FLATTENED_SEQUENCE_DATA, when the host wants a flat copy and keeps the live one.
    virtual void GetFlattenedSequenceData();
    // SEQUENCE_FLATTEN, before the project is saved.
    virtual void SequenceFlatten();
    // SEQUENCE_RESETUP, when an instance is loaded or duplicated.
    virtual void SequenceResetup();
    // SMART_PRE_RENDER, before each smart render.
    virtual void PreRender(PF_PreRenderExtra* extra);
    // SMART_RENDER, for each frame of a smart render.
    virtual void SmartRender(PF_SmartRenderExtra* extra);
    // RENDER, for each frame in a host without smart rendering.
    virtual void Render();

    // ---- Answered by the effect ----------------------------------------------------------------
    // GLOBAL_SETUP.
    virtual uint32_t GetOutFlags() = 0;
    // GLOBAL_SETUP.
    virtual uint32_t GetOutFlags2() = 0;
    // The sequence-data commands, which store it, and UPDATE_PARAMS_UI, which migrates the
    // parameters' UI of an instance saved with an older version.
    virtual uint32_t GetUIVersion() = 0;
    // USER_CHANGED_PARAM or EVENT, when a file parameter imports a file.
    // The folder that files imported for a file parameter go into; "" for none.
    virtual std::string GetFootageFolderName(const std::string& importedFile);

    // The host's idle hook: runs OnIdle of the plug-in object registered by Init, if any; never
    // fails.
    static A_Err IdleHook(AEGP_GlobalRefcon pluginRefcon, AEGP_IdleRefcon refcon, A_long* maxSleep) noexcept;

    AEGP_PluginID GetPluginAEID() const { return mPluginAEID; }
    bool IsPremierePro() const { return mPremierePro != 0; }

protected:
    // Point scaling of this call: composition-relative points.
    SpatialValues GetSpatialValues();

    // True once PARAMS_SETUP registered the effect with the host as a transition.
    bool mHostTransition = false;
    AEGP_PluginID mPluginAEID = 0;
    // 1 in the editor host, 0 in the compositor.
    uint32_t mPremierePro = 0;

private:
    void LimitDeviceContexts();
    // Registers the effect as a transition with the editor host when it offers that.
    void RegisterHostTransition();
    void RegisterWithAEGP();
    void SendGlobalFlags();
    SequenceVersions CurrentSequenceVersions();
    // The first step of the parameter UI's migration: reads the saved versions and answers whether
    // this update migrates the UI of an older version.
    bool BeginUIMigration(SequenceVersions& savedVersions);
    // Records the current UI version as the instance's.
    void FinishUIMigration(const SequenceVersions& savedVersions);
    void FlattenSequence(bool disposeOld);
};

} // namespace ko
