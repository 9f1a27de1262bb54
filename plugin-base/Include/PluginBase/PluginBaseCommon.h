#pragma once

#include <PluginBase/InputClips.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterTypes.h>
#include <PluginBase/Render/RenderTypes.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace spdlog {
class logger;
}

namespace ko {

namespace render {
class CommandList;
class Device;
class Render;
class Texture;
} // namespace render

class BinFileLoader;
class ClipContentProvider;
class ClipInfoGetter;
class JSContext;
class ParameterCurrentValueGetter;
class ParameterTemporalValueGetter;
class ParameterValueSetter;
class ParametersManagerBase;
class PersistentJsonData;
class PluginState;
class StateDump;
class TextFileLoader;
enum class ChannelFormat : std::int32_t;
enum class PixelChannels : std::int32_t;
struct CameraInfo;
struct DrawInfo;
struct ImageInfo;
struct InputClipRequest;
struct Light;
struct OutputExtent;
struct RenderSettings;

// The host-independent root of the plug-in object: the services every host binding shares (render,
// parameters manager, embedded files, settings, log) and the operations that host-independent code
// calls on the plug-in. The host binding derives from it and answers the host-specific operations.
class PluginBaseCommon {
public:
    using Color = glm::vec4; // red, green, blue, alpha
    using PickColorHandler = std::function<void(const ParameterCurrentValueGetter& getter,
                                                const ParameterValueSetter& setter, const Color& picked)>;

    PluginBaseCommon();
    virtual ~PluginBaseCommon();
    PluginBaseCommon(const PluginBaseCommon&) = delete;
    PluginBaseCommon& operator=(const PluginBaseCommon&) = delete;

    // ---- Answered by the host binding ----------------------------------------------------------
    // PluginBaseAE or this class answers these; an effect overrides one only to change what the
    // framework does. Each comment's first line says when the host's commands reach the slot.

    // GLOBAL_SETUP, once, right after the object is made.
    // Makes the owned services; whatever was made before a failure stays owned and is released with
    // the object (or by Cleanup). An effect that overrides it sets its render settings first.
    virtual void Init();
    // GLOBAL_SETDOWN, before the object is destroyed.
    // Releases the owned services but the binary-file registry; never throws.
    virtual void Cleanup();
    // GLOBAL_SETUP, from Init.
    virtual int32_t GetHostApplication() = 0;
    // GLOBAL_SETUP, from Init, to name the log.
    virtual std::string GetHostName() = 0;
    // GLOBAL_SETUP, from Init, handed to the parameters manager.
    virtual bool GetParametersInitFlag() { return false; }
    // PARAMS_SETUP and every update of the parameters' UI.
    virtual bool IsHostTransition() = 0;
    // GLOBAL_SETUP and PARAMS_SETUP, for a transition.
    virtual int32_t GetTransitionTargetClipIndex();
    // GLOBAL_SETUP and PARAMS_SETUP, for a transition, and whenever the completion is read.
    virtual int32_t GetTransitionCompletionIndex();
    // SMART_RENDER and RENDER, for a transition, while the render's state is built.
    virtual float GetTransitionCompletion(const ParameterCurrentValueGetter& getter,
                                          const ParameterTemporalValueGetter& temporalGetter);
    // From GetTransitionCompletion; an effect may ask it for other times.
    virtual float GetTransitionCompletionAt(const ParameterCurrentValueGetter& getter,
                                            const ParameterTemporalValueGetter& temporalGetter, double offset) = 0;
    // Not called by the host binding; for the effect, inside any command.
    virtual std::string GetRenderDescription();
    // SMART_RENDER and RENDER, for each frame of an input request of the plug-in's own content.
    virtual OwningPtr<ImageInfo> MakeCustomInputContent(const nlohmann::json& preDraw,
                                                        const InputClipRequest& request, int32_t requestPosition,
                                                        int32_t framePosition);
    // SMART_RENDER and RENDER, before the parameters are packed.
    // Lets a plug-in add globals or native functions to the thread's script context before the
    // parameters are packed with getter.
    virtual void SetupPackScript(JSContext& script, const ParameterCurrentValueGetter& getter);
    // USER_CHANGED_PARAM, when the effect saves the parameter values.
    virtual void SaveValuesToJSON(nlohmann::json& values, int32_t start) = 0;
    // Every command that reads parameter values: the renders, UI updates, events.
    virtual OwningPtr<ParameterTemporalValueGetter> MakeTemporalValueGetter() = 0;
    // Every command that reads parameter values: the renders, UI updates, events.
    virtual OwningPtr<ParameterCurrentValueGetter> MakeCurrentValueGetter() = 0;
    // Every command that changes parameter values: USER_CHANGED_PARAM, UPDATE_PARAMS_UI, EVENT.
    // A setter that writes the parameters of the current host call.
    virtual OwningPtr<ParameterValueSetter> MakeValueSetter() = 0;
    // Not called by the host binding; for the effect, inside a render.
    virtual OwningPtr<ClipInfoGetter> MakeClipInfoGetter() = 0;
    // Not called by the host binding; for the effect, inside a render.
    virtual OwningPtr<ClipContentProvider> MakeClipContentProvider() = 0;
    // SMART_RENDER and RENDER, while the state is built, when NeedCamera answered true.
    virtual CameraInfo GetCamera(const ParameterCurrentValueGetter& getter,
                                 const ParameterTemporalValueGetter& temporalGetter) = 0;
    // SMART_RENDER and RENDER, while the state is built, when NeedLights answered true.
    virtual std::vector<Light> GetLights() = 0;
    // Every command that reads or writes points, which are relative to the composition.
    virtual std::pair<int32_t, int32_t> GetCompositionSize() = 0;
    // Not called by the host binding; for the effect, inside a render.
    virtual std::pair<float, float> GetDownsample() = 0;
    // Any command with something to tell the user, a failed footage import for one.
    virtual void ShowMessage(const std::string& text, int32_t kind) = 0;
    // USER_CHANGED_PARAM, when the effect shows a text.
    // True when the window was not confirmed.
    virtual bool ShowTextDialog(const std::string& text, const std::string& title) = 0;
    // USER_CHANGED_PARAM, before the parameters are reset or loaded.
    virtual void StartUndoGroup(const std::string& name) = 0;
    // USER_CHANGED_PARAM, after the parameters were reset or loaded.
    virtual void EndUndoGroup() = 0;
    // Not called by the host binding; for the effect, during a long render.
    virtual int32_t ReportProgress(uint32_t done, uint32_t total) = 0;
    // EVENT, from PickColor.
    // The colour the user picked, or colour itself when the dialog was cancelled.
    virtual Color ColorPickerDialog(const Color& colour, const std::string& title) = 0;
    // EVENT, when an on-screen control asks the user for a colour.
    virtual void PickColor(const Color& colour, const std::string& title, const PickColorHandler& handler);
    // SMART_RENDER and RENDER, while the state is built.
    virtual void WriteDrawBinaryData(const ParameterCurrentValueGetter& getter,
                                     const ParameterTemporalValueGetter& temporalGetter, PluginState& state);
    // USER_CHANGED_PARAM, from ResetValues, when the effect resets its parameters.
    virtual void ResetToDefaults(int32_t start) = 0;
    // USER_CHANGED_PARAM, from LoadValues, when the effect loads parameter values.
    virtual void LoadValuesFromJSON(const nlohmann::json& values) = 0;
    // GLOBAL_SETUP, from Init.
    virtual bool HasOwnInteracts() { return true; }
    // GLOBAL_SETUP, from Init.
    virtual bool UseOverlayComponents() { return true; }

