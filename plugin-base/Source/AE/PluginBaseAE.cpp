/*
 * Implements the plug-in object for the After Effects effect API, which serves both After Effects
 * and Premiere Pro. Each call chooses between AEGP suites, used only in After Effects, and the
 * plain in and out data. Init decides the host, registers with AEGP and an idle hook or limits
 * device contexts, then publishes the version and flags. The sequence data calls keep a versioned
 * record for each effect instance and replace a damaged record instead of failing.
 * UpdateParametersUI uses the record's UI version to run a one-time migration. Parameter access
 * goes through getters and setters built fresh for each call from the parameters manager and the
 * current spatial scale.
 */
#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/AEGP/Comp.h>
#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/Item.h>
#include <PluginBase/AE/AEGP/Layer.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/AE/CameraLightsAE.h>
#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/ClipInfoGetterAE.h>
#include <PluginBase/AE/HostDialogsAE.h>
#include <PluginBase/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/AE/ParameterDefinerAE.h>
#include <PluginBase/AE/ParameterPropertiesAE.h>
#include <PluginBase/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/AE/ParameterValueSetterAE.h>
#include <PluginBase/AE/PiPLAE.h>
#include <PluginBase/AE/SequenceDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/CameraInfo.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Light.h>
#include <PluginBase/Log.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Parameters/Custom/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>
#include <PluginBase/Parameters/Custom/AE/TextParameterEventAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Version.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ko {
namespace {

// Concurrent device thread contexts in the editor host, for high-quality and draft renders.
constexpr int32_t kEditorHighQualityContexts = 2;
constexpr int32_t kEditorDraftContexts = 1;

// The plug-in object the host's idle hook reaches; the hook stays registered after set-down.
std::atomic<PluginBaseAE*> gIdleHookObject{nullptr};

// Packs the major, minor, bug and beta parts into the one word that the host reads as my_version
// and that sequence records store as the plug-in version.
uint32_t RunningVersionWord()
{
    return MakeVersionWord(static_cast<uint32_t>(GetMajorVersion()), static_cast<uint32_t>(GetMinorVersion()),
                           static_cast<uint32_t>(GetBugVersion()), IsBetaVersion());
}

// Turns any error other than PF_Err_NONE into an exception carrying the code and the text naming
// the failed call.
void ThrowOnError(PF_Err error, const char* call)
{
    if (error != PF_Err_NONE) {
        KO_THROW(error, "Failed to call {}", call);
    }
}

} // namespace

PluginBaseAE::PluginBaseAE() = default;

// Clears the idle hook's pointer only if it still holds this object, so a later instance that has
// since registered stays reachable.
PluginBaseAE::~PluginBaseAE()
{
    PluginBaseAE* self = this;
    gIdleHookObject.compare_exchange_strong(self, nullptr);
}

void PluginBaseAE::Init()
{
    PluginBaseCommon::Init();
    // Everything after this branches on the flag through IsPremierePro, so it must be set before
    // the branch below.
    mPremierePro = InData()->appl_id == host::kApplIdPremierePro ? 1 : 0;
    if (IsPremierePro()) {
        LimitDeviceContexts();
    } else {
        // Only After Effects hands out AEGP suites. The plug-in ID obtained here is what the later
        // AEGP::Suites calls pass in (camera, lights, composition size, dialogs, undo).
        RegisterWithAEGP();
    }
    SendGlobalFlags();
}

void PluginBaseAE::LimitDeviceContexts()
{
    GetRender().GetAnyDevice()->SetMaxContextsPerKind(kEditorHighQualityContexts, kEditorDraftContexts);
}

void PluginBaseAE::RegisterWithAEGP()
{
    HostSuites& suites = AEGPSuites();
    ThrowOnError(suites.UtilitySuite3()->AEGP_RegisterWithAEGP(nullptr, GetPluginName(), &mPluginAEID),
                 "ko::AEGPSuites().UtilitySuite3()->AEGP_RegisterWithAEGP( nullptr, GetPluginName(), &mPluginAEID)");
    ThrowOnError(suites.RegisterSuite5()->AEGP_RegisterIdleHook(mPluginAEID, &IdleHook, nullptr),
                 "ko::AEGPSuites().RegisterSuite5()->AEGP_RegisterIdleHook( mPluginAEID, &IdleHook, nullptr)");
    // Published only after both registrations succeed, so the hook never reaches an object whose
    // registration threw part way.
    gIdleHookObject.store(this);
}

