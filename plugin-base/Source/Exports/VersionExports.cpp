/*
 * Exports the plugin's major, minor and bug version numbers as functions that forward to ko's
 * version getters.
 */
#include <PluginBase/Export.h>
#include <PluginBase/Version.h>

KO_EXPORT int koGetMajorVersion()
{
    return ko::GetMajorVersion();
}

KO_EXPORT int koGetMinorVersion()
{
    return ko::GetMinorVersion();
}

KO_EXPORT int koGetBugVersion()
{
    return ko::GetBugVersion();
}
