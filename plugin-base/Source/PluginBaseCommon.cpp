/*
 * Shared behaviour of a plug-in class. Init builds the file loaders, settings store, logger,
 * parameters manager and render in that order, and Cleanup releases them, logging each failure
 * instead of stopping. GetRender switches to a lazily made offscreen Vulkan render in the second
 * render mode. MakeState fills a PluginState part by part through WriteStatePart, which asks
 * virtual hooks for camera, lights, transform and draw data; the hooks defined here yield nothing
 * or identity. Capture requests are atomic flags raised by the Capture calls and consumed once by
 * the Take calls, and value resets and loads each run inside one undo group.
 */
#include <PluginBase/PluginBaseCommon.h>

#include "Platform/MessageBox.h"

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Log.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>
#include <PluginBase/Parameters/Custom/InteractsManager.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderFactory.h>
#include <PluginBase/RenderSettings.h>
#include <PluginBase/Version.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>

namespace ko {
namespace {

// The render the plug-in draws with unless a plug-in class asks for another: Vulkan where Direct3D
// 12 does not exist.
#ifdef _WIN32
constexpr int32_t kDefaultRenderType = render::kRenderTypeDirect3D12;
#else
constexpr int32_t kDefaultRenderType = render::kRenderTypeVulkan;
#endif

// Runs one step of clean-up: a failure is logged and the clean-up goes on.
template <typename Release>
void ReleaseLogged(Release release) noexcept
{
    // The function is noexcept, so an exception leaving release would end the program; catching
    // everything here turns it into a log entry and lets the next clean-up step run.
    try {
        release();
    } catch (...) {
        LogCurrentException(true);
    }
}

// Different when any component differs; a NaN differs from everything.
bool Differs(const PluginBaseCommon::Color& a, const PluginBaseCommon::Color& b)
{
    // Comparing through !(==) makes a NaN component count as a change: {NaN, 0, 0, 1} against
    // itself differs, so PickColor would still call its handler.
    for (int i = 0; i < 4; ++i) {
        if (!(a[i] == b[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

// Only the render type gets a platform default here; Init later creates the render with it.
PluginBaseCommon::PluginBaseCommon()
    : mRenderType(kDefaultRenderType)
{
}

PluginBaseCommon::~PluginBaseCommon() = default;

// Order matters here. The binary file loader must exist before the parameters manager's Init
// receives it, and the logger is installed with SetLogger before the first LogInfo. The render is
// created last, from mRenderType and mRenderSettingC. A throw from any step, such as a failed
// transition check, leaves the later members unset.
void PluginBaseCommon::Init()
{
    mTextFiles = MakeOwning<TextFileLoader>();
    mBinFiles = MakeOwning<BinFileLoader>();
    // A damaged section file does not keep the plug-in from loading: the store skips it.
    mSettings = PersistentJsonData::Create();

    mLog = CreateLogger(PersistentJsonData::Directory(), GetHostName(), GetPluginName());
    SetLogger(mLog);
    LogInfo(fmt::format("Initializing plugin, host \"{}\"", GetHostName()));

    // CreateParametersManager may give no manager. In that case the transition check and overlay
    // components are skipped, and later calls that need a manager fail through
    // RequireParametersManager.
    mParametersManager = CreateParametersManager();
    if (mParametersManager) {
        mParametersManager->Init(static_cast<HostApplication>(GetHostApplication()), GetParametersInitFlag(),
                                 *mBinFiles);
        // For a transition, Init fails here unless exactly one active clip parameter and one
        // float-slider completion parameter exist.
        if (IsTransition()) {
            CheckTransitionParameters();
        }
        // The overlay interact factory is added only when the plug-in draws no interacts of its
        // own and asks for overlay components.
        if (!HasOwnInteracts() && UseOverlayComponents()) {
            mParametersManager->AddOverlayInteractFactory(MakeOverlayComponentsFactory(*mParametersManager));
        }
    }

    mRender = CreateRender(mRenderType, mRenderSettingC);
}

// The renders go first, the second before the main one, and the logger goes last so failures of
// the earlier steps can still be logged. SetLogger(nullptr) comes before the reset so no later log
// call reaches a released logger. A second call finds everything empty and does nothing.
void PluginBaseCommon::Cleanup()
{
    ReleaseLogged([this] { mSecondRender.reset(); });
    ReleaseLogged([this] { mRender.reset(); });
    ReleaseLogged([this] { mSettings.reset(); });
    ReleaseLogged([this] { mTextFiles.reset(); });
    ReleaseLogged([this] { mParametersManager.reset(); });
    if (mLog) {
        LogInfo("Plugin cleanup complete");
        ReleaseLogged([this] { mLog->flush(); });
        SetLogger(nullptr);
        mLog.reset();
    }
}

// mRenderSettingB goes in as the render's unsigned setting. The descriptor heap sizes from
// GetRenderSettings are applied before any caller gets the render.
OwningPtr<render::Render> PluginBaseCommon::CreateRender(int32_t type, int32_t presentationMode)
{
    OwningPtr<render::Render> render =
        render::Render::Create(type, static_cast<uint32_t>(mRenderSettingB), presentationMode);
    render->SetDescriptorHeapSizes(GetRenderSettings().mDescriptorHeapSizes);
    return render;
}

// In every mode but the second, the main render is returned without locking, so Init must have
// run. In the second mode, the mutex guards the first call, which creates the offscreen Vulkan
// render; later calls get the same one until Cleanup.
render::Render& PluginBaseCommon::GetRender()
{
    if (mRenderMode != kRenderModeSecond) {
        return *mRender;
    }
    std::lock_guard lock(mSecondRenderMutex);
    if (!mSecondRender) {
        mSecondRender = CreateRender(render::kRenderTypeVulkan, render::kPresentationOffscreen);
    }
    return *mSecondRender;
}

// Throws before Init or after Cleanup, when the loader is not set.
TextFileLoader& PluginBaseCommon::GetTextFileLoader()
{
    if (!mTextFiles) {
        KO_FAIL("The plug-in's text files are not loaded");
    }
    return *mTextFiles;
}

// Throws when Init has not yet made the loader.
BinFileLoader& PluginBaseCommon::GetBinFileLoader()
{
    if (!mBinFiles) {
        KO_FAIL("The plug-in's binary files are not loaded");
    }
    return *mBinFiles;
}

// Scans every description and returns the position of the one with this role, or -1 when none has
// it; a second match throws. Example: with the completion role at position 1 and the target-clip
// role at position 2, a search for TargetClip returns 2. The caller must make sure a parameters
// manager exists.
int32_t PluginBaseCommon::FindTransitionParameter(TransitionRole role) const
{
    int32_t found = -1;
    const auto& descriptions = mParametersManager->GetDescriptions();
    for (std::size_t position = 0; position < descriptions.size(); ++position) {
        if (descriptions[position].transitionRole != role) {
            continue;
        }
        if (found >= 0) {
            KO_FAIL("Duplicate transition parameter role");
        }
        found = static_cast<int32_t>(position);
    }
    return found;
}

// Each parameter must exist, be bound to a host parameter (hostIndex not -1) and have the right
// control: a clip for the target, a float slider for the completion. A -1 from a missing role also
// fails, and the lambda tests it before indexing.
void PluginBaseCommon::CheckTransitionParameters()
{
    const int32_t target = GetTransitionTargetClipIndex();
    const int32_t completion = GetTransitionCompletionIndex();
    const auto& descriptions = mParametersManager->GetDescriptions();
    const auto is = [&descriptions](int32_t position, ParameterControlType type) {
        return position >= 0 && descriptions[static_cast<std::size_t>(position)].hostIndex != -1 &&
               descriptions[static_cast<std::size_t>(position)].controlType == type;
    };
    if (!is(target, ParameterControlType::Clip) || !is(completion, ParameterControlType::FloatSlider)) {
        KO_FAIL("A transition requires one active TransitionTargetClip and TransitionCompletion");
    }
}

// Without a parameters manager, both transition lookups give -1 instead of failing.
int32_t PluginBaseCommon::GetTransitionTargetClipIndex()
{
    return mParametersManager ? FindTransitionParameter(TransitionRole::TargetClip) : -1;
}

int32_t PluginBaseCommon::GetTransitionCompletionIndex()
{
    return mParametersManager ? FindTransitionParameter(TransitionRole::Completion) : -1;
}

// Delegates to GetTransitionCompletionAt with a zero offset, which gives the completion at the
// current time.
float PluginBaseCommon::GetTransitionCompletion(const ParameterCurrentValueGetter& getter,
                                                const ParameterTemporalValueGetter& temporalGetter)
{
    return GetTransitionCompletionAt(getter, temporalGetter, 0.0);
}

// Yields 0 when there is no completion parameter. A zero offset reads the current value; any other
// offset reads the animated value at the current time shifted by that offset.
float PluginBaseCommon::GetTransitionCompletionFromParameter(const ParameterCurrentValueGetter& getter,
                                                             const ParameterTemporalValueGetter& temporalGetter,
                                                             double offset)
{
    const int32_t position = GetTransitionCompletionIndex();
    if (position < 0) {
        return 0.0f;
    }
    if (offset == 0.0) {
        return getter.GetFloat(position);
    }
    return temporalGetter.GetFloat(position, OffsetTime(GetCurrentTime(), offset));
}

// Goes through GetRender, so in the second render mode this call can create the offscreen render.
std::string PluginBaseCommon::GetRenderDescription()
{
    return GetRender().GetDescription();
}

// Default: no camera, so WriteStatePart never asks GetCamera.
bool PluginBaseCommon::NeedCamera(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)
{
    return false;
}

// Default: no lights, so WriteStatePart never asks GetLights.
bool PluginBaseCommon::NeedLights(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)
{
    return false;
}

// Default: no custom content for any request.
OwningPtr<ImageInfo> PluginBaseCommon::MakeCustomInputContent(const nlohmann::json&, const InputClipRequest&, int32_t,
                                                              int32_t)
{
    return nullptr;
}

// Default: the pack script gets no extra setup.
void PluginBaseCommon::SetupPackScript(JSContext&, const ParameterCurrentValueGetter&)
{
}

// Default: identity, the same transform a fresh PluginState holds.
glm::mat4 PluginBaseCommon::GetGlobalTransform(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)
{
    return glm::mat4(1.0f);
}

// Raising an already raised flag changes nothing, so several requests before the next take count
// as one.
void PluginBaseCommon::CaptureGAPICalls()
{
    mCaptureRequest.exchange(1);
}

void PluginBaseCommon::CaptureRenderState()
{
    mRenderStateRequest.exchange(1);
}

// The compare-exchange clears the flag only when it is set, so each raised request is reported
// true to exactly one caller.
bool PluginBaseCommon::TakeCaptureRequest()
{
    uint8_t expected = 1;
    return mCaptureRequest.compare_exchange_strong(expected, 0);
}

// Works like TakeCaptureRequest, for the render-state flag.
bool PluginBaseCommon::TakeRenderStateRequest()
{
    uint8_t expected = 1;
    return mRenderStateRequest.compare_exchange_strong(expected, 0);
}

// The handler runs only when the dialog returns a colour that differs from the one passed in. The
// getter and setter are made for this call and released after the handler returns.
void PluginBaseCommon::PickColor(const Color& colour, const std::string& title, const PickColorHandler& handler)
{
    const Color picked = ColorPickerDialog(colour, title);
    if (!Differs(picked, colour)) {
        return;
    }
    const OwningPtr<ParameterCurrentValueGetter> getter = MakeCurrentValueGetter();
    const OwningPtr<ParameterValueSetter> setter = MakeValueSetter();
    handler(*getter, *setter, picked);
}

// Default writes nothing, so the DrawBinary part ends with size 0.
void PluginBaseCommon::WriteDrawBinaryData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&,
                                           PluginState&)
{
}

// The state is reset first, so nothing from before survives. The part numbers are sorted, so parts
// land in the buffer in type order whatever order the caller gives. A repeated number writes the
// part twice; for a part with a slot, the slot then points at the later copy.
void PluginBaseCommon::MakeState(PluginState& state, const ParameterCurrentValueGetter& getter,
                                 const ParameterTemporalValueGetter& temporalGetter, std::vector<int32_t> parts)
{
    state = PluginState();
    std::sort(parts.begin(), parts.end());
    for (const int32_t part : parts) {
        WriteStatePart(state, getter, temporalGetter, part);
    }
}

// CommonData and Camera only rewrite fixed header fields; the other cases append bytes and record
// them in the part's slot. Transition completion is read only for transitions and is 0 otherwise.
// A number outside the enumeration reaches the throw after the switch.
void PluginBaseCommon::WriteStatePart(PluginState& state, const ParameterCurrentValueGetter& getter,
                                      const ParameterTemporalValueGetter& temporalGetter, int32_t part)
{
    using Part = PluginState::Part;
    switch (static_cast<Part>(part)) {
    case Part::CommonData:
        state.SetCommonData(GetGlobalTransform(getter, temporalGetter), IsMSAA(getter, temporalGetter),
                            IsTransition() ? GetTransitionCompletion(getter, temporalGetter) : 0.0f);
        return;
    case Part::Camera: {
        const bool needCamera = NeedCamera(getter, temporalGetter);
        // The empty CameraInfo passed when no camera is needed is not stored, since SetCamera
        // writes the camera only when asked to.
        state.SetCamera(needCamera, needCamera ? GetCamera(getter, temporalGetter) : CameraInfo{});
        return;
    }
    case Part::Lights: {
        const bool needLights = NeedLights(getter, temporalGetter);
        state.SetLights(needLights, needLights ? GetLights() : std::vector<Light>{});
        return;
    }
    case Part::PackedParameters: {
        // The scope's destructor runs at return and records the part's size as exactly the bytes
        // the packer appended, also when packing throws.
        PluginState::PartScope scope = state.BeginPart(Part::PackedParameters);
        RequireParametersManager().GetPacker().PackFromGetter(state, getter);
        return;
    }
    case Part::PreDraw:
        state.AppendJSONPart(Part::PreDraw, GetPreDrawData(getter, temporalGetter));
        return;
    case Part::Draw:
        state.AppendJSONPart(Part::Draw, GetDrawData(getter, temporalGetter));
        return;
    case Part::DrawBinary: {
        PluginState::PartScope scope = state.BeginPart(Part::DrawBinary);
        WriteDrawBinaryData(getter, temporalGetter, state);
        return;
    }
    }
    KO_FAIL("Unexpected plugin state part type {}", part);
}

// Forwards with the required parameters manager, so it throws when the plug-in has none.
void PluginBaseCommon::GatherInputClips(GatheredClips& clips, ClipContentProvider& provider,
                                        const std::vector<InputClipRequest>& requests, StateDump* dump)
{
    ko::GatherInputClips(clips, provider, RequireParametersManager(), requests, dump);
}

void PluginBaseCommon::MakeInputTextures(std::unordered_map<int32_t, InputClipTexture>& textures,
                                         const nlohmann::json& preDraw, ClipsTextures& clipsTextures,
                                         ClipContentProvider& provider, const std::vector<InputClipRequest>& requests,
                                         StateDump* dump)
{
    // The lambda binds the pre-draw JSON so that MakeCustomInputContent receives it for each
    // request and frame. The reference capture is valid only during this call.
    const CustomInputContentFactory makeCustomContent = [&](const InputClipRequest& request, int32_t requestIndex,
                                                            int32_t frameIndex) {
        return MakeCustomInputContent(preDraw, request, requestIndex, frameIndex);
    };
    ko::MakeInputTextures(textures, clipsTextures, provider, makeCustomContent, RequireParametersManager(),
                          requests, dump);
}

// Throws rather than returning null, for callers that cannot work without parameters.
ParametersManagerBase& PluginBaseCommon::RequireParametersManager() const
{
    if (!mParametersManager) {
        KO_FAIL("The plugin has no parameters manager");
    }
    return *mParametersManager;
}

// A failing change still closes the group. A failure of that EndUndoGroup is only logged, so the
// change's own exception is the one rethrown.
void PluginBaseCommon::InUndoGroup(const std::string& name, const std::function<void()>& change)
{
    StartUndoGroup(name);
    try {
        change();
    } catch (...) {
        // The group is closed on every path, so that a failed change does not swallow later ones.
        ReleaseLogged([this] { EndUndoGroup(); });
        throw;
    }
    EndUndoGroup();
}

void PluginBaseCommon::ResetValues(int32_t start)
{
    // ResetToDefaults runs from the given start inside a single undo group.
    InUndoGroup("Reset Values", [this, start] { ResetToDefaults(start); });
}

void PluginBaseCommon::LoadValues(const nlohmann::json& values)
{
    InUndoGroup("Load Values", [this, &values] { LoadValuesFromJSON(values); });
}

// Returns true when the box is answered with anything but OK.
bool PluginBaseCommon::ShowMessageBox(const std::string& text, const std::string& caption)
{
    return platform::ShowMessageBox(text, caption, platform::kMessageBoxOk) != platform::kMessageBoxAnswerOk;
}

} // namespace ko
