#pragma once

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko::test {

// The most memory, in KiB, that a forked copy of this process held while it ran work and ended;
// the copy starts with what this process holds, so what work costs is the difference to the copy
// that runs nothing. Nothing work does reaches this process: check its results here.
inline long PeakKiBOfChild(const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        return -1;
    }
    return usage.ru_maxrss;
}

} // namespace ko::test
