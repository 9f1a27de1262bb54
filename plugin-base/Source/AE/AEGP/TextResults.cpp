#include "AE/AEGP/TextResults.h"

#include <PluginBase/AE/AEGP/MemHandle.h>

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <iterator>

namespace ko::AEGP::detail {

// Counts whole UTF-16 units in the block and stops at the first NUL; a 10-byte block holding "AB",
// a NUL and junk gives 5 units and the text "AB". An odd trailing byte is dropped.
std::u16string ReadUtf16Text(MemHandle& memory)
{
    if (!memory.GetHandle()) {
        return {};
    }
    const auto units = static_cast<std::size_t>(memory.GetSize() / sizeof(A_UTF16Char));
    if (units == 0) {
        return {};
    }
    const auto* begin = static_cast<const A_UTF16Char*>(memory.GetPtr());
    const auto* end = std::find(begin, begin + units, A_UTF16Char{0});
    return std::u16string(begin, end);
}

// Only one trailing NUL is removed, and NULs inside the text are kept.
std::string ReadUtf8Text(MemHandle& memory)
{
    if (!memory.GetHandle()) {
        return {};
    }
    auto size = static_cast<std::size_t>(memory.GetSize());
    if (size == 0) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(memory.GetPtr());
    if (bytes[size - 1] == '\0') {
        --size;
    }
    return std::string(bytes, size);
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string result;
    // Reserving one output unit per input unit is only an estimate of the final size.
    result.reserve(text.size());
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string result;
    result.reserve(text.size());
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

} // namespace ko::AEGP::detail
