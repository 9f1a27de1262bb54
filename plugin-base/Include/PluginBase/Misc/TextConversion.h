#pragma once

#include <string>
#include <string_view>

namespace ko {

// Conversions between UTF-8 and UTF-16 text at the Windows and host boundaries. A std::wstring
// holds UTF-16 code units, one per wchar_t, on every platform. Invalid input throws the matching
// utf8::exception (invalid_utf8, invalid_code_point, not_enough_room, invalid_utf16).
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// text as valid UTF-8 for a host that takes nothing else: every byte that does not begin a
// well-formed sequence (a stray continuation byte, a lead byte without its continuation bytes, an
// overlong form, a surrogate, a code point beyond U+10FFFF, a byte no sequence begins with) becomes
// U+FFFD, one for each such byte; every well-formed sequence stays as it is.
std::string ReplaceInvalidUtf8(std::string_view text);

} // namespace ko
