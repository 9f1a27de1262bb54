#pragma once

#include <PluginBase/Exception.h>

#include <string>
#include <string_view>

namespace ko {

// A failure reported by the script engine: the failure text joined with the script error's stack
// text, which is also kept alone.
class ScriptException : public Exception {
public:
    ScriptException(const char* file, int line, const char* function, int code, std::string_view message,
                    std::string stack);

    std::string mStack;
};

} // namespace ko

// Throws ko::ScriptException (512) from the current source line with the script error's stack text
// and a fmt-formatted message.
#define KO_THROW_SCRIPT(stack, ...)                                                                \
    do {                                                                                           \
        static constexpr auto koFunctionName = ::ko::detail::MakeFunctionName(__PRETTY_FUNCTION__);\
        throw ::ko::ScriptException(__FILE__, __LINE__, koFunctionName.data(),                     \
                                    ::ko::kErrInternalStructDamaged, ::fmt::format(__VA_ARGS__),   \
                                    (stack));                                                      \
    } while (false)
