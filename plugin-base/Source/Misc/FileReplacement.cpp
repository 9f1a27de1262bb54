#include <PluginBase/Misc/FileReplacement.h>
#include <PluginBase/Misc/FileKind.h>
#include <PluginBase/Misc/Utf8Prefix.h>

#include "AccessAcl.h"
#include "LinkProtection.h"
#include "RemoveOnSignal.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ko {
namespace {

constexpr int kMaxTemporaryNames = 100;

[[noreturn]] void ThrowErrno(const char* step)
{
    throw std::system_error(errno, std::generic_category(), step);
}

// A file descriptor closed with its owner.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : mFd(fd)
    {
    }
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return mFd; }
    // Closes now; false when closing reports an error (such as a late write failure).
    bool Close()
    {
        const int fd = mFd;
        mFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int mFd;
};

// The longest file name the folder held open can hold: the one query of it, which
// LongestFileName serves too.
std::size_t LongestName(const FileDescriptor& folder)
{
    const long longest = ::fpathconf(folder.Get(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The folder the file is replaced in, held open so that the file is created, moved and removed in
// the same folder whatever happens to the path meanwhile. It is opened for reading, so that it can
// be synced once the file has taken its place; a folder the process may not read (write and search
// permission are enough to replace a file in it) is held for its path alone and cannot be synced.
struct Folder {
    FileDescriptor mDescriptor;
    bool mSyncable;
};

Folder OpenFolder(const std::filesystem::path& path)
{
    const char* const name = path.empty() ? "." : path.c_str();
    const int readable = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) {
        return {FileDescriptor(readable), true};
    }
    const int held = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) {
        ThrowErrno("opening the folder");
    }
    return {FileDescriptor(held), false};
}

// Makes the folder's new entry last through a power loss, which the rename alone does not. A file
// system that cannot sync a folder (it refuses with EINVAL, EROFS or as unsupported) keeps it as it
// keeps its names; that is no failure.
void SyncFolder(const Folder& folder)
{
    if (!folder.mSyncable) {
        return;
    }
    while (::fsync(folder.mDescriptor.Get()) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == ENOSYS) {
            return;
        }
        throw NotDurableError(errno, std::generic_category(), "syncing the folder");
    }
}

// The owner, group, permission bits and access ACL a file replacing an existing one takes over; none
// for a new file.
struct Replaced {
    uid_t mOwner = 0;
    gid_t mGroup = 0;
    mode_t mPermissions = 0;
    AccessAcl mAcl;
};

std::filesystem::file_type TypeOf(mode_t mode)
{
    using Type = std::filesystem::file_type;
    switch (mode & S_IFMT) {
    case S_IFREG:
        return Type::regular;
    case S_IFDIR:
        return Type::directory;
    case S_IFLNK:
        return Type::symlink;
    case S_IFIFO:
        return Type::fifo;
    case S_IFSOCK:
        return Type::socket;
    case S_IFCHR:
        return Type::character;
    case S_IFBLK:
        return Type::block;
    default:
        return Type::unknown;
    }
}

// Only a regular file is replaced: a rename would put a regular file in the place of a pipe or a
// device that something else reads or writes.
void RequireRegularFile(mode_t mode)
{
    if (!S_ISREG(mode)) {
        const std::filesystem::file_type type = TypeOf(mode);
        throw std::system_error(type == std::filesystem::file_type::directory ? EISDIR : EINVAL,
                                std::generic_category(), fmt::format("the file to replace is {}", FileKind(type)));
    }
}

// A rename needs only the folder's permission; the file's own is asked here, as opening it to
// write would ask it, so that a file its user made read-only to keep it is kept.
void RequireWritable(const FileDescriptor& folder, const std::filesystem::path& name)
{
    if (::faccessat(folder.Get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
        ThrowErrno("checking that the file may be written");
    }
}

// The file the new one replaces, refused unless it is a regular file the process may write; none
// when the name is not taken.
std::optional<Replaced> ReplacedFile(const FileDescriptor& folder, const std::filesystem::path& name)
{
    struct stat status {};
    if (::fstatat(folder.Get(), name.c_str(), &status, 0) != 0) {
        return std::nullopt;
    }
    RequireRegularFile(status.st_mode);
    RequireWritable(folder, name);
    // The set-id and sticky bits are left out: the replacement may belong to another owner.
    return Replaced{status.st_uid, status.st_gid, status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO),
                    AccessAcl::Of(folder.Get(), name)};
}

// The permission bits of the replaced file, narrowed where the new file could not take its owner or
// group, so that nobody may do more with the new file than with the old one. Without the old group,
// the group's bits are off, and the others', under which the old group's members now fall, are
// those the old group and the others had alike. Without the old owner, who now falls under the
// group's or the others' bits, those are no more than the owner had; the new owner, the process, may
// set its own bits anyway.
mode_t NarrowedPermissions(mode_t permissions, bool ownerTaken, bool groupTaken)
{
    const mode_t owner = (permissions >> 6) & 07;
    mode_t group = (permissions >> 3) & 07;
    mode_t other = permissions & 07;
    if (!groupTaken) {
        other &= group;
        group = 0;
    }
    if (!ownerTaken) {
        group &= owner;
        other &= owner;
    }
    return (owner << 6) | (group << 3) | other;
}

