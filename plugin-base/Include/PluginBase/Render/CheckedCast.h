#pragma once

#include <PluginBase/Exception.h>

namespace ko::render {

// Throws ko::Exception (512) "Failed to convert ..." from the caller's file, line and function.
[[noreturn]] void ThrowCastError(const char* file, int line, const char* function, const char* argument,
                                 const char* interfaceName, const char* implementationName);

// Turns an interface pointer back into a back end's own class. A null pointer or an object of
// another implementation throws, naming the argument text and the two class names of the call site.
template <typename Implementation, typename Interface>
Implementation* CheckedCast(const char* file, int line, const char* function, const char* argument, Interface* object,
                            const char* interfaceName, const char* implementationName)
{
    auto* result = dynamic_cast<Implementation*>(object);
    if (!result) {
        ThrowCastError(file, line, function, argument, interfaceName, implementationName);
    }
    return result;
}

template <typename Implementation, typename Interface>
Implementation& CheckedCast(const char* file, int line, const char* function, const char* argument, Interface& object,
                            const char* interfaceName, const char* implementationName)
{
    return *CheckedCast<Implementation>(file, line, function, argument, &object, interfaceName, implementationName);
}

namespace detail {

template <auto Name>
constexpr const char* FunctionNameText()
{
    return Name.data();
}

} // namespace detail
} // namespace ko::render

// Casts expression (a pointer or a reference to Interface) to Implementation, naming the
// expression's text and the two unqualified class names in the failure.
#define KO_CHECKED_CAST(Implementation, Interface, expression)                                                         \
    KO_CHECKED_CAST_NAMED(Implementation, Interface, #expression, expression)

// As KO_CHECKED_CAST, naming the argument with the given text; for a pointer that callers know
// by another name, such as the object a description's member points to.
#define KO_CHECKED_CAST_NAMED(Implementation, Interface, argumentText, expression)                                     \
    ::ko::render::CheckedCast<Implementation>(                                                                         \
        __FILE__, __LINE__,                                                                                            \
        ::ko::render::detail::FunctionNameText<::ko::detail::MakeFunctionName(__PRETTY_FUNCTION__)>(), argumentText,   \
        (expression), #Interface, #Implementation)
