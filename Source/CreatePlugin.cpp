#include <PluginBase/Exception.h>
#include <PluginBase/PluginBase.h>

// Glimmerhold's plug-in class is not written yet; until it is, the module declines GLOBAL_SETUP.
ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    KO_FAIL("Glimmerhold has no plug-in class yet");
}
