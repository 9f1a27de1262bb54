// The identity the framework's tests run as: the hooks a plug-in defines for the framework, with
// values of their own, so that the framework is tested without the effect.
#include "TestIdentity.h"

#include <PluginBase/Render/ShaderRegistration.h>
#include <PluginBase/Version.h>

namespace ko {

int GetMajorVersion()
{
    return test::identity::kMajorVersion;
}

int GetMinorVersion()
{
    return test::identity::kMinorVersion;
}

int GetBugVersion()
{
    return test::identity::kBugVersion;
}

bool IsBetaVersion()
{
    return test::identity::kBetaVersion;
}

} // namespace ko

const char* GetPluginName()
{
    return ko::test::identity::kPluginName;
}

const char* GetPluginCategory()
{
    return ko::test::identity::kPluginCategory;
}

const char* GetPluginMatchName()
{
    return ko::test::identity::kPluginMatchName;
}

void RegisterEffectShaders(ko::render::Render&)
{
}
