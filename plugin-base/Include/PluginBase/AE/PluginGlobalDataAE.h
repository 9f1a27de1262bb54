#pragma once

#include <functional>

namespace ko {

class PluginBase;

// The plug-in object of the process, kept in the host's global-data handle from GLOBAL_SETUP to
// GLOBAL_SETDOWN. Built in place in the handle's block and destroyed in place.
struct PluginGlobalData {
    std::function<void(void*)> mDeleter; // came with the object from CreatePlugin
    PluginBase* mObject = nullptr;
};

} // namespace ko
