#pragma once

#include <cstddef>
#include <string_view>

namespace ko {

// The longest start of text that fits limit bytes without splitting a UTF-8 sequence. Header-only:
// the command-line host and the file replacement library cut text by the same rule without linking
// the framework.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

} // namespace ko
