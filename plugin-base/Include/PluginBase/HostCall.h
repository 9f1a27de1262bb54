#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ko {

class PluginBase;

// Host time of one frame.
struct Time {
    int32_t mTime = 0;
    int32_t mTimeStep = 0;
    uint32_t mTimeScale = 1; // units per second
};

// What host-independent code reads and writes of the host call running on the calling thread.
// The host binding answers them (HostBinding.h), through its per-call thread context
// (PluginBase/AE/ThreadContextAE.h); without a host binding no thread is in a host call.

// The effect SDK's name of a host error code, or its decimal text.
std::string GetErrorCodeName(int code);

// Shows message as the host's error message when the host has none yet: at most 255 bytes, cut on
// a UTF-8 character boundary, and the display-error flag. Called from handlers that must not throw,
// so it never throws; outside host calls it changes nothing (the failed access logs itself).
void ReportErrorToHost(std::string_view message) noexcept;

// The current host call's time; throws ko::Exception (512) outside host calls.
Time GetCurrentTime();

// time moved by steps time steps, rounded half away from zero.
Time OffsetTime(const Time& time, double steps);

// The plug-in object of the current host call; throws ko::Exception (512) outside host calls and
// when the call carries no plug-in object.
PluginBase& GetPluginBase();

} // namespace ko