void PluginBaseAE::SendGlobalFlags()
{
    PF_OutData* outData = OutData();
    outData->my_version = RunningVersionWord();
    outData->out_flags = ComposeOutFlags(GetOutFlags(), IsTransition());
    outData->out_flags2 = ComposeOutFlags2(GetOutFlags2());
}

void PluginBaseAE::Cleanup()
{
    PluginBaseAE* self = this;
    gIdleHookObject.compare_exchange_strong(self, nullptr);
    PluginBaseCommon::Cleanup();
}

// Runs on the host's idle loop with no link to a particular instance, so it reaches the plug-in
// through the global pointer. Exceptions are logged and never reach the host, and it returns no
// error even when OnIdle throws or no object is set.
A_Err PluginBaseAE::IdleHook(AEGP_GlobalRefcon, AEGP_IdleRefcon, A_long*) noexcept
{
    if (PluginBaseAE* plugin = gIdleHookObject.load()) {
        try {
            plugin->OnIdle();
        } catch (...) {
            LogCurrentException(true);
        }
    }
    return PF_Err_NONE;
}

int32_t PluginBaseAE::GetHostApplication()
{
    return static_cast<int32_t>(InData()->appl_id == host::kApplIdPremierePro ? HostApplication::Premiere
                                                                              : HostApplication::AfterEffects);
}

std::string PluginBaseAE::GetHostName()
{
    return InData()->appl_id == host::kApplIdPremierePro ? "PremierePro" : "AfterEffects";
}

float PluginBaseAE::GetTransitionCompletionAt(const ParameterCurrentValueGetter& getter,
                                              const ParameterTemporalValueGetter& temporalGetter, double offset)
{
    // Without a registered host transition, the completion comes from the plug-in's own completion
    // parameter.
    if (!IsHostTransition()) {
        return GetTransitionCompletionFromParameter(getter, temporalGetter, offset);
    }
    const PF_InData* inData = InData();
    // Guards the division below: a zero or negative duration gives 0.
    if (inData->total_time <= 0) {
        return 0.0f;
    }
    // The offset counts time steps. For example, current_time 50, time_step 10, total_time 100 and
    // offset 1 give 60/100 = 0.6. Results outside 0..1 are clamped.
    const double time = inData->current_time + offset * inData->time_step;
    return static_cast<float>(std::clamp(time / inData->total_time, 0.0, 1.0));
}

SpatialValues PluginBaseAE::GetSpatialValues()
{
    const auto [width, height] = GetCompositionSize();
    SpatialValues values;
    values.mMode = SpatialValues::kModeAvailable;
    values.mAbsoluteScale = {false, {1.0f, 1.0f, 1.0f}};
    // Point values scale against the composition. For 1920 by 1080, x scales by 1/1920 while y and
    // z both scale by 1/1080; absolute values stay unscaled.
    values.mPointScale = {true, {1.0f / float(width), 1.0f / float(height), 1.0f / float(height)}};
    return values;
}

void PluginBaseAE::SaveValuesToJSON(nlohmann::json& values, int32_t start)
{
    const ParametersManagerBase& manager = *GetParametersManager();
    // Reads from the current call's parameter array rather than through a temporal getter.
    const ParameterCurrentValueGetterAE getter(manager, GetSpatialValues(), GetParamsArray());
    values = manager.SaveValuesToJSON(getter, start);
}

void PluginBaseAE::ResetToDefaults(int32_t start)
{
    // The setter is built fresh for each call, so it captures this call's parameter array when it
    // is constructed.
    const OwningPtr<ParameterValueSetter> setter = MakeValueSetter();
    GetParametersManager()->ResetToDefaults(*setter, start);
}

void PluginBaseAE::LoadValuesFromJSON(const nlohmann::json& values)
{
    const OwningPtr<ParameterValueSetter> setter = MakeValueSetter();
    GetParametersManager()->LoadValuesFromJSON(*setter, values);
}

std::pair<float, float> PluginBaseAE::GetDownsample()
{
    const auto [x, y] = GetDownsampleFactors(*InData());
    return {static_cast<float>(x), static_cast<float>(y)};
}

