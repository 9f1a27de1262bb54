#include <PluginBase/Misc/TextConversion.h>

#include <gtest/gtest.h>

#include <utf8cpp/utf8.h>

namespace ko {
namespace {

TEST(TextConversionTest, ValidTextConvertsBothWays)
{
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
    EXPECT_THROW(Utf8ToWide("\xFF"), utf8::invalid_utf8);
    EXPECT_THROW(Utf8ToWide("a\xC3" "b"), utf8::invalid_utf8) << "missing continuation byte";
    EXPECT_THROW(Utf8ToWide("\xC0\xAF"), utf8::invalid_utf8) << "overlong form";
    EXPECT_THROW(Utf8ToWide("\xED\xA0\x80"), utf8::invalid_code_point) << "encoded surrogate";
    EXPECT_THROW(Utf8ToWide("\xF4\x90\x80\x80"), utf8::invalid_code_point) << "above U+10FFFF";
    EXPECT_THROW(Utf8ToWide("ok\xE2\x82"), utf8::not_enough_room) << "cut short";
}

TEST(TextConversionTest, InvalidUtf16Throws)
{
    EXPECT_THROW(WideToUtf8({wchar_t(0xD800)}), utf8::invalid_utf16);
    EXPECT_THROW(WideToUtf8({wchar_t(0xDE00), wchar_t(0xD83D)}), utf8::invalid_utf16);
    EXPECT_THROW(WideToUtf8({wchar_t(0xD83D), L'A'}), utf8::invalid_utf16);
    if constexpr (sizeof(wchar_t) > 2) {
        // A wchar_t wider than a code unit must not lose its upper bits.
        EXPECT_THROW(WideToUtf8({wchar_t(0x1F600)}), utf8::invalid_code_point);
        EXPECT_THROW(WideToUtf8({wchar_t(0x10041)}), utf8::invalid_code_point);
    }
}

} // namespace
} // namespace ko
