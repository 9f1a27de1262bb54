#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ko::platform {

// The current user's folder for per-user application data: the roaming application-data folder on
// Windows, $XDG_CONFIG_HOME (else ~/.config) elsewhere. Looked up anew on every call. Throws
// ko::Exception (512) when the system names none.
std::filesystem::path GetUserDataFolder();

// How the user puts the folder elsewhere, as words for messages; empty where the system fixes it.
std::string_view UserDataFolderChoice();

// The error for a failure in the per-user folder: failure, then how to choose another folder, the
// system's reason and the folder, short enough for the host's message of 255 characters to hold a
// folder of a usual length ("cannot create the per-user folder (set XDG_CONFIG_HOME to the absolute
// path of another folder): Not a directory [/home/user/.config/...]").
std::filesystem::filesystem_error UserDataFolderError(std::string_view failure, const std::filesystem::path& folder,
                                                      std::error_code reason);

} // namespace ko::platform