// ---- Host objects, messages and dialogs ---------------------------------------------------------

CameraInfo PluginBaseAE::GetCamera(const ParameterCurrentValueGetter& getter,
                                   const ParameterTemporalValueGetter& temporalGetter)
{
    // The clip planes and MSAA are resolved first because both branches need them. Premiere Pro
    // gets a default camera since no AEGP plug-in ID was registered there.
    const auto [nearPlane, farPlane] = GetClipPlanes();
    const bool isMSAA = IsMSAA(getter, temporalGetter);
    if (IsPremierePro()) {
        return GetDefaultCamera(nearPlane, farPlane, isMSAA);
    }
    AEGP::Suites suites(mPluginAEID);
    return GetCameraAE(suites, nearPlane, farPlane, isMSAA);
}

std::vector<Light> PluginBaseAE::GetLights()
{
    if (IsPremierePro()) {
        // No AEGP access is set up for Premiere Pro, so it reports no lights.
        return {};
    }
    AEGP::Suites suites(mPluginAEID);
    return GetLightsAE(suites);
}

std::pair<int32_t, int32_t> PluginBaseAE::GetCompositionSize()
{
    if (IsPremierePro()) {
        // Premiere Pro uses the frame size from the call's input data.
        return {InData()->width, InData()->height};
    }
    AEGP::Suites suites(mPluginAEID);
    // Walks from this effect to its layer, then to the layer's parent composition and that
    // composition's item, to read the composition's pixel size.
    const AEGP::ItemDimensions size =
        suites.GetEffect().GetEffectLayer().GetLayerParentComp().GetItemFromComp().GetItemDimensions();
    return {size.width, size.height};
}

void PluginBaseAE::ShowMessage(const std::string& text, int32_t)
{
    ShowMessageToHost(text);
}

bool PluginBaseAE::ShowTextDialog(const std::string& text, const std::string& title)
{
    if (IsPremierePro()) {
        // The message box takes its texts as UTF-16, which only valid UTF-8 converts to.
        return ShowMessageBox(ReplaceInvalidUtf8(text), ReplaceInvalidUtf8(title));
    }
    AEGP::Suites suites(mPluginAEID);
    return ShowTextDialogAE(suites, text, title);
}

void PluginBaseAE::StartUndoGroup(const std::string& name)
{
    // Undo groups exist only through AEGP, so in Premiere Pro both ends are no-ops. In After
    // Effects, callers must pair StartUndoGroup with EndUndoGroup.
    if (!IsPremierePro()) {
        AEGP::Suites(mPluginAEID).StartUndoGroup(name);
    }
}

void PluginBaseAE::EndUndoGroup()
{
    if (!IsPremierePro()) {
        AEGP::Suites(mPluginAEID).EndUndoGroup();
    }
}

int32_t PluginBaseAE::ReportProgress(uint32_t done, uint32_t total)
{
    return ReportProgressAE(done, total);
}

PluginBaseAE::Color PluginBaseAE::ColorPickerDialog(const Color& colour, const std::string& title)
{
    return ColorPickerDialogAE(colour, title);
}

std::string PluginBaseAE::GetFootageFolderName(const std::string&)
{
    // Returns an empty name for any path.
    return {};
}

// ---- Sequence data ------------------------------------------------------------------------------

SequenceVersions PluginBaseAE::CurrentSequenceVersions()
{
    // The pair a fresh record carries: the running plug-in version word and the current UI
    // version.
    return {RunningVersionWord(), GetUIVersion()};
}

void PluginBaseAE::SequenceSetup()
{
    const uint32_t version = RunningVersionWord();
    // A new instance gets a live record stamped with the running plug-in and UI versions. A
    // failure throws with the host's error code.
    if (const PF_Err error = SetupSequenceDataAE(InData(), OutData(), {version, GetUIVersion()})) {
        KO_THROW(error,
                 "Failed to call SetupSequenceDataAE(InData(), OutData(), {{static_cast<uint32_t>(version), "
                 "GetUIVersion()}})");
    }
    LogInfo(fmt::format("AE SEQUENCE_SETUP: effect={}, plugin={} ({:#x}), UI version={}",
                        fmt::ptr(InData()->effect_ref), GetVersionString(), version, GetUIVersion()));
}

