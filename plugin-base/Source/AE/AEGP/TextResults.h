#pragma once

#include <string>

namespace ko::AEGP {

class MemHandle;

namespace detail {

// Texts the host hands over in memory handles, read within the block's size; a null handle holds
// empty text.

// UTF-16 text up to its first NUL.
std::u16string ReadUtf16Text(MemHandle& memory);
// UTF-8 bytes, without one terminating NUL.
std::string ReadUtf8Text(MemHandle& memory);

// utfcpp conversions; invalid input throws utfcpp's exception.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

} // namespace detail
} // namespace ko::AEGP
