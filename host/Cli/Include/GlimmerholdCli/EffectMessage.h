#pragma once

#include <string>
#include <string_view>

namespace host::cli {

// The effect's return message as words for people: the framework's frame around the text of an
// exception is left out. That is the place of the throw and the host error code,
// "File.cpp(12): Throw in function ko::F() with message \"TEXT\" and code PF_Err_...", or, for an
// exception of another kind, "Unexpected exception with message \"TEXT\"": both give TEXT. The
// effect's log keeps the whole text. A frame that the host's limit of 255 characters cut short ends
// in "...". Any other message is answered as it is.
std::string ReadableEffectMessage(std::string_view message);

} // namespace host::cli
