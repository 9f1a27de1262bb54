#include "UserFolder.h"

#include <PluginBase/Exception.h>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#else
#include <cstdlib>
#endif

namespace ko::platform {

#ifdef _WIN32

std::filesystem::path GetUserDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        KO_FAIL("Failed to get CSIDL_APPDATA directory.");
    }
    return std::filesystem::path(folder);
}

#else

namespace {

// Relative values are invalid for these variables and are ignored, as the XDG base-directory rules say.
const char* GetAbsolutePathVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

} // namespace

std::filesystem::path GetUserDataFolder()
{
    if (const char* config = GetAbsolutePathVariable("XDG_CONFIG_HOME")) {
        return config;
    }
    if (const char* home = GetAbsolutePathVariable("HOME")) {
        return std::filesystem::path(home) / ".config";
    }
    // Short enough for the host's message of 255 characters to hold it with the place of the throw.
    KO_FAIL("Failed to get the user configuration directory: set XDG_CONFIG_HOME or HOME to an absolute path");
}

#endif

} // namespace ko::platform