    // ---- Answered by the effect ----------------------------------------------------------------
    // The effect overrides every pure one; the others have the answer an effect most often gives.

    // GLOBAL_SETUP, PARAMS_SETUP, and while a render's state is built.
    virtual bool IsTransition() { return false; }
    // SMART_RENDER and RENDER, while the state is built.
    virtual bool NeedCamera(const ParameterCurrentValueGetter& getter,
                            const ParameterTemporalValueGetter& temporalGetter);
    // SMART_RENDER and RENDER, while the state is built.
    virtual bool NeedLights(const ParameterCurrentValueGetter& getter,
                            const ParameterTemporalValueGetter& temporalGetter);
    // SMART_RENDER and RENDER, once per output, before its tiles are drawn.
    virtual render::Format GetPluginRenderTargetFormat(PixelChannels channels, ChannelFormat format,
                                                       int32_t tileEdge) = 0;
    // SMART_RENDER and RENDER, once per output tile.
    virtual void Draw(OwningPtr<render::CommandList>& listOut, render::Device& device, const DrawInfo& drawInfo,
                      render::Texture& destination) = 0;
    // SMART_PRE_RENDER.
    virtual OutputExtent GetOutputExtent(const nlohmann::json& preDraw, const ClipInfoGetter& clipInfo,
                                         glm::vec2 downsample) = 0;
    // SMART_PRE_RENDER, and RENDER, which has no pre-render.
    virtual std::vector<InputClipRequest> GetInputClipRequests(const nlohmann::json& preDraw,
                                                               const ClipInfoGetter& clipInfo,
                                                               glm::vec2 downsample) = 0;
    // SMART_RENDER and RENDER, while the state is built.
    virtual glm::mat4 GetGlobalTransform(const ParameterCurrentValueGetter& getter,
                                         const ParameterTemporalValueGetter& temporalGetter);
    // SMART_RENDER and RENDER, from GetCamera.
    virtual std::pair<float, float> GetClipPlanes() = 0;
    // SMART_RENDER and RENDER, while the state is built and from GetCamera.
    virtual bool IsMSAA(const ParameterCurrentValueGetter& getter,
                        const ParameterTemporalValueGetter& temporalGetter) = 0;
    // Not called by the host binding: the effect's button (USER_CHANGED_PARAM) asks the next
    // render for a GPU capture.
    virtual void CaptureGAPICalls();
    // Not called by the host binding: the effect's button (USER_CHANGED_PARAM) asks the next
    // render for a dump of its state.
    virtual void CaptureRenderState();
    // GLOBAL_SETUP, from Init.
    virtual OwningPtr<ParametersManagerBase> CreateParametersManager() = 0;
    // SMART_PRE_RENDER, SMART_RENDER and RENDER, while the state is built.
    virtual nlohmann::json GetPreDrawData(const ParameterCurrentValueGetter& getter,
                                          const ParameterTemporalValueGetter& temporalGetter) = 0;
    // SMART_RENDER and RENDER, while the state is built.
    virtual nlohmann::json GetDrawData(const ParameterCurrentValueGetter& getter,
                                       const ParameterTemporalValueGetter& temporalGetter) = 0;
    // GLOBAL_SETUP, when Init makes the render, and the first render in render mode 2.
    virtual RenderSettings GetRenderSettings() = 0;

