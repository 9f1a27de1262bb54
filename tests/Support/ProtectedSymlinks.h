#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko::test {

// The kernel's setting of the protection of links (fs.protected_symlinks).
inline const std::filesystem::path kProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

inline std::string ProtectedSymlinksSetting()
{
    std::ifstream setting(kProtectedSymlinks);
    return {std::istreambuf_iterator<char>(setting), {}};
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

// The exit code of a child that StatusOfChildSeeing could not show the setting.
inline constexpr int kSettingNotShown = 125;

// The wait status of a child that is shown fs.protected_symlinks as text (ShowProtectedSymlinks,
// with folder) and then runs body, which ends with _exit or an exec. A child that cannot be shown the
// setting exits with kSettingNotShown, and the test fails.
inline int StatusOfChildSeeing(const std::string& text, const std::filesystem::path& folder,
                               const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!ShowProtectedSymlinks(text, folder)) {
            ::_exit(kSettingNotShown);
        }
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == kSettingNotShown)
        << "a child cannot be given a mount namespace of its own here, to be shown fs.protected_symlinks as "
        << text;
    return status;
}

} // namespace ko::test
