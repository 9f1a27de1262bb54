#pragma once

// The compositor host's parameter streams of the current call's effect: the visibility and the
// name the user sees of each parameter.

#include <cstdint>
#include <string>

namespace ko {

bool IsEffectStreamHidden(int32_t hostIndex);
// Without undo.
void SetEffectStreamHidden(int32_t hostIndex, bool hidden);
// UTF-8, the name the user gave the parameter included.
std::string GetEffectStreamName(int32_t hostIndex);
void SetEffectStreamName(int32_t hostIndex, const std::string& name);

} // namespace ko
