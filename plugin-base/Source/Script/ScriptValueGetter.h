#pragma once

#include <duktape.h>

namespace ko {
class ParameterCurrentValueGetter;
}

namespace ko::script {

// The functions below run inside a protected engine call: they may raise script errors.

// Defines the global ParameterCurrentValueGetter, whose prototype holds the method Get.
void DefineValueGetterGlobal(duk_context* context);

// Pushes a new value getter object for getter.
void PushValueGetterObject(duk_context* context, const ParameterCurrentValueGetter& getter);

// Cuts the value getter object at index off its getter: every later Get raises a script error.
void RevokeValueGetterObject(duk_context* context, duk_idx_t index);

} // namespace ko::script
