#include <PluginBase/AE/AEGP/ScriptString.h>

namespace ko::AEGP {
namespace {

// The escape of a byte below 0x20, or nothing for bytes that get the \u00XX form.
constexpr char ShortEscape(unsigned char byte)
{
    switch (byte) {
    case 0x08:
        return 'b';
    case 0x09:
        return 't';
    case 0x0A:
        return 'n';
    case 0x0C:
        return 'f';
    case 0x0D:
        return 'r';
    default:
        return '\0';
    }
}

// U+2028 and U+2029 end a line inside a string literal for older script engines: their UTF-8 form
// is E2 80 A8 and E2 80 A9.
bool IsLineSeparatorAt(std::string_view text, std::size_t i)
{
    return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
           (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9);
}

void AppendUnicodeEscape(std::string& out, unsigned int code)
{
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHexDigits[(code >> shift) & 0xF];
    }
}

} // namespace

std::string EscapeScriptString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsLineSeparatorAt(text, i)) {
            AppendUnicodeEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
            i += 2;
        } else if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 && ShortEscape(byte) != '\0') {
            out += '\\';
            out += ShortEscape(byte);
        } else if (byte < 0x20) {
            AppendUnicodeEscape(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace ko::AEGP
