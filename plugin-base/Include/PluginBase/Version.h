#pragma once

#include <string>

namespace ko {

// The plug-in's identity, defined by the effect.
int GetMajorVersion();
int GetMinorVersion();
int GetBugVersion();
bool IsBetaVersion();

// "v{major}.{minor}.{bug}" with "beta" appended for beta builds.
std::string GetVersionString();

} // namespace ko

// The product name, the category the host lists it under and the name the host matches it by,
// defined by the effect.
const char* GetPluginName();
const char* GetPluginCategory();
const char* GetPluginMatchName();
