/*
 * Checks the conversions between UTF-8 strings and wide strings, and the repair of invalid UTF-8.
 * Valid text must convert both ways unchanged, and invalid input in either direction must throw
 * the utf8cpp exception for its kind of fault. ReplaceInvalidUtf8 must turn any byte string into
 * valid UTF-8, with a replacement for each bad byte.
 */
#include <PluginBase/Misc/TextConversion.h>

#include <gtest/gtest.h>

#include <utf8cpp/utf8.h>

namespace ko {
namespace {

TEST(TextConversionTest, ValidTextConvertsBothWays)
{
    // The wide side holds UTF-16 code units, so the last non-ASCII case is a surrogate pair. The
    // embedded nul checks that lengths, not terminators, bound the text.
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"\xC3\xA9", {wchar_t(0x00E9)}},
        {"\xE2\x82\xAC", {wchar_t(0x20AC)}},
        {"\xF0\x9F\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(WideToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(TextConversionTest, InvalidUtf8Throws)
{
    // Each kind of fault has its own exception type. A sequence cut off at the very end throws
    // not_enough_room, while one broken by a following byte throws invalid_utf8.
    EXPECT_THROW(Utf8ToWide("\xFF"), utf8::invalid_utf8);
    EXPECT_THROW(Utf8ToWide("a\xC3" "b"), utf8::invalid_utf8) << "missing continuation byte";
    EXPECT_THROW(Utf8ToWide("\xC0\xAF"), utf8::invalid_utf8) << "overlong form";
    EXPECT_THROW(Utf8ToWide("\xED\xA0\x80"), utf8::invalid_code_point) << "encoded surrogate";
    EXPECT_THROW(Utf8ToWide("\xF4\x90\x80\x80"), utf8::invalid_code_point) << "above U+10FFFF";
    EXPECT_THROW(Utf8ToWide("ok\xE2\x82"), utf8::not_enough_room) << "cut short";
}

TEST(TextConversionTest, InvalidUtf16Throws)
{
    // The three cases are a lone high surrogate, a pair in the wrong order, and a high surrogate
    // followed by an ordinary character.
    EXPECT_THROW(WideToUtf8({wchar_t(0xD800)}), utf8::invalid_utf16);
    EXPECT_THROW(WideToUtf8({wchar_t(0xDE00), wchar_t(0xD83D)}), utf8::invalid_utf16);
    EXPECT_THROW(WideToUtf8({wchar_t(0xD83D), L'A'}), utf8::invalid_utf16);
    if constexpr (sizeof(wchar_t) > 2) {
        // A wchar_t wider than a code unit must not lose its upper bits.
        EXPECT_THROW(WideToUtf8({wchar_t(0x1F600)}), utf8::invalid_code_point);
        // Cut to 16 bits, 0x10041 would become 0x0041 and 0x1F600 would become 0xF600, both valid
        // characters. Only keeping the full value makes these throw.
        EXPECT_THROW(WideToUtf8({wchar_t(0x10041)}), utf8::invalid_code_point);
    }
}

// Each byte that begins no well-formed sequence is one U+FFFD; what follows it is read afresh, so a
// sequence cut short loses only its own bytes.
TEST(TextConversionTest, InvalidUtf8IsShownByteForByteAsReplacementCharacters)
{
    // These are the bytes each invalid byte becomes.
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"valid text", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF \xEE\x80\x80 \xF4\x8F\xBF\xBF",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xED\x9F\xBF \xEE\x80\x80 \xF4\x8F\xBF\xBF"},
        {"the shortest forms after the narrowed lead bytes", "\xC2\x80 \xE0\xA0\x80 \xF0\x90\x80\x80",
         "\xC2\x80 \xE0\xA0\x80 \xF0\x90\x80\x80"},
        {"a nul byte", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"a Latin-1 byte", "caf\xE9", "caf" + r},
        {"a byte no sequence begins with", "[]\xFF", "[]" + r},
        {"lone continuation bytes", "\x80x\xBF", r + "x" + r},
        {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAF", r + r + r + r + r + r + r + r + r + r + r},
        {"just below the shortest forms after E0 and F0", "\xE0\x9F\xBF\xF0\x8F\xBF\xBF", r + r + r + r + r + r + r},
        {"an encoded surrogate", "\xED\xA0\x80", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", r + r + r + r + r + r},
        {"a sequence cut short", "\xE2\x82" "a\xF0\x9F\x98", r + r + "a" + r + r + r},
        {"a lead byte before a valid character", "\xC3\xC3\xA9", r + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = ReplaceInvalidUtf8(c.text);
        EXPECT_EQ(shown, c.shown);
        // Whatever the input, the result must itself be valid UTF-8.
        EXPECT_TRUE(utf8::is_valid(shown.begin(), shown.end()));
    }
}

} // namespace
} // namespace ko