void PluginBaseAE::SequenceResetup()
{
    PF_InData* inData = InData();
    // Taken before any repair, so the log shows whether the host handed over data at all.
    const bool hadSequenceData = inData->sequence_data != nullptr;
    SequenceVersions savedVersions;
    // Reading first tells a damaged record apart from other failures. Only
    // PF_Err_INTERNAL_STRUCT_DAMAGED is recovered from; any other code throws.
    PF_Err error = ReadSequenceVersionsAE(inData, savedVersions);
    if (error == PF_Err_NONE) {
        error = ResetupSequenceDataAE(inData, OutData());
    } else if (error == PF_Err_INTERNAL_STRUCT_DAMAGED) {
        // A damaged record must not keep the project from opening: the instance starts afresh.
        LogErrorWithCallStack(fmt::format("AE SEQUENCE_RESETUP: effect={}, the sequence data is damaged and is "
                                          "replaced by a new record",
                                          fmt::ptr(inData->effect_ref)));
        // The replacement carries the running versions, so the log below reports those rather than
        // what was saved.
        savedVersions = CurrentSequenceVersions();
        error = CreateSequenceDataHandle(OutData(), savedVersions, kSequenceStateLive);
        if (error == PF_Err_NONE) {
            // The old handle is disposed only after the new record exists, so a failed allocation
            // leaves the original data in place.
            AEGPSuites().HandleSuite1()->host_dispose_handle(inData->sequence_data);
        }
    } else {
        KO_THROW(error, "Failed to call ReadSequenceVersionsAE(InData(), savedVersions)");
    }
    // Covers both the normal resetup and the recovery path.
    if (error != PF_Err_NONE) {
        KO_THROW(error, "Failed to call ResetupSequenceDataAE(InData(), OutData())");
    }
    const uint32_t version = RunningVersionWord();
    LogInfo(fmt::format("AE SEQUENCE_RESETUP: effect={}, hadSequenceData={}, saved plugin={:#x}, saved UI version={}, "
                        "current plugin={} ({:#x}), current UI version={}",
                        fmt::ptr(inData->effect_ref), hadSequenceData, savedVersions.mPluginVersion,
                        savedVersions.mUIVersion, GetVersionString(), version, GetUIVersion()));
}

// Shared by SEQUENCE_FLATTEN, which disposes the live handle, and GET_FLATTENED_SEQUENCE_DATA,
// which leaves it in place. Both give the host a new flat record stamped with the running plug-in
// version.
void PluginBaseAE::FlattenSequence(bool disposeOld)
{
    PF_InData* inData = InData();
    const uint32_t version = RunningVersionWord();
    PF_Err error = FlattenSequenceDataAE(inData, OutData(), version, disposeOld);
    if (error == PF_Err_INTERNAL_STRUCT_DAMAGED) {
        // A damaged record must not keep the project from being saved: a new record is saved instead.
        LogErrorWithCallStack(fmt::format("AE {}: effect={}, the sequence data is damaged and is replaced by a new "
                                          "record",
                                          disposeOld ? "SEQUENCE_FLATTEN" : "GET_FLATTENED_SEQUENCE_DATA",
                                          fmt::ptr(inData->effect_ref)));
        // The replacement stores the running plug-in and UI versions in place of the unreadable
        // ones.
        error = CreateSequenceDataHandle(OutData(), CurrentSequenceVersions(), kSequenceStateFlat);
        if (error == PF_Err_NONE && disposeOld) {
            AEGPSuites().HandleSuite1()->host_dispose_handle(inData->sequence_data);
        }
    }
    if (error != PF_Err_NONE) {
        KO_THROW(error, "Failed to call FlattenSequenceDataAE(InData(), OutData(), version, {})", disposeOld);
    }
}

void PluginBaseAE::SequenceFlatten()
{
    FlattenSequence(true);
}

