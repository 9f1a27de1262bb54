#pragma once

#include <filesystem>
#include <string_view>

namespace ko::platform {

// The current user's folder for per-user application data: the roaming application-data folder on
// Windows, $XDG_CONFIG_HOME (else ~/.config) elsewhere. Looked up anew on every call. Throws
// ko::Exception (512) when the system names none.
std::filesystem::path GetUserDataFolder();

// How the user puts the folder elsewhere, as words for messages; empty where the system fixes it.
std::string_view UserDataFolderChoice();

} // namespace ko::platform
