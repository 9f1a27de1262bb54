#include <PluginBase/AE/AEGP/ScriptString.h>

#include <gtest/gtest.h>

namespace ko::test {
namespace {

TEST(EscapeScriptStringTest, EscapesWhatCouldEndTheLiteralAndKeepsEverythingElse)
{
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"\"\\\t\x01" "\xC3\xA9", "\\\"\\\\\\t\\u0001\xC3\xA9"},
        {"\b\f\n\r", "\\b\\f\\n\\r"},
        {"\x0B\x1F", "\\u000b\\u001f"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"\x7F", "\x7F"},
        {"line\xE2\x80\xA8" "para\xE2\x80\xA9", "line\\u2028para\\u2029"},
        // Other characters of the same lead bytes, and a cut sequence, pass as they are.
        {"\xE2\x80\xA6 \xE2\x80", "\xE2\x80\xA6 \xE2\x80"},
        {"*/ // '", "*/ // '"},
        {"", ""},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(AEGP::EscapeScriptString(entry.text), entry.escaped) << entry.text;
    }
}

} // namespace
} // namespace ko::test
