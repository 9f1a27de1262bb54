#pragma once

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>

#include "AE/ReleaseGuardAE.h"

#include <Host/HostTypes.h>

#include <exception>
#include <string_view>
#include <utility>

// Throws a non-zero host result as ko::Exception with that code and the call's text.
#define KO_AEGP_CHECK(call, text)                                                                  \
    do {                                                                                           \
        if (const A_Err koHostResult = (call); koHostResult != 0) {                                \
            KO_THROW(koHostResult, "{}", text);                                                    \
        }                                                                                          \
    } while (false)

namespace ko::AEGP::detail {

// The host's booleans.
inline constexpr A_Boolean kFalse = 0;
inline constexpr A_Boolean kTrue = 1;

// Reports a failed release to the host, unless another exception is on its way out: then the host
// must see that first error, and the release failure is only in the log.
inline void ReportReleaseFailure(std::string_view message) noexcept
{
    if (std::uncaught_exceptions() == 0) {
        ReportErrorToHost(message);
    }
}

// Gives a host object back from a destructor: the host's answer is ignored, and anything thrown on
// the way (a suite the host cannot supply) is logged with its throw-time stack and reported, never
// let out.
template <typename Release>
void ReleaseFromDestructor(Release&& release) noexcept
{
    ReleaseGuardedAE(std::forward<Release>(release), &ReportReleaseFailure);
}

} // namespace ko::AEGP::detail