// Gives the new file, created with no group or other bits, the owner and group of the file it
// replaces as far as the process may (both, else the group alone), and only then its access ACL and
// permission bits: no one outside the old file's group has the group's bits on it at any moment. The
// ACL, narrowed as the bits are, comes before them: on their own they would widen the default ACL
// the folder gave the new file. A system that cannot name the old owner or group (EINVAL) is treated
// as one that refuses them.
void TakeOver(const FileDescriptor& file, const Replaced& replaced)
{
    constexpr const char* kStep = "giving the temporary file the owner and permissions of the file it replaces";
    if (::fchown(file.Get(), replaced.mOwner, replaced.mGroup) != 0) {
        if (errno != EPERM && errno != EINVAL) {
            ThrowErrno(kStep);
        }
        if (::fchown(file.Get(), static_cast<uid_t>(-1), replaced.mGroup) != 0 && errno != EPERM && errno != EINVAL) {
            ThrowErrno(kStep);
        }
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        ThrowErrno(kStep);
    }
    const mode_t permissions = NarrowedPermissions(replaced.mPermissions, status.st_uid == replaced.mOwner,
                                                   status.st_gid == replaced.mGroup);
    replaced.mAcl.GiveTo(file.Get(), permissions);
    if (::fchmod(file.Get(), permissions) != 0) {
        ThrowErrno(kStep);
    }
}

// A temporary file beside the target, removed unless kept, and removed by the signals that end the
// process while it exists. It is created with the permissions given (less the umask); its name fits
// in the folder whenever the target's does.
class TemporaryFile {
public:
    TemporaryFile(const FileDescriptor& folder, const std::filesystem::path& target, mode_t permissions)
        : mFolder(folder)
    {
        static std::atomic<unsigned> counter{0};
        const std::string name = target.native();
        const std::size_t longest = LongestName(folder);
        for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
            const std::string tail = fmt::format(".{}-{}.tmp", ::getpid(), counter++);
            const std::size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
            mName = fmt::format(".{}{}", Utf8Prefix(name, room), tail);
            mRemoval.emplace(folder.Get(), mName);
            const int fd = mRemoval->Create([&] {
                return ::openat(folder.Get(), mName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
            });
            if (fd >= 0) {
                mFile.emplace(fd);
                return;
            }
            const int error = errno;
            mRemoval.reset();
            if (error != EEXIST) {
                errno = error;
                break;
            }
        }
        ThrowErrno("creating the temporary file");
    }
    ~TemporaryFile()
    {
        if (!mKept) {
            mFile.reset();
            ::unlinkat(mFolder.Get(), mName.c_str(), 0);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Name() const { return mName; }
    FileDescriptor& File() { return *mFile; }
    // Once the file has taken the target's place, under its name.
    void Keep() { mKept = true; }

private:
    const FileDescriptor& mFolder;
    std::string mName;
    // Ends after the file is removed: a signal in between finds nothing left to remove.
    std::optional<RemoveOnSignal> mRemoval;
    std::optional<FileDescriptor> mFile;
    bool mKept = false;
};

void WriteAll(const FileDescriptor& file, std::span<const std::byte> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno("writing the temporary file");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void MoveIntoPlace(const FileDescriptor& folder, const TemporaryFile& temporary, const std::filesystem::path& name)
{
    while (::renameat(folder.Get(), temporary.Name().c_str(), folder.Get(), name.c_str()) != 0) {
        if (errno != EINTR) {
            ThrowErrno("moving the temporary file into place");
        }
    }
}

} // namespace

std::size_t LongestFileName(const std::filesystem::path& folder)
{
    const FileDescriptor held(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return LongestName(held);
}

std::filesystem::path FollowLinks(const std::filesystem::path& path)
{
    std::filesystem::path reached = path;
    for (int link = 0; link < kMaxFollowedLinks; ++link) {
        struct stat status {};
        if (::lstat(reached.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return reached;
        }
        RefuseProtectedLink(reached, status.st_uid);
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(reached, error);
        if (error) {
            throw std::filesystem::filesystem_error("reading a link", reached, error);
        }
        reached = target.is_absolute() ? target : reached.parent_path() / target;
    }
    throw std::filesystem::filesystem_error("following links", path,
                                            std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

void WriteFileReplacing(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    const std::filesystem::path target = FollowLinks(path);
    const Folder folder = OpenFolder(target.parent_path());
    const std::filesystem::path name = target.filename();
    const std::optional<Replaced> replaced = ReplacedFile(folder.mDescriptor, name);
    // A file that replaces another is created private to the process until it has taken the other's
    // owner and group (TakeOver).
    const mode_t creation = replaced ? S_IRUSR | S_IWUSR : 0666;
    TemporaryFile temporary(folder.mDescriptor, name, creation);
    if (replaced) {
        TakeOver(temporary.File(), *replaced);
    }
    WriteAll(temporary.File(), bytes);
    if (::fsync(temporary.File().Get()) != 0 || !temporary.File().Close()) {
        ThrowErrno("writing the temporary file");
    }
    MoveIntoPlace(folder.mDescriptor, temporary, name);
    temporary.Keep();
    SyncFolder(folder);
}

} // namespace ko
