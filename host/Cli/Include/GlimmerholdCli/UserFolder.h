#pragma once

#include <optional>
#include <string>

namespace host::cli {

// Why the effect cannot keep its log and settings in its per-user folder
// ($XDG_CONFIG_HOME/Veltrano/Plugins/GlimmerholdAE, else under ~/.config), in words for people: what
// fails, how to choose another folder, the system's reason and the folder ("cannot create the
// per-user folder (set XDG_CONFIG_HOME to the absolute path of another folder): Not a directory
// [/home/user/.config/...]"). Nothing when the folder can be made and takes a file, or when neither
// variable names an absolute folder, which the effect's own message says. The effect's message names
// the call that failed; this names what the user can change.
std::optional<std::string> PerUserFolderProblem();

} // namespace host::cli
