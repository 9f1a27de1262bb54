#include <PluginBase/AE/ThreadContextAE.h>

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/HostBinding.h>
#include <PluginBase/Misc/AE/FileDialogAE.h>
#include <PluginBase/Misc/Utf8Prefix.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/AE/ArbHandlerAE.h>

#include "AE/ParamDefAE.h"
#include "Platform/MessageBox.h"

#include <Host/Suites.h>

#include <algorithm>
#include <deque>
#include <optional>

namespace ko {
namespace {

struct Frame {
    PF_InData* mInData = nullptr;
    PF_OutData* mOutData = nullptr;
    PF_ParamList mParams = nullptr;
    PF_SmartRenderExtra* mSmartRenderExtra = nullptr;
    PF_LayerDef* mRenderOutput = nullptr;
    bool mSpatialScale = true;
    HostSuites* mSuites = nullptr;
    OwningPtr<AEFX::WorldSuiteAE> mWorldSuite;
    OwningPtr<ClipCheckoutCacheAE> mClipCheckoutCache;
};

// The calling thread's frames, newest last. A deque keeps every frame in place while nested calls
// push and pop theirs, so pointers into a frame stay valid.
thread_local std::deque<Frame> tFrames;

Frame* TopFrame() noexcept
{
    return tFrames.empty() ? nullptr : &tFrames.back();
}

template <typename Field>
Field& RequireField(Field Frame::*field, const char* failure)
{
    Frame* frame = TopFrame();
    if (!frame || !(frame->*field)) {
        KO_FAIL("{}", failure);
    }
    return frame->*field;
}

// The frame's object in slot, made on first use; throws failure on a thread without a host call.
template <typename Object>
Object& RequireLazy(OwningPtr<Object> Frame::*slot, const char* failure)
{
    Frame* frame = TopFrame();
    if (!frame) {
        KO_FAIL("{}", failure);
    }
    if (!(frame->*slot)) {
        frame->*slot = MakeOwning<Object>();
    }
    return *(frame->*slot);
}

// Point values are in the preview's pixels except while the user edits in the composition or
// layer window, where they are in the layer's own.
bool UsesSpatialScale(PF_Cmd cmd, void* extra)
{
    if (cmd == PF_Cmd_USER_CHANGED_PARAM) {
        return false;
    }
    if (cmd == PF_Cmd_EVENT && extra) {
        const PF_ContextH context = static_cast<PF_EventExtra*>(extra)->contextH;
        if (context && *context) {
            const A_long window = (*context)->w_type;
            return window != PF_Window_COMP && window != PF_Window_LAYER;
        }
    }
    return true;
}

} // namespace

ThreadContext::ThreadContext(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, void* extra)
    : mSuites(inData ? inData->pica_basicP : nullptr)
{
    Frame& frame = tFrames.emplace_back();
    frame.mInData = inData;
    frame.mOutData = outData;
    frame.mParams = params;
    frame.mSpatialScale = UsesSpatialScale(cmd, extra);
    frame.mSuites = &mSuites;
    if (outData) {
        outData->return_msg[0] = '\0';
    }
}

ThreadContext::~ThreadContext()
{
    // Clips go back while the frame still answers for the call; the suites they need go after.
    Frame& frame = tFrames.back();
    OwningPtr<ClipCheckoutCacheAE> cache = std::move(frame.mClipCheckoutCache);
    cache.reset();
    frame.mWorldSuite.reset();
    tFrames.pop_back();
}

ClipCheckoutCacheAE& ThreadContext::GetClipCheckoutCache()
{
    return RequireLazy(&Frame::mClipCheckoutCache, "Accessing clip checkout cache from non AE thread");
}

PF_InData* InData()
{
    return RequireField(&Frame::mInData, "Accessing 'in data' from non AE thread");
}

PF_OutData* OutData()
{
    return RequireField(&Frame::mOutData, "Accessing 'out data' from non AE thread");
}

PF_SmartRenderExtra* SmartRenderExtra()
{
    return RequireField(&Frame::mSmartRenderExtra, "Accessing 'smart render extra' from non AE thread");
}

HostSuites& AEGPSuites()
{
    return *RequireField(&Frame::mSuites, "Accessing AEGP suites from non AE thread");
}

AEFX::WorldSuiteAE& WorldSuite()
{
    return RequireLazy(&Frame::mWorldSuite, "Accessing World suite from non AE thread");
}

PF_InData* FindInData() noexcept
{
    const Frame* frame = TopFrame();
    return frame ? frame->mInData : nullptr;
}

PF_OutData* FindOutData() noexcept
{
    const Frame* frame = TopFrame();
    return frame ? frame->mOutData : nullptr;
}

PF_ParamList GetParamsArray() noexcept
{
    const Frame* frame = TopFrame();
    return frame ? frame->mParams : nullptr;
}

PF_LayerDef* GetRenderOutput() noexcept
{
    const Frame* frame = TopFrame();
    return frame ? frame->mRenderOutput : nullptr;
}

void SetSmartRenderExtra(PF_SmartRenderExtra* extra)
{
    tFrames.back().mSmartRenderExtra = extra;
}

void SetRenderOutput(PF_LayerDef* output)
{
    tFrames.back().mRenderOutput = output;
}

std::pair<double, double> GetDownsampleFactors(const PF_InData& inData)
{
    const PF_RationalScale& x = inData.downsample_x;
    const PF_RationalScale& y = inData.downsample_y;
    if (x.num == 0 || x.den == 0 || y.num == 0 || y.den == 0) {
        KO_FAIL("Invalid downsample factors {}/{} and {}/{}", x.num, x.den, y.num, y.den);
    }
    return {static_cast<double>(x.num) / x.den, static_cast<double>(y.num) / y.den};
}

std::pair<double, double> AEGetDVecParamInvScale()
{
    const Frame* frame = TopFrame();
    if (!frame) {
        KO_FAIL("Accessing 'AEGetDVecParamScale' from non AE thread");
    }
    if (!frame->mSpatialScale) {
        return {1.0, 1.0};
    }
    const double scale = 1.0 / GetDownsampleFactors(*InData()).first;
    return {scale, scale};
}

double GetCurrentTimeSeconds()
{
    const PF_InData* inData = InData();
    if (inData->time_scale == 0) {
        KO_THROW(kErrInternalStructDamaged, "The host gave the time {} with a time scale of 0.", inData->current_time);
    }
    return static_cast<double>(inData->current_time) / static_cast<double>(inData->time_scale);
}

namespace {

// Puts message into the current call's empty return message; answers the call's out_data when it
// did, else null.
PF_OutData* SetReturnMessage(std::string_view message) noexcept
{
    try {
        PF_OutData* outData = OutData();
        if (outData->return_msg[0] != '\0') {
            return nullptr;
        }
        const std::size_t length = Utf8Prefix(message, host::kMaxReturnMessage).size();
        std::copy_n(message.data(), length, outData->return_msg);
        outData->return_msg[length] = '\0';
        return outData;
    } catch (...) {
        // Outside a host call the failed access has logged itself; nothing else can be done here.
        return nullptr;
    }
}

} // namespace

void ShowMessageToHost(std::string_view message) noexcept
{
    SetReturnMessage(message);
}

namespace {

// The core's way to the host: the thread's current call, the custom values' handlers, the file
// dialog and the platform suite's message boxes.
class HostBindingAE final : public HostBinding {
public:
    Time GetCurrentTime() const override
    {
        const PF_InData* inData = InData();
        return {inData->current_time, inData->time_step, inData->time_scale};
    }

