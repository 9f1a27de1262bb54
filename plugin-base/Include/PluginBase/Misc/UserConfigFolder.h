#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace ko {

// Where a user's configuration lives on systems that follow the XDG base-directory rules:
// $XDG_CONFIG_HOME, else $HOME/.config. A variable that is unset or relative is ignored, as the rules
// say; nothing when neither names an absolute folder. Header-only: the command-line host finds the
// effect's per-user folder by the same rules without linking the framework.
inline std::optional<std::filesystem::path> FindUserConfigFolder()
{
    const auto absolute = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '/' ? value : nullptr;
    };
    if (const char* config = absolute("XDG_CONFIG_HOME")) {
        return std::filesystem::path(config);
    }
    if (const char* home = absolute("HOME")) {
        return std::filesystem::path(home) / ".config";
    }
    return std::nullopt;
}

} // namespace ko
