// The effect's plug-in property list, from the same constants the plug-in sends at GLOBAL_SETUP.
// The Windows module carries it as a resource instead.
#include "EffectIdentity.h"

#include <PluginBase/AE/PiPLAE.h>

#ifndef _WIN32
namespace {

constexpr ko::PiPLDescription kDescription{
    glimmerhold::kPluginName,
    glimmerhold::kPluginCategory,
    glimmerhold::kPluginMatchName,
    ko::MakeVersionWord(glimmerhold::kMajorVersion, glimmerhold::kMinorVersion, glimmerhold::kBugVersion,
                        glimmerhold::kBetaVersion),
    ko::ComposeOutFlags(glimmerhold::kOutFlags, glimmerhold::kIsTransition),
    ko::ComposeOutFlags2(glimmerhold::kOutFlags2),
};

KO_DEFINE_PIPL(kDescription);

} // namespace
#endif
