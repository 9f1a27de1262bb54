// The identity the framework's tests run as: the hooks a plug-in defines for the framework, with
// values of their own, so that the framework is tested without the effect.
#include <PluginBase/Render/ShaderRegistration.h>
#include <PluginBase/Version.h>

namespace ko {

int GetMajorVersion()
{
    return 2;
}

int GetMinorVersion()
{
    return 3;
}

int GetBugVersion()
{
    return 4;
}

bool IsBetaVersion()
{
    return true;
}

} // namespace ko

const char* GetPluginName()
{
    return "KoTestPlugin";
}

void RegisterEffectShaders(ko::render::Render&)
{
}
