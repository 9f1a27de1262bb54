#include <PluginBase/Misc/TextConversion.h>

#include <utf8cpp/utf8.h>

#include <algorithm>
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

} // namespace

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
