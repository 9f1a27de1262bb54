#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ko::test {

// The kernel's setting of the protection of links (fs.protected_symlinks).
inline const std::filesystem::path kProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

inline std::string ProtectedSymlinksSetting()
{
    std::ifstream setting(kProtectedSymlinks);
    return {std::istreambuf_iterator<char>(setting), {}};
}

// Why a test cannot show a child the setting as it needs it; empty when it can.
inline std::string ProtectedSymlinksUnavailable()
{
    if (ProtectedSymlinksSetting() == "1\n" || ::geteuid() == 0) {
        return {};
    }
    return "fs.protected_symlinks is off here, and only root can show a child the setting on, over it in a mount "
           "namespace of the child's own";
}

// In a child process, which it changes for good: shows it the setting as text (with its newline,
// "1\n" for on) where the machine's setting reads otherwise, through a mount namespace of the child's
// own in which a file of folder that holds text lies over the setting. The kernel itself goes on
// following links as the machine's setting says. False when the setting cannot be shown so.
inline bool ShowProtectedSymlinks(const std::string& text, const std::filesystem::path& folder)
{
    if (ProtectedSymlinksSetting() == text) {
        return true;
    }
    const std::filesystem::path shown = folder / "protected_symlinks";
    std::ofstream(shown) << text;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(shown.c_str(), kProtectedSymlinks.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ProtectedSymlinksSetting() == text;
}

} // namespace ko::test
