#include "UserFolder.h"

#include <PluginBase/Exception.h>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#else
#include <PluginBase/Misc/UserConfigFolder.h>

#include <optional>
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

std::filesystem::path GetUserDataFolder()
{
    if (const std::optional<std::filesystem::path> folder = FindUserConfigFolder()) {
        return *folder;
    }
    // Short enough for the host's message of 255 characters to hold it with the place of the throw.
    KO_FAIL("Failed to get the user configuration directory: set XDG_CONFIG_HOME or HOME to an absolute path");
}

#endif

} // namespace ko::platform
