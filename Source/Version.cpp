/*
 * Answers the framework's version and identity queries from the glimmerhold constants. The version
 * functions sit in namespace ko; the name, category and match-name functions are at global scope.
 */
#include "EffectIdentity.h"

#include <PluginBase/Version.h>

namespace ko {

int GetMajorVersion()
{
    return glimmerhold::kMajorVersion;
}

int GetMinorVersion()
{
    return glimmerhold::kMinorVersion;
}

int GetBugVersion()
{
    return glimmerhold::kBugVersion;
}

bool IsBetaVersion()
{
    return glimmerhold::kBetaVersion;
}

} // namespace ko

const char* GetPluginName()
{
    return glimmerhold::kPluginName;
}

const char* GetPluginCategory()
{
    return glimmerhold::kPluginCategory;
}

const char* GetPluginMatchName()
{
    return glimmerhold::kPluginMatchName;
}