    PluginBase& GetPluginBase() const override
    {
        const PF_Handle globalData = InData()->global_data;
        const auto* record = globalData ? static_cast<const PluginGlobalData*>(*globalData) : nullptr;
        if (!record || !record->mObject) {
            KO_FAIL("The current host call carries no plug-in object");
        }
        return *record->mObject;
    }

    void ReportErrorToHost(std::string_view message) const noexcept override
    {
        if (PF_OutData* outData = SetReturnMessage(message)) {
            outData->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        }
    }

    void SetCustomValueHandler(ParameterCustomSettings& settings) const override { SetArbHandler(settings); }

    void OpenFileDialog(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                        const FileDialogCallback& callback) const override
    {
        OpenFileDialogAE(caption, filters, callback);
    }

    std::optional<int32_t> AskMessageBox(const std::string& text, const std::string& caption,
                                         uint32_t buttons) const noexcept override
    {
        const PF_InData* inData = FindInData();
        const SPBasicSuite* basic = inData ? inData->pica_basicP : nullptr;
        const void* table = nullptr;
        if (!basic ||
            basic->AcquireSuite(host::kKOPlatformSuite1.mName, host::kKOPlatformSuite1.mVersion, &table) != 0 ||
            !table) {
            return std::nullopt;
        }
        A_long answer = platform::kMessageBoxAnswerOk;
        const A_Err result =
            static_cast<const KO_PlatformSuite*>(table)->MessageBox(text.c_str(), caption.c_str(), buttons, &answer);
        basic->ReleaseSuite(host::kKOPlatformSuite1.mName, host::kKOPlatformSuite1.mVersion);
        if (result != 0) {
            return std::nullopt;
        }
        return answer;
    }
};

const HostBindingAE kHostBinding;

// Linked in with every host call, so the core finds the host wherever a host can call.
[[maybe_unused]] const bool kHostBindingInstalled = (SetHostBinding(&kHostBinding), true);

} // namespace

} // namespace ko
