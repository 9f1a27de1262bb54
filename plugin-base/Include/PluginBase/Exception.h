#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace ko {

// Host error codes the framework raises itself.
inline constexpr int kErrOutOfMemory = 4;
inline constexpr int kErrInternalStructDamaged = 512;
inline constexpr int kInterruptCancel = 517;

// The framework's exception: a fixed-format text naming the throw site, plus a host error code.
// Building one writes an error entry with the current call stack into the plug-in log.
class Exception : public std::runtime_error {
public:
    Exception(const char* file, int line, const char* function, int code, std::string_view message);

    int mCode;
};

// Thrown by the GPU back ends for failed native calls and failed checks inside back-end objects.
class RenderException : public Exception {
public:
    RenderException(const char* file, int line, const char* function, int code, std::string_view message);
};

// Logs the exception currently being handled, if any; never throws. A ko::Exception is not logged
// again, since it logged itself when it was built. With useThrowTrace the entry carries the stack
// recorded when the exception was thrown inside a ThrowTraceScope, otherwise the stack of the caller.
void LogCurrentException(bool useThrowTrace) noexcept;

// While one of these is alive on a thread, every exception thrown on that thread has its call stack
// recorded at the throw point, replacing the previous record (see LogErrorWithExceptionTrace).
class ThrowTraceScope {
public:
    ThrowTraceScope() noexcept;
    ~ThrowTraceScope();
    ThrowTraceScope(const ThrowTraceScope&) = delete;
    ThrowTraceScope& operator=(const ThrowTraceScope&) = delete;
};

// Runs body with throw-trace recording; exceptions pass through unchanged.
template <typename Body>
decltype(auto) RecordThrowTraces(Body&& body)
{
    ThrowTraceScope scope;
    return body();
}

namespace detail {

// The qualified name of a function from the compiler's pretty signature: return type and
// parameter list removed, "void ko::A::F(int) const" -> "ko::A::F".
constexpr std::string_view QualifiedFunctionName(std::string_view pretty)
{
    std::size_t end = pretty.size();
    int depth = 0;
    // The parameter list is the last parenthesised group at template depth 0 that is followed by
    // nothing but qualifiers; scan from the end to its opening parenthesis.
    for (std::size_t i = pretty.size(); i-- > 0;) {
        const char c = pretty[i];
        if (c == ')' || c == ']' || c == '>') {
            ++depth;
        } else if (c == '(' || c == '[' || c == '<') {
            if (--depth == 0 && c == '(') {
                end = i;
                break;
            }
        }
    }
    std::size_t begin = 0;
    depth = 0;
    for (std::size_t i = end; i-- > 0;) {
        const char c = pretty[i];
        if (c == '>' || c == ')') {
            ++depth;
        } else if (c == '<' || c == '(') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    return pretty.substr(begin, end - begin);
}

// gcc names an unnamed namespace "{anonymous}"; messages use the "`anonymous-namespace'" form so
// that every build reports the same names.
inline constexpr std::string_view kGccAnonymousNamespace = "{anonymous}";
inline constexpr std::string_view kAnonymousNamespace = "`anonymous-namespace'";
inline constexpr std::size_t kMaxAnonymousNamespaces = 4;

template <std::size_t N>
struct FunctionName {
    std::array<char, N + kMaxAnonymousNamespaces * (kAnonymousNamespace.size() - kGccAnonymousNamespace.size())> mText{};
    constexpr const char* data() const { return mText.data(); }
};

template <std::size_t N>
constexpr FunctionName<N> MakeFunctionName(const char (&pretty)[N])
{
    FunctionName<N> result;
    const std::string_view name = QualifiedFunctionName(std::string_view(pretty, N - 1));
    std::size_t out = 0;
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < name.size();) {
        if (replaced < kMaxAnonymousNamespaces && name.substr(i).starts_with(kGccAnonymousNamespace)) {
            for (const char c : kAnonymousNamespace) {
                result.mText[out++] = c;
            }
            i += kGccAnonymousNamespace.size();
            ++replaced;
        } else {
            result.mText[out++] = name[i++];
        }
    }
    return result;
}

} // namespace detail
} // namespace ko

#define KO_THROW_AS(ExceptionType, code, ...)                                                      \
    do {                                                                                           \
        static constexpr auto koFunctionName = ::ko::detail::MakeFunctionName(__PRETTY_FUNCTION__);\
        throw ExceptionType(__FILE__, __LINE__, koFunctionName.data(), (code),                     \
                            ::fmt::format(__VA_ARGS__));                                           \
    } while (false)

// Throws ko::Exception from the current source line with a fmt-formatted message.
#define KO_THROW(code, ...) KO_THROW_AS(::ko::Exception, code, __VA_ARGS__)

// Throws ko::Exception with the code for failed internal checks.
#define KO_FAIL(...) KO_THROW(::ko::kErrInternalStructDamaged, __VA_ARGS__)
