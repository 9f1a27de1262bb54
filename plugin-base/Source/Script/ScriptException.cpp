/*
 * Builds a script exception whose message joins the message and the script stack with a colon, and
 * keeps the stack on its own as well.
 */
#include <PluginBase/Script/ScriptException.h>

#include <utility>

namespace ko {

ScriptException::ScriptException(const char* file, int line, const char* function, int code,
                                 std::string_view message, std::string stack)
    : Exception(file, line, function, code, fmt::format("{}: {}", message, stack))
    , mStack(std::move(stack))
{
}

} // namespace ko
