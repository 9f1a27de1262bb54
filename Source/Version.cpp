#include <PluginBase/Version.h>

namespace ko {

int GetMajorVersion()
{
    return 1;
}

int GetMinorVersion()
{
    return 0;
}

int GetBugVersion()
{
    return 0;
}

bool IsBetaVersion()
{
    return false;
}

} // namespace ko

const char* GetPluginName()
{
    return "Glimmerhold";
}
