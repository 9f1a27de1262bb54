#include "ThrowTrace.h"

#include <PluginBase/Exception.h>

#include <typeinfo>

namespace ko {
namespace {

thread_local int tRecordingDepth = 0;
thread_local std::optional<boost::stacktrace::stacktrace> tThrowTrace;

} // namespace

ThrowTraceScope::ThrowTraceScope() noexcept
{
    ++tRecordingDepth;
}

ThrowTraceScope::~ThrowTraceScope()
{
    --tRecordingDepth;
}

const std::optional<boost::stacktrace::stacktrace>& GetRecordedThrowTrace() noexcept
{
    return tThrowTrace;
}

} // namespace ko

// Every throw of code linked with -Wl,--wrap=__cxa_throw passes here first.
extern "C" {

[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destructor)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destructor)(void*))
{
    if (ko::tRecordingDepth > 0) {
        try {
            // Skip this function so that the trace starts at the throw site.
            ko::tThrowTrace.emplace(1, static_cast<std::size_t>(-1));
        } catch (...) {
            ko::tThrowTrace.reset();
        }
    }
    __real___cxa_throw(object, type, destructor);
}
}
