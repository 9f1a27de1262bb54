#include <PluginBase/Misc/TextConversion.h>

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace ko {
namespace {

// The converter keeps only the low 16 bits of each unit; a wider wchar_t holding a value that is no
// UTF-16 code unit would otherwise turn silently into a different character.
template <typename Unit>
bool IsCodeUnit(Unit unit)
{
    if constexpr (sizeof(Unit) > 2) {
        return static_cast<uint32_t>(unit) <= 0xFFFF;
    } else {
        return true;
    }
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool InRange(std::string_view text, std::size_t i, unsigned low, unsigned high)
{
    if (i >= text.size()) {
        return false;
    }
    const unsigned byte = static_cast<unsigned char>(text[i]);
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence that begins at text[i], 0 where none does. The second
// byte's range is narrower after the lead bytes whose sequences could be overlong (E0, F0), a
// surrogate (ED) or beyond U+10FFFF (F4).
std::size_t WellFormedLength(std::string_view text, std::size_t i)
{
    struct Form {
        std::size_t length;
        unsigned low;
        unsigned high;
    };
    const unsigned lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        return 1;
    }
    Form form{0, 0x80, 0xBF};
    if (lead >= 0xC2 && lead <= 0xDF) {
        form.length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        form = {3, lead == 0xE0 ? 0xA0U : 0x80U, lead == 0xED ? 0x9FU : 0xBFU};
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        form = {4, lead == 0xF0 ? 0x90U : 0x80U, lead == 0xF4 ? 0x8FU : 0xBFU};
    }
    if (form.length == 0 || !InRange(text, i + 1, form.low, form.high)) {
        return 0;
    }
    for (std::size_t k = 2; k < form.length; ++k) {
        if (!InRange(text, i + k, 0x80, 0xBF)) {
            return 0;
        }
    }
    return form.length;
}

} // namespace

std::string ReplaceInvalidUtf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = WellFormedLength(text, i);
        if (length == 0) {
            result += kReplacementCharacter;
            ++i;
        } else {
            result.append(text, i, length);
            i += length;
        }
    }
    return result;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::string WideToUtf8(const std::wstring& text)
{
    const auto tooWide = std::find_if_not(text.begin(), text.end(), IsCodeUnit<wchar_t>);
    if (tooWide != text.end()) {
        throw utf8::invalid_code_point(static_cast<uint32_t>(*tooWide));
    }
    std::string result;
    result.reserve(text.size());
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

} // namespace ko
