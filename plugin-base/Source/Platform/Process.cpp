/*
 * Returns the calling process's and thread's ids as 32-bit numbers, from the Win32 current-id
 * calls on Windows and from getpid and gettid elsewhere.
 */
#include "Process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ko::platform {

#ifdef _WIN32

uint32_t GetProcessId() noexcept
{
    return ::GetCurrentProcessId();
}

uint32_t GetThreadId() noexcept
{
    return ::GetCurrentThreadId();
}

#else

uint32_t GetProcessId() noexcept
{
    return static_cast<uint32_t>(::getpid());
}

uint32_t GetThreadId() noexcept
{
    return static_cast<uint32_t>(::gettid());
}

#endif

} // namespace ko::platform
