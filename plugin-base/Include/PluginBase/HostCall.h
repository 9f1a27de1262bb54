#pragma once

#include <cstdint>
#include <span>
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

inline constexpr uint32_t kOutFlagDisplayErrorMessage = 0x100;

// What the framework reads and writes of the host call running on the calling thread. The host
// binding implements it over the host's in_data and out_data records.
class HostCallFrame {
public:
    virtual ~HostCallFrame() = default;
    virtual Time GetCurrentTime() const = 0;
    // The host's return-message buffer, including room for the terminating zero.
    virtual std::span<char> GetReturnMessage() = 0;
    virtual void AddOutFlags(uint32_t flags) = 0;
    // The plug-in object kept in the call's global data; null until the plug-in has set it up.
    virtual PluginBase* GetPluginBase() const { return nullptr; }
};

// Makes frame the calling thread's current host call while alive; scopes nest.
class HostCallScope {
public:
    explicit HostCallScope(HostCallFrame& frame) noexcept;
    ~HostCallScope();
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;

private:
    HostCallFrame* mPrevious;
};

// The calling thread's current host call, or null outside host calls.
HostCallFrame* GetCurrentHostCall() noexcept;

// The current host call for reading in_data; throws ko::Exception (512) outside host calls.
HostCallFrame& GetHostCallInData();

// The current host call for writing out_data; throws ko::Exception (512) outside host calls.
HostCallFrame& GetHostCallOutData();

// The effect SDK's name of a host error code, or its decimal text.
std::string GetErrorCodeName(int code);

// Shows message as the host's error message when the host has none yet: at most 255 characters
// and the display-error flag. Called from handlers that must not throw, so it never throws;
// outside host calls it changes nothing (the failed access logs itself).
void ReportErrorToHost(std::string_view message) noexcept;

// The current host call's time; throws ko::Exception (512) outside host calls.
Time GetCurrentTime();

// The plug-in object of the current host call; throws ko::Exception (512) outside host calls and
// when the call carries no plug-in object.
PluginBase& GetPluginBase();

} // namespace ko
