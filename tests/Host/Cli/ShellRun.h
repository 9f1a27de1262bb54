#pragma once

#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host::cli::test {

// How a command the shell ran ended, and the most memory any of its processes held, in KiB.
struct ShellRun {
    int mExitCode = -1;
    long mPeakKiB = 0;
};

inline ShellRun RunInShell(const std::string& command)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        return {};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

} // namespace host::cli::test
