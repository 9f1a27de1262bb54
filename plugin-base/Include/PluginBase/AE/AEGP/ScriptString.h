#pragma once

#include <string>
#include <string_view>

namespace ko::AEGP {

// text as the inside of a double-quoted ExtendScript string literal: quotes, backslashes, control
// characters and the two Unicode line terminators escaped, every other UTF-8 byte as it is, so that
// no text can end the literal or the line early.
std::string EscapeScriptString(std::string_view text);

} // namespace ko::AEGP