    // Builds the state of one render request in state, filling the part types listed (numbers of
    // PluginState::Part, in any order; a type listed twice is written twice). Throws ko::Exception
    // (512) for a type outside 0 to 6; failures of the plug-in's operations and the packer pass.
    void MakeState(PluginState& state, const ParameterCurrentValueGetter& getter,
                   const ParameterTemporalValueGetter& temporalGetter, std::vector<int32_t> parts);
    // The CPU images of the requests that want them (InputClips.h), through provider.
    void GatherInputClips(GatheredClips& clips, ClipContentProvider& provider,
                          const std::vector<InputClipRequest>& requests, StateDump* dump = nullptr);
    // The clip textures of the requests that want them (InputClips.h); content of the plug-in's own
    // comes from MakeCustomInputContent with preDraw.
    void MakeInputTextures(std::unordered_map<int32_t, InputClipTexture>& textures, const nlohmann::json& preDraw,
                           ClipsTextures& clipsTextures, ClipContentProvider& provider,
                           const std::vector<InputClipRequest>& requests, StateDump* dump = nullptr);
    // Fills the output image with the plug-in's picture of drawInfo, drawn tile by tile on device
    // (whose thread context the calling thread holds), converted to the output's format and alpha,
    // and read back. An output without pixels to draw succeeds at once. Throws ko::Exception (512)
    // for an output the drawing cannot fill and for a device limit below one pixel; failures of the
    // plug-in's Draw and of the back end pass, leaving the tiles read back before them in place.
    void DrawTiledToOutput(render::Device& device, const DrawInfo& drawInfo, const ImageInfo& output);

    // The render to draw with: the first one, or the second (made on first use) in render mode 2.
    render::Render& GetRender();
    // Empty before Init.
    ParametersManagerBase* GetParametersManager() const { return mParametersManager.get(); }
    // The registry of the text files compiled into the plug-in; made by Init.
    virtual TextFileLoader& GetTextFileLoader();
    BinFileLoader& GetBinFileLoader();
    // Empty before Init.
    PersistentJsonData* GetSettings() const { return mSettings.get(); }
    const std::shared_ptr<spdlog::logger>& GetLog() const { return mLog; }

    float GetTransitionCompletionFromParameter(const ParameterCurrentValueGetter& getter,
                                               const ParameterTemporalValueGetter& temporalGetter, double offset);
    // Reset and load of parameter values as one undoable step each.
    void ResetValues(int32_t start);
    void LoadValues(const nlohmann::json& values);
    // Shows a message box with a single OK button; true when it did not end with OK.
    bool ShowMessageBox(const std::string& text, const std::string& caption);

    // Takes a request set by CaptureGAPICalls or CaptureRenderState, once.
    bool TakeCaptureRequest();
    bool TakeRenderStateRequest();

protected:
    // The parameters manager; throws ko::Exception (512) before Init made it.
    ParametersManagerBase& RequireParametersManager() const;

    // The render type Init makes and the two values handed on to its back end, set before Init.
    int32_t mRenderType;
    int32_t mRenderSettingC = 0;
    int32_t mRenderSettingB = 0;
    // kRenderModeSecond draws with a second render, of type 2, made on first use.
    static constexpr int32_t kRenderModeSecond = 2;
    int32_t mRenderMode = 0;

private:
    int32_t FindTransitionParameter(TransitionRole role) const;
    void WriteStatePart(PluginState& state, const ParameterCurrentValueGetter& getter,
                        const ParameterTemporalValueGetter& temporalGetter, int32_t part);
    void CheckTransitionParameters();
    OwningPtr<render::Render> CreateRender(int32_t type, int32_t presentationMode);
    void InUndoGroup(const std::string& name, const std::function<void()>& change);

    std::shared_ptr<spdlog::logger> mLog;
    OwningPtr<render::Render> mRender;
    std::mutex mSecondRenderMutex;
    OwningPtr<render::Render> mSecondRender;
    OwningPtr<ParametersManagerBase> mParametersManager;
    std::atomic<uint8_t> mCaptureRequest{0};
    std::atomic<uint8_t> mRenderStateRequest{0};
    OwningPtr<TextFileLoader> mTextFiles;
    OwningPtr<BinFileLoader> mBinFiles;
    OwningPtr<PersistentJsonData> mSettings;
};

} // namespace ko
