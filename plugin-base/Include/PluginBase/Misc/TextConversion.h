#pragma once

#include <string>

namespace ko {

// Conversions between UTF-8 and UTF-16 text at the Windows and host boundaries. A std::wstring
// holds UTF-16 code units, one per wchar_t, on every platform. Invalid input throws the matching
// utf8::exception (invalid_utf8, invalid_code_point, not_enough_room, invalid_utf16).
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

} // namespace ko
