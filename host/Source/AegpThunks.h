#pragma once

#include <GlimmerholdHost/AegpHost.h>

#include <mutex>
#include <string>

namespace host {

// The AEGP suites' C functions reach the active AegpHost through here.
struct AegpThunks {
    using Record = AegpHost::Record;

    static AegpHost& Host() { return AegpHost::Active(); }
    static Project& GetProject() { return Host().mProject; }
    // Counts one call of "<suite>.<function>" and answers the failure injected for it, or 0.
    static A_Err Fault(const std::string& function) { return Host().Fault(function); }
    static Record& Make(const std::string& kind, bool mustReturn = true) { return Host().Make(kind, mustReturn); }
    static Record* Find(const void* handle, const std::string& kind, const char* operation)
    {
        return Host().Find(handle, kind, operation);
    }
    static bool Release(const void* handle, const std::string& kind, const char* operation, const std::string& call)
    {
        return Host().Release(handle, kind, operation, call);
    }
    static AEGP_MemHandle NewUtf16Memory(const std::u16string& text) { return Host().NewUtf16Memory(text); }
    // The first live record of kind that matches, or null.
    static Record* FindLive(const std::string& kind, const std::function<bool(const Record&)>& match = {})
    {
        return Host().FindLive(kind, match);
    }
    static void Problem(std::string text) { Host().Problem(std::move(text)); }
    static AegpHost& Books() { return Host(); }
    static std::unique_lock<std::recursive_mutex> HoldState() { return Host().mHost.HoldState(); }
};

// A suite function that runs with the host's state held, as every function of the AEGP suites
// does: render threads call them at once.
template <auto Function>
struct Guarded;

template <typename Result, typename... Args, Result (*Function)(Args...)>
struct Guarded<Function> {
    static Result Call(Args... args)
    {
        const auto hold = AegpThunks::HoldState();
        return Function(args...);
    }
};

template <auto Function>
inline constexpr auto kGuarded = &Guarded<Function>::Call;

// Registration of each group of suites with the effect host.
void AddProjectSuites(EffectHost& host);
void AddStreamSuites(EffectHost& host);
void AddPathSuites(EffectHost& host);

// "<value>/<scale>" in seconds.
double Seconds(const A_Time& time);

} // namespace host
