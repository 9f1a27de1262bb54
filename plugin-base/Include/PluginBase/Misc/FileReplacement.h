#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

// Files replaced only by complete content. A library of its own, which the framework's settings
// store and the command-line host's pictures share without the host linking the framework; each
// module that links it has its own copy, and the copies' signal handlers pass signals on to each
// other.
namespace ko {

// As many links as the system follows in one path.
inline constexpr int kMaxFollowedLinks = 40;

// The file that writing path reaches: path itself, or the file its symbolic links lead to, link
// after link; a name not yet taken when the last link dangles. Throws
// std::filesystem::filesystem_error when a link cannot be read, and with the code of too many
// levels of links (ELOOP) for a loop or a chain of more than kMaxFollowedLinks.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Replaces the file that path reaches (FollowLinks: a link stays and its target gets the content)
// with bytes, so that the file never holds partial content: the bytes go to a temporary file beside
// it, named ".<name>.<process id>-<n>.tmp", which takes its place once complete and synced. The
// temporary file is created no wider than the file it replaces and takes that file's permission
// bits, and its owner and group as far as the process may set them, before anything is written; a
// new file gets 0666 less the umask. Being a new file, it is no longer the file that other hard
// links name.
//
// The temporary file is removed on every failure, and when SIGINT, SIGTERM or SIGHUP arrives while
// it exists: the signal then takes its course, ending the process as it would have (a handler the
// process installed runs after the removal; a signal the process ignores stays ignored).
//
// Throws std::system_error with the errno of the step that failed, which what() names; the file
// keeps what it held.
void WriteFileReplacing(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace ko
