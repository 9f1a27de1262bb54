#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <system_error>

// Files replaced only by complete content. A library of its own, which the framework's settings
// store and the command-line host's pictures share without the host linking the framework; each
// module that links it has its own copy. A module unloads with its dlclose, unless its copy, at the end
// of a save, found something set over its signal handler: that may call the handler at any time, so
// the module then stays loaded for as long as the process lives.
namespace ko {

// As many links as the system follows in one path.
inline constexpr int kMaxFollowedLinks = 40;

// The file that writing path reaches: path itself, or the file its symbolic links lead to, link
// after link; a name not yet taken when the last link dangles. Throws
// std::filesystem::filesystem_error when a link cannot be read, and with the code of too many
// levels of links (ELOOP) for a loop or a chain of more than kMaxFollowedLinks.
//
// A link the kernel would not follow is refused as the kernel refuses it, with EACCES naming the
// link: where fs.protected_symlinks is on (/proc/sys/fs/protected_symlinks reads other than 0, or
// cannot be read), a link in a sticky folder that every user may write to, such as /tmp, is followed
// only when it belongs to the process's effective user or to the folder's owner, so that no other
// user can turn the write onto a file of their choosing by planting a link there.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// The longest file name (in bytes) that folder can hold; NAME_MAX when the folder does not say.
std::size_t LongestFileName(const std::filesystem::path& folder);

// Thrown by WriteFileReplacing when only the sync of the folder failed ("syncing the folder"): the
// file holds the new content, which a power loss may still undo.
class NotDurableError : public std::system_error {
public:
    using std::system_error::system_error;
};

// Replaces the file that path reaches (FollowLinks: a link stays and its target gets the content)
// with bytes, so that the file never holds partial content: the bytes go to a temporary file beside
// it, named ".<name>.<process id>-<n>.tmp", which takes its place once complete and synced, and the
// folder is then synced too, so that the new content is what a power loss leaves once the call has
// returned (a folder the file system cannot sync, or that the process may not read, is left as it
// is).
//
// The temporary file is never wider than the file it replaces, for any user or group: it is created
// with no group or other bits, takes that file's owner and group as far as the process may set them,
// and only then its access ACL (none where that file had none) and permission bits, narrowed where
// the owner or group could not be given (without the old group, the group's bits are off and the
// others' are those the old group and the others had alike), all before anything is written. The
// ACL comes before the bits because the temporary file inherits the folder's default ACL, whose
// users the bits would otherwise let in. A new file gets 0666 less the umask, and the folder's
// default ACL, as any new file. Being a new file, it is no longer the file that other hard links
// name.
//
// The temporary file is removed on every failure, and when a signal that ends the process by
// default and can be caught arrives while it exists (SIGALRM, SIGHUP, SIGINT, SIGPIPE, SIGQUIT,
// SIGTERM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPOLL) and the process left it at
// its default: the signal then ends the process as it would have, and no other thread creates a
// temporary file meanwhile. A signal the process handles or ignores is left entirely to it: the
// replacement sets nothing over it, is not disturbed by it and goes on to the end, and should the
// process's own handler end the process, the temporary file may remain (as after SIGKILL or a power
// loss).
//
// Only a regular file that the process may write is replaced, as the shell's ">" writes one: before
// anything is created, the file is refused when it is something else (EISDIR for a folder, EINVAL
// for a pipe, a device or a socket, which what() names), or when the system says that the process,
// with its effective ids, may not write it (EACCES or EPERM for its permission bits, its ACL or an
// immutable file, EROFS for a read-only mount; root may write any file as the shell's ">" lets it).
//
// Throws std::system_error with the errno of the step that failed, which what() names; the file
// keeps what it held, its bits and its inode, unless only the sync of the folder failed:
// NotDurableError.
void WriteFileReplacing(const std::filesystem::path& path, std::span<const std::byte> bytes);

} // namespace ko
