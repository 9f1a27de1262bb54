#include <PluginBase/Misc/FileReplacement.h>
#include <PluginBase/Misc/Utf8Prefix.h>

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

// The longest file name the folder can hold.
std::size_t LongestName(const FileDescriptor& folder)
{
    const long longest = ::fpathconf(folder.Get(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The owner, group and permission bits a file replacing an existing one takes over; none for a new
// file.
struct Replaced {
    uid_t mOwner = 0;
    gid_t mGroup = 0;
    mode_t mPermissions = 0;
};

std::optional<Replaced> ReplacedFile(const FileDescriptor& folder, const std::filesystem::path& name)
{
    struct stat status {};
    if (::fstatat(folder.Get(), name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // The set-id and sticky bits are left out: the replacement may belong to another owner.
    return Replaced{status.st_uid, status.st_gid, status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)};
}

// Gives the new file the owner and group of the file it replaces as far as the process may (both,
// else the group alone), then its permission bits, which the umask may have narrowed at creation.
void TakeOver(const FileDescriptor& file, const Replaced& replaced)
{
    constexpr const char* kStep = "giving the temporary file the owner and permissions of the file it replaces";
    if (::fchown(file.Get(), replaced.mOwner, replaced.mGroup) != 0) {
        if (errno != EPERM) {
            ThrowErrno(kStep);
        }
        if (::fchown(file.Get(), static_cast<uid_t>(-1), replaced.mGroup) != 0 && errno != EPERM) {
            ThrowErrno(kStep);
        }
    }
    if (::fchmod(file.Get(), replaced.mPermissions) != 0) {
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
            const int fd =
                ::openat(folder.Get(), mName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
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

} // namespace

std::filesystem::path FollowLinks(const std::filesystem::path& path)
{
    std::filesystem::path reached = path;
    for (int link = 0; link < kMaxFollowedLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(reached, error))) {
            return reached;
        }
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
    const std::filesystem::path parent = target.parent_path();
    // The folder is held open, so that the file is created, moved and removed in the same folder
    // whatever happens to the path meanwhile.
    const FileDescriptor folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        ThrowErrno("opening the folder");
    }
    const std::filesystem::path name = target.filename();
    const std::optional<Replaced> replaced = ReplacedFile(folder, name);
    TemporaryFile temporary(folder, name, replaced ? replaced->mPermissions : 0666);
    if (replaced) {
        TakeOver(temporary.File(), *replaced);
    }
    WriteAll(temporary.File(), bytes);
    if (::fsync(temporary.File().Get()) != 0 || !temporary.File().Close()) {
        ThrowErrno("writing the temporary file");
    }
    if (::renameat(folder.Get(), temporary.Name().c_str(), folder.Get(), name.c_str()) != 0) {
        ThrowErrno("moving the temporary file into place");
    }
    temporary.Keep();
}

} // namespace ko
