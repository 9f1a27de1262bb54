#pragma once

#include <PluginBase/AE/HostSuitesAE.h>
#include <PluginBase/HostCall.h>

#include <Host/EffectRecords.h>

#include <string_view>
#include <utility>

namespace ko {

namespace AEFX {
class WorldSuiteAE;
} // namespace AEFX

class ClipCheckoutCacheAE;

// The per-call context of one EffectMain call: pushes the call's frame on the calling thread's stack
// of frames, which the accessors below read, and holds the call's host suites. Calls that re-enter
// EffectMain on the same thread push their own frame on top and see only it.
class ThreadContext {
public:
    ThreadContext(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, void* extra);
    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    // The current call's clip checkout cache, made empty on first use; its clips are checked in
    // when the call ends. Throws ko::Exception (512) on a thread without a host call.
    static ClipCheckoutCacheAE& GetClipCheckoutCache();

private:
    HostSuites mSuites;
};

// The current call's records; each throws ko::Exception (512) on a thread without a host call and
// when the call did not carry the record.
PF_InData* InData();
PF_OutData* OutData();
PF_SmartRenderExtra* SmartRenderExtra();
HostSuites& AEGPSuites();
// The current call's world suite, acquired on first use and released when the call ends.
AEFX::WorldSuiteAE& WorldSuite();

// The current call's in_data and out_data; null outside host calls, for code that may run outside.
PF_InData* FindInData() noexcept;
PF_OutData* FindOutData() noexcept;

// The current call's parameter array and RENDER output world; null outside host calls.
PF_ParamList GetParamsArray() noexcept;
PF_LayerDef* GetRenderOutput() noexcept;

// Kept in the current frame by the dispatcher for SMART_RENDER and RENDER.
void SetSmartRenderExtra(PF_SmartRenderExtra* extra);
void SetRenderOutput(PF_LayerDef* output);

// in_data's horizontal and vertical downsample factors (num / den); a factor with a zero numerator or
// denominator throws ko::Exception (512) before anything divides by it.
std::pair<double, double> GetDownsampleFactors(const PF_InData& inData);

// The factor that turns the host's point values of this call into full-resolution layer pixels:
// (1, 1) while the user edits (parameter changes, events in the composition or layer window), the
// inverse horizontal downsample otherwise.
std::pair<double, double> AEGetDVecParamInvScale();

// Shows message as the host's information line when the call has no message yet: at most 255 bytes,
// cut on a UTF-8 character boundary, without the error flag. Changes nothing outside host calls.
void ShowMessageToHost(std::string_view message) noexcept;

// current_time / time_scale of the current call; throws ko::Exception (512) for a time scale of 0.
double GetCurrentTimeSeconds();


} // namespace ko
