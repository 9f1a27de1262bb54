#pragma once

#include <filesystem>

namespace ko::platform {

// The current user's folder for per-user application data: the roaming application-data folder on
// Windows, $XDG_CONFIG_HOME (else ~/.config) elsewhere. Looked up anew on every call. Throws
// ko::Exception (512) when the system names none.
std::filesystem::path GetUserDataFolder();

} // namespace ko::platform
