#pragma once

#include <filesystem>
#include <string_view>

namespace ko {

// What a file of the type is, as its user knows it, for messages that refuse it: "a folder",
// "a pipe", "a device", "a socket", "a link", "a regular file", or "a special file".
std::string_view FileKind(std::filesystem::file_type type);

} // namespace ko
