#pragma once

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>

#include <exception>
#include <string_view>

namespace ko {

// Gives something back to the host from a destructor: an escaping exception is logged with its
// throw-time stack and its text handed to report ("Unexpected exception" when it has none), never
// let out.
template <typename Release, typename Report = void (*)(std::string_view) noexcept>
void ReleaseGuardedAE(Release&& release, Report&& report = &ReportErrorToHost) noexcept
{
    try {
        try {
            release();
        } catch (...) {
            LogCurrentException(true);
            throw;
        }
    } catch (const std::exception& exception) {
        report(exception.what());
    } catch (...) {
        report("Unexpected exception");
    }
}

} // namespace ko
