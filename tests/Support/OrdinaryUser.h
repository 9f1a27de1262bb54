#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko::test {

// A user and group that own nothing of the test's, for what root's rights would hide: root may write
// a file whatever its permission bits.
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;

// The ways a file its user made read-only to keep it is met, and whether it is kept: by the user,
// itself or behind a link; once made writable again; and by root, who writes it as the shell's ">"
// lets it.
struct WriteProtectionCase {
    const char* name;
    bool throughLink;
    mode_t permissions;
    bool asRoot;
    bool kept;
};

inline constexpr WriteProtectionCase kWriteProtectionCases[] = {
    {"a read-only file", false, 0444, false, true},
    {"a read-only file behind a link", true, 0444, false, true},
    {"a file made writable again", false, 0644, false, false},
    {"a read-only file, for root", false, 0444, true, false},
};

// Exit code of a child that could not become the ordinary user.
inline constexpr int kCannotBecomeOrdinaryUser = 125;

// In a child: gives up every right of root for those of the ordinary user, with its group alone.
inline void BecomeOrdinaryUser()
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOrdinaryGroup, kOrdinaryGroup, kOrdinaryGroup) != 0 ||
        ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0) {
        ::_exit(kCannotBecomeOrdinaryUser);
    }
}

// Gives path to the ordinary user and its group.
inline void GiveToOrdinaryUser(const std::filesystem::path& path)
{
    ASSERT_EQ(::lchown(path.c_str(), kOrdinaryUser, kOrdinaryGroup), 0) << path << ": " << std::strerror(errno);
}

// The exit code of a child process that runs body and exits with what it returns; -1, with a test
// failure, when no child could be started or it did not exit.
inline int ExitCodeOfChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not exit: status " << status;
        return -1;
    }
    EXPECT_NE(WEXITSTATUS(status), kCannotBecomeOrdinaryUser) << "the child could not become the ordinary user";
    return WEXITSTATUS(status);
}

// The exit code of body run in a child as the ordinary user.
inline int ExitCodeAsOrdinaryUser(const std::function<int()>& body)
{
    return ExitCodeOfChild([&] {
        BecomeOrdinaryUser();
        return body();
    });
}

} // namespace ko::test