void PluginBaseAE::HandleEvent(PF_ParamDef** params, PF_EventExtra* extra)
{
    if (!extra) {
        KO_FAIL("EVENT without its request");
    }
    ParametersManagerBase* parameters = GetParametersManager();
    // Text parameter events are tried first. Without a parameters manager, nothing is handled.
    if (!parameters || HandleTextParameterEvent(params, *extra)) {
        return;
    }
    // The getter and setter are passed as factories, so they are built only when the interact
    // handling asks for them.
    HandleInteractEventAE(
        *parameters, [this] { return MakeCurrentValueGetter(); }, [this] { return MakeValueSetter(); }, *extra);
}

void PluginBaseAE::GetFlattenedSequenceData()
{
    FlattenSequence(false);
}

void PluginBaseAE::SequenceSetdown()
{
    SetdownSequenceDataAE(InData(), OutData());
}

// ---- Parameters through the host ----------------------------------------------------------------

void PluginBaseAE::ParamsSetup()
{
    // Reset on every setup, so a failed or skipped registration never leaves a stale true.
    mHostTransition = false;
    if (IsTransition() && IsPremierePro()) {
        RegisterHostTransition();
    }
    ParametersManagerBase* manager = GetParametersManager();
    if (!manager) {
        // With no parameters manager, the effect declares a single parameter and defines nothing
        // else.
        OutData()->num_params = 1;
        return;
    }
    const OwningPtr<ParameterInitialProperties> initialProperties = manager->MakeInitialProperties();
    ParameterDefinerAE definer(*manager, *initialProperties);
    manager->DefineParameters(definer);
    definer.RegisterCustomUI();
}

void PluginBaseAE::RegisterHostTransition()
{
    const int32_t target = GetTransitionTargetClipIndex();
    const int32_t completion = GetTransitionCompletionIndex();
    const ParametersManagerBase& manager = *GetParametersManager();
    // Both the target clip and the completion parameter must exist and have a host slot. at()
    // throws if an index lies past the descriptions.
    if (target == -1 || completion == -1 || manager.GetDescriptions().at(target).hostIndex == -1 ||
        manager.GetDescriptions().at(completion).hostIndex == -1) {
        KO_FAIL("A transition requires an active TransitionTargetClip and TransitionCompletion");
    }
    const PF_InData* inData = InData();
    const SPBasicSuite* basic = inData->pica_basicP;
    const void* table = nullptr;
    // A host without the transition suite is not an error: the effect stays a plug-in-driven
    // transition with mHostTransition false.
    if (basic->AcquireSuite(host::kPFTransitionSuite1.mName, host::kPFTransitionSuite1.mVersion, &table) != 0) {
        return;
    }
    if (!table) {
        // The host counted the acquisition although it handed out nothing.
        basic->ReleaseSuite(host::kPFTransitionSuite1.mName, host::kPFTransitionSuite1.mVersion);
        return;
    }
    const auto* suite = static_cast<const PF_TransitionSuite*>(table);
    const PF_Err error =
        suite->RegisterTransitionInputParam(inData->effect_ref, manager.GetDescriptions()[target].hostIndex);
    // The suite is released before either error is checked, so a failed registration still gives
    // the suite back.
    const SPErr releaseError =
        basic->ReleaseSuite(host::kPFTransitionSuite1.mName, host::kPFTransitionSuite1.mVersion);
    if (error != PF_Err_NONE) {
        KO_THROW(error, "Failed to call error");
    }
    if (releaseError != 0) {
        KO_THROW(releaseError, "Failed to call releaseError");
    }
    // Set only when registration and release both succeeded. GetTransitionCompletionAt then reads
    // completion from the host's time.
    mHostTransition = true;
}

OwningPtr<ParameterTemporalValueGetter> PluginBaseAE::MakeTemporalValueGetter()
{
    return MakeOwningAs<ParameterTemporalValueGetter, ParameterTemporalValueGetterAE>(RequireParametersManager(),
                                                                                      GetSpatialValues());
}

OwningPtr<ParameterCurrentValueGetter> PluginBaseAE::MakeCurrentValueGetter()
{
    const SpatialValues spatialValues = GetSpatialValues();
    // The current-value getter reads through a temporal getter built for the same spatial scale.
    return MakeOwningAs<ParameterCurrentValueGetter, ParameterCurrentValueGetterFromTemporal>(
        RequireParametersManager(), spatialValues, MakeTemporalValueGetter());
}

OwningPtr<ParameterValueSetter> PluginBaseAE::MakeValueSetter()
{
    return MakeOwningAs<ParameterValueSetter, ParameterValueSetterAE>(RequireParametersManager(), GetSpatialValues());
}

