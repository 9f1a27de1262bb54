#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ko {

// Paths travel as UTF-8 text inside the framework, whatever the platform's native path encoding.
// Throws std::system_error for a path that has no UTF-8 form.
inline std::string PathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace ko
