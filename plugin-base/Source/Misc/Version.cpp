/*
 * Formats the version as v, then major.minor.bug, with beta appended directly, e.g. v1.2.3beta.
 */
#include <PluginBase/Version.h>

#include <fmt/format.h>

namespace ko {

std::string GetVersionString()
{
    return fmt::format("v{}.{}.{}{}", GetMajorVersion(), GetMinorVersion(), GetBugVersion(),
                       IsBetaVersion() ? "beta" : "");
}

} // namespace ko
