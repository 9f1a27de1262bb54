#pragma once

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>

#include <exception>

namespace ko {

// Gives something back to the host from a destructor: an escaping exception is logged with its
// throw-time stack and its text reported to the host ("Unexpected exception" when it has none),
// never let out.
template <typename Release>
void ReleaseGuardedAE(Release&& release) noexcept
{
    try {
        try {
            release();
        } catch (...) {
            LogCurrentException(true);
            throw;
        }
    } catch (const std::exception& exception) {
        ReportErrorToHost(exception.what());
    } catch (...) {
        ReportErrorToHost("Unexpected exception");
    }
}

} // namespace ko
