/*
 * Throws the framework Exception, carrying the internal-damage error code and the caller's file,
 * line and function, when a checked cast from an interface type to a backend type fails.
 */
#include <PluginBase/Render/CheckedCast.h>

namespace ko::render {

void ThrowCastError(const char* file, int line, const char* function, const char* argument, const char* interfaceName,
                    const char* implementationName)
{
    throw Exception(file, line, function, kErrInternalStructDamaged,
                    fmt::format("Failed to convert \"{}\" of type \"{}\" to type \"{}\".", argument, interfaceName,
                                implementationName));
}

} // namespace ko::render
