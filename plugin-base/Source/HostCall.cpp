/*
 * Routes queries about the current host call through the installed host binding. The current time
 * and the plugin base come from the binding and fail when none is installed, while an error report
 * is simply dropped without one. The file also names host error codes for messages and shifts a
 * time by a number of time steps.
 */
#include <PluginBase/HostCall.h>

#include <PluginBase/Exception.h>
#include <PluginBase/HostBinding.h>

#include <Host/EffectRecords.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ko {
namespace {

// Known host error codes with their names; a code not listed here is shown by its number.
constexpr std::array<std::pair<int, std::string_view>, 9> kErrorCodeNames{{
    {PF_Err_NONE, "PF_Err_NONE"},
    {PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY"},
    {PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
    {PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX"},
    {PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
    {PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK"},
    {PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM"},
    {PF_Interrupt_CANCEL, "PF_Interrupt_CANCEL"},
    {PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
}};

// The host binding, which answers for the calls in progress; without one no thread is in a host
// call, and the failure is the one the binding gives outside them.
const HostBinding& RequireHostBinding()
{
    const HostBinding* binding = FindHostBinding();
    if (!binding) {
        KO_FAIL("Accessing 'in data' from non AE thread");
    }
    return *binding;
}

} // namespace

std::string GetErrorCodeName(int code)
{
    const auto* entry = std::find_if(kErrorCodeNames.begin(), kErrorCodeNames.end(),
                                     [code](const auto& pair) { return pair.first == code; });
    // A listed code such as PF_Err_OUT_OF_MEMORY gives its name, and an unlisted code gives its
    // decimal digits.
    return entry != kErrorCodeNames.end() ? std::string(entry->second) : std::to_string(code);
}

void ReportErrorToHost(std::string_view message) noexcept
{
    // Without a binding the message is dropped, so this may be called from error paths without
    // failing itself.
    if (const HostBinding* binding = FindHostBinding()) {
        binding->ReportErrorToHost(message);
    }
}

Time GetCurrentTime()
{
    return RequireHostBinding().GetCurrentTime();
}

Time OffsetTime(const Time& time, double steps)
{
    Time result = time;
    // The step count is scaled by the time step and rounded to the nearest whole tick. With
    // mTimeStep 100, steps -1.5 move mTime by -150, and steps 0.004 move it by 0.
    result.mTime = time.mTime + static_cast<int32_t>(std::lround(time.mTimeStep * steps));
    return result;
}

PluginBase& GetPluginBase()
{
    return RequireHostBinding().GetPluginBase();
}

} // namespace ko
