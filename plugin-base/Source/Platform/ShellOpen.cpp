#include <PluginBase/Misc/ShellOpen.h>

#include <PluginBase/Log.h>

#include <fmt/format.h>

#ifdef _WIN32
#include <PluginBase/Misc/TextConversion.h>

#include <windows.h>

#include <shellapi.h>
#else
#include <utf8cpp/utf8.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;
#endif

namespace ko {

#ifdef _WIN32

void ShellOpen(std::string_view target)
{
    const std::wstring wideTarget = Utf8ToWide(std::string(target));
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
    // Results up to 32 are the shell's error codes.
    if (result <= 32) {
        LogErrorWithCallStack(fmt::format("Failed to open {:?} with the shell (error {})", target, result));
    }
}

#else

namespace {

constexpr std::string_view kWebSchemes[] = {"http://", "https://"};

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Schemes are case-insensitive; scheme is given in lower case.
bool HasScheme(std::string_view target, std::string_view scheme)
{
    return target.size() >= scheme.size()
        && std::equal(scheme.begin(), scheme.end(), target.begin(),
                      [](char expected, char actual) { return expected == ToLowerAscii(actual); });
}

// Whatever xdg-open would do with other targets (run a file, open a folder) is not for a plug-in
// to trigger; control characters have no place in a link and would end the argument early.
bool IsWebLink(std::string_view target)
{
    const bool hasControl = std::any_of(target.begin(), target.end(), [](char c) {
        const auto unit = static_cast<unsigned char>(c);
        return unit < 0x20 || unit == 0x7F;
    });
    return !hasControl && utf8::is_valid(target.begin(), target.end())
        && std::any_of(std::begin(kWebSchemes), std::end(kWebSchemes),
                       [target](std::string_view scheme) { return HasScheme(target, scheme); });
}

std::string DescribeWaitStatus(int status)
{
    return WIFEXITED(status) ? fmt::format("exit status {}", WEXITSTATUS(status))
                             : fmt::format("signal {}", WTERMSIG(status));
}

// xdg-open may stay until the browser it started exits, so it is reaped away from the caller.
void ReapInBackground(pid_t child, std::string target)
{
    std::thread([child, target = std::move(target)] {
        int status = 0;
        pid_t result = 0;
        do {
            result = ::waitpid(child, &status, 0);
        } while (result == -1 && errno == EINTR);
        if (result == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            LogErrorWithCallStack(
                fmt::format("xdg-open failed to open {:?} ({})", target, DescribeWaitStatus(status)));
        }
    }).detach();
}

} // namespace

void ShellOpen(std::string_view target)
{
    if (!IsWebLink(target)) {
        LogErrorWithCallStack(fmt::format("Refused to open {:?}: only http and https links are opened", target));
        return;
    }
    std::string program = "xdg-open";
    std::string argument(target);
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error != 0) {
        LogErrorWithCallStack(fmt::format("Failed to start xdg-open for {:?}: {}", target,
                                          std::system_category().message(error)));
        return;
    }
    ReapInBackground(child, std::move(argument));
}

#endif

} // namespace ko
