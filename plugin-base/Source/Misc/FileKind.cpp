/*
 * Gives a short English phrase naming a file type for messages, such as "a folder" for a
 * directory; types without their own phrase, including none and unknown, read as "a special file".
 */
#include <PluginBase/Misc/FileKind.h>

namespace ko {

std::string_view FileKind(std::filesystem::file_type type)
{
    switch (type) {
    case std::filesystem::file_type::regular:
        return "a regular file";
    case std::filesystem::file_type::directory:
        return "a folder";
    case std::filesystem::file_type::symlink:
        return "a link";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return "a device";
    case std::filesystem::file_type::fifo:
        return "a pipe";
    case std::filesystem::file_type::socket:
        return "a socket";
    default:
        return "a special file";
    }
}

} // namespace ko
