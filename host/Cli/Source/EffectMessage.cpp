#include <GlimmerholdCli/EffectMessage.h>

#include <algorithm>
#include <optional>

namespace host::cli {
namespace {

// "File.cpp(12): Throw in function ko::F() with message \"TEXT\" and code PF_Err_..."
constexpr std::string_view kThrowSite = "): Throw in function ";
constexpr std::string_view kThrowText = "() with message \"";
constexpr std::string_view kThrowCode = "\" and code ";
// "Unexpected exception with message \"TEXT\""
constexpr std::string_view kUnexpectedText = "Unexpected exception with message \"";
constexpr std::string_view kUnexpectedEnd = "\"";

// The text of a framed message, and whether the frame's end survived the host's limit.
struct FramedText {
    std::string_view mText;
    bool mWhole = false;
};

bool IsNumber(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A code is a name or a number: one word at the end of the message.
bool IsCode(std::string_view text)
{
    return !text.empty() && text.find_first_of(" \"\n") == std::string_view::npos;
}

std::optional<FramedText> InThrowFrame(std::string_view message)
{
    const std::size_t site = message.find(kThrowSite);
    const std::size_t line = site == std::string_view::npos ? site : message.rfind('(', site);
    if (line == std::string_view::npos || !IsNumber(message.substr(line + 1, site - line - 1)) ||
        message.substr(0, line).find('\n') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t start = message.find(kThrowText, site + kThrowSite.size());
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view text = message.substr(start + kThrowText.size());
    const std::size_t end = text.rfind(kThrowCode);
    if (end == std::string_view::npos || !IsCode(text.substr(end + kThrowCode.size()))) {
        return FramedText{text, false};
    }
    return FramedText{text.substr(0, end), true};
}

std::optional<FramedText> InUnexpectedFrame(std::string_view message)
{
    if (!message.starts_with(kUnexpectedText)) {
        return std::nullopt;
    }
    const std::string_view text = message.substr(kUnexpectedText.size());
    if (!text.ends_with(kUnexpectedEnd)) {
        return FramedText{text, false};
    }
    return FramedText{text.substr(0, text.size() - kUnexpectedEnd.size()), true};
}

} // namespace

std::string ReadableEffectMessage(std::string_view message)
{
    std::optional<FramedText> framed = InThrowFrame(message);
    if (!framed) {
        framed = InUnexpectedFrame(message);
    }
    if (!framed) {
        return std::string(message);
    }
    return std::string(framed->mText) + (framed->mWhole ? "" : "...");
}

} // namespace host::cli
