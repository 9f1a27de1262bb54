/*
 * Builds the library's exception messages from the throw site and the error code, and logs each
 * one with a call stack as it is constructed. It also logs whatever exception is currently being
 * handled, without letting anything escape.
 */
#include <PluginBase/Exception.h>

#include <PluginBase/HostCall.h>
#include <PluginBase/Log.h>

#include <exception>
#include <string>

namespace ko {
namespace {

std::string_view FileNameOf(std::string_view path)
{
    const auto separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string FormatExceptionMessage(const char* file, int line, const char* function, int code,
                                   std::string_view message)
{
    return fmt::format("{}({}): Throw in function {}() with message \"{}\" and code {}", FileNameOf(file), line,
                       function, message, GetErrorCodeName(code));
}

} // namespace

Exception::Exception(const char* file, int line, const char* function, int code, std::string_view message)
    : std::runtime_error(FormatExceptionMessage(file, line, function, code, message))
    , mCode(code)
{
    // Logging in the constructor logs every Exception once, where it is thrown, whether or not
    // anything catches it.
    LogErrorWithCallStack(what());
}

RenderException::RenderException(const char* file, int line, const char* function, int code,
                                 std::string_view message)
    : Exception(file, line, function, code, message)
{
}

void LogCurrentException(bool useThrowTrace) noexcept
{
    const auto log = useThrowTrace ? &LogErrorWithExceptionTrace : &LogErrorWithCallStack;
    try {
        const std::exception_ptr current = std::current_exception();
        if (!current) {
            return;
        }
        try {
            // Rethrowing is how the stored exception's type is found, so that each kind gets its
            // own message.
            std::rethrow_exception(current);
        } catch (const Exception&) {
            // Logged itself when it was built.
        } catch (const std::exception& e) {
            log(e.what());
        } catch (int code) {
            log(fmt::format("Unexpected exception with code {}", GetErrorCodeName(code)));
        } catch (...) {
            log("Unexpected exception (unknown type)");
        }
    } catch (...) {
    }
}

} // namespace ko