void PluginBaseAE::UpdateParametersUI(PF_ParamDef** params)
{
    if (!GetParametersManager()) {
        return;
    }
    SequenceVersions savedVersions;
    // Migration is needed when the stored UI version differs from the running one. The saved
    // versions read here feed FinishUIMigration.
    const bool migrating = BeginUIMigration(savedVersions);
    ParametersManagerBase& manager = *GetParametersManager();
    const ParameterCurrentValueGetterAE getter(manager, GetSpatialValues(), params);
    ParameterPropertiesAE properties(manager, params, migrating);
    manager.UpdateUI(getter, properties);
    if (migrating) {
        // The new UI version is written only after UpdateUI has run. A throw during the update
        // leaves the record unchanged, so the migration runs again next time.
        FinishUIMigration(savedVersions);
    }
    // A migration forces a rerender even when no property reported a change.
    if (properties.IsChanged() || migrating) {
        OutData()->out_flags |= PF_OutFlag_FORCE_RERENDER;
    }
}

bool PluginBaseAE::BeginUIMigration(SequenceVersions& savedVersions)
{
    PF_InData* inData = InData();
    // There is no migration in Premiere Pro, when the UI version is 0, or when the instance has no
    // sequence data yet.
    if (IsPremierePro() || GetUIVersion() == 0 || !inData->sequence_data) {
        return false;
    }
    if (const PF_Err error = ReadSequenceVersionsAE(inData, savedVersions)) {
        KO_THROW(error, "Failed to call ReadSequenceVersionsAE(InData(), savedVersions)");
    }
    // A placeholder block reads with UI version 0, so it migrates whenever the running UI version
    // is non-zero.
    return savedVersions.mUIVersion != GetUIVersion();
}

void PluginBaseAE::FinishUIMigration(const SequenceVersions& savedVersions)
{
    PF_InData* inData = InData();
    // Keeps the saved plug-in version and stamps only the current UI version. The write fails
    // unless the record is a valid live one.
    if (const PF_Err error = WriteSequenceVersionsAE(inData, {savedVersions.mPluginVersion, GetUIVersion()})) {
        KO_THROW(error, "Failed to call WriteSequenceVersionsAE(InData(), savedVersions)");
    }
    LogInfo(fmt::format("AE UI migration completed: effect={}, UI version {} -> {}", fmt::ptr(inData->effect_ref),
                        savedVersions.mUIVersion, GetUIVersion()));
}

void PluginBaseAE::UserChangedParam(PF_ParamDef** params, PF_UserChangedParamExtra* extra)
{
    if (!GetParametersManager()) {
        return;
    }
    ParametersManagerBase& manager = *GetParametersManager();
    const SpatialValues spatialValues = GetSpatialValues();
    const ParameterCurrentValueGetterAE getter(manager, spatialValues, params);
    const ParameterValueSetterAE setter(manager, spatialValues);
    // The host reports a slot index, which is mapped to the manager's own parameter index before
    // the change handler runs.
    const ParameterDescription& description = manager.GetDescriptionByHostIndex(extra->param_index);
    manager.OnParameterChanged(getter, setter, description.index);
}

OwningPtr<ClipInfoGetter> PluginBaseAE::MakeClipInfoGetter()
{
    // Clip access goes through the checkout cache taken from ThreadContext.
    return MakeOwningAs<ClipInfoGetter, ClipInfoGetterFromClipDataAE>(RequireParametersManager(),
                                                                      ThreadContext::GetClipCheckoutCache());
}

OwningPtr<ClipContentProvider> PluginBaseAE::MakeClipContentProvider()
{
    return MakeOwningAs<ClipContentProvider, ClipContentProviderFromClipDataAE>(RequireParametersManager(),
                                                                                ThreadContext::GetClipCheckoutCache());
}

// ---- Operations that later host work fills in ---------------------------------------------------

void PluginBaseAE::ArbitraryCallback(PF_ArbParamsExtra* extra)
{
    if (!extra) {
        KO_FAIL("ARBITRARY_CALLBACK without its request");
    }
    HandleArbitraryDataCallbackAE(*extra);
}

} // namespace ko
