#include <GlimmerholdCli/PngOutput.h>

#include <GlimmerholdCli/CliError.h>

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::cli {
namespace {

constexpr int kMaxTemporaryNames = 100;
// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

// What the guarded libpng calls need; plain data only, as libpng reports errors with longjmp.
struct PngWrite {
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    png_uint_32 mWidth = 0;
    png_uint_32 mHeight = 0;
    int mBits = 8;
    png_bytep* mRows = nullptr;
    std::vector<uint8_t>* mOutput = nullptr;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    output->insert(output->end(), data, data + length);
}

void Flush(png_structp) { }

bool WritePngGuarded(PngWrite& write)
{
    if (setjmp(png_jmpbuf(write.mPng)) != 0) {
        return false;
    }
    png_set_write_fn(write.mPng, write.mOutput, &AppendBytes, &Flush);
    png_set_IHDR(write.mPng, write.mInfo, write.mWidth, write.mHeight, write.mBits, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The channels are stored as the input layer gave them, which an 8-bit PNG without a colour
    // chunk means as sRGB; said outright, readers take 16-bit channels the same way, not as linear.
    png_set_sRGB(write.mPng, write.mInfo, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(write.mPng, write.mInfo);
    png_write_image(write.mPng, write.mRows);
    png_write_end(write.mPng, nullptr);
    return true;
}

// Rows as the file stores them: RGBA, 16-bit samples big-endian.
std::vector<uint8_t> PackRows(const Image& image, int bits)
{
    const int bytes = bits / 8;
    const double scale = bits == 16 ? 65535.0 : 255.0;
    std::vector<uint8_t> rows;
    rows.reserve(image.mPixels.size() * 4 * static_cast<std::size_t>(bytes));
    for (const Argb& pixel : image.mPixels) {
        for (const float channel : {pixel[1], pixel[2], pixel[3], pixel[0]}) {
            const auto value = static_cast<unsigned>(std::lround(std::clamp(double(channel), 0.0, 1.0) * scale));
            if (bytes == 2) {
                rows.push_back(static_cast<uint8_t>(value >> 8));
            }
            rows.push_back(static_cast<uint8_t>(value & 0xFF));
        }
    }
    return rows;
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

// What a file that is neither a folder nor a regular file is, as the user knows it.
std::string_view SpecialFileKind(std::filesystem::file_type type)
{
    switch (type) {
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

// The longest file name the folder can hold.
std::size_t LongestName(const std::filesystem::path& folder)
{
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The start of name, at most size bytes, not cut inside a UTF-8 character.
std::string_view Prefix(std::string_view name, std::size_t size)
{
    if (name.size() <= size) {
        return name;
    }
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) {
        --size;
    }
    return name.substr(0, size);
}

// The owner, group and permission bits a file replacing an existing one takes over; none for a new
// file.
struct Replaced {
    uid_t mOwner = 0;
    gid_t mGroup = 0;
    mode_t mPermissions = 0;
};

std::optional<Replaced> ReplacedFile(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // The set-id and sticky bits are left out: the replacement may belong to another owner.
    return Replaced{status.st_uid, status.st_gid, status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)};
}

// Gives the new file the owner and group of the file it replaces as far as the process may (both,
// else the group alone), then its permission bits, which the umask may have narrowed at creation.
void TakeOver(int fd, const Replaced& replaced)
{
    if (::fchown(fd, replaced.mOwner, replaced.mGroup) != 0) {
        if (errno != EPERM) {
            throw std::system_error(errno, std::generic_category());
        }
        if (::fchown(fd, static_cast<uid_t>(-1), replaced.mGroup) != 0 && errno != EPERM) {
            throw std::system_error(errno, std::generic_category());
        }
    }
    if (::fchmod(fd, replaced.mPermissions) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
}

// A temporary file beside the target, removed unless kept, created with the permissions given (less
// the umask). Its name fits in the folder whenever the target's does.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, mode_t permissions)
    {
        static std::atomic<int> counter{0};
        const std::string name = target.filename().string();
        const std::size_t longest = LongestName(target.parent_path());
        for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
            const std::string tail = fmt::format(".{}-{}.tmp", ::getpid(), counter++);
            const std::size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
            mPath = target.parent_path() / fmt::format(".{}{}", Prefix(name, room), tail);
            const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
            if (fd >= 0) {
                mFd = std::make_unique<FileDescriptor>(fd);
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        throw HostError(fmt::format("Cannot create a file beside {}: {}", target.string(), std::strerror(errno)));
    }
    ~TemporaryFile()
    {
        if (!mKept) {
            mFd.reset();
            ::unlink(mPath.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    FileDescriptor& File() { return *mFd; }
    void Keep() { mKept = true; }

private:
    std::filesystem::path mPath;
    std::unique_ptr<FileDescriptor> mFd;
    bool mKept = false;
};

void WriteAll(int fd, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

// The path that path's links lead to, a new name when the last link dangles.
std::filesystem::path FollowLinks(const std::filesystem::path& output)
{
    std::filesystem::path path = output;
    for (int link = 0; link < kMaxLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            throw InputError(fmt::format("Cannot follow the link {}: {}", path.string(), error.message()));
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw InputError(fmt::format("The output {} is a chain of more than {} links", output.string(), kMaxLinks));
}

} // namespace

std::vector<uint8_t> EncodePng(const Image& image, int bitsPerChannel)
{
    std::vector<uint8_t> packed = PackRows(image, bitsPerChannel);
    const std::size_t rowSize = static_cast<std::size_t>(image.mWidth) * 4 * static_cast<std::size_t>(bitsPerChannel / 8);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.mHeight));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = packed.data() + y * rowSize;
    }
    std::vector<uint8_t> output;
    PngWrite write{};
    write.mWidth = static_cast<png_uint_32>(image.mWidth);
    write.mHeight = static_cast<png_uint_32>(image.mHeight);
    write.mBits = bitsPerChannel;
    write.mRows = rows.data();
    write.mOutput = &output;
    write.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    write.mInfo = write.mPng ? png_create_info_struct(write.mPng) : nullptr;
    const bool written = write.mInfo && WritePngGuarded(write);
    png_destroy_write_struct(&write.mPng, &write.mInfo);
    if (!written) {
        throw HostError(fmt::format("Cannot encode the {}x{} picture as PNG", image.mWidth, image.mHeight));
    }
    return output;
}

void RefuseOtherKindsOfFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
        return;
    }
    if (std::filesystem::is_directory(status)) {
        throw InputError(fmt::format("The output {} is a folder", path.string()));
    }
    throw InputError(fmt::format("The output {} is {}, not a file glimmerhold writes; -o - writes to standard output",
                                 path.string(), SpecialFileKind(status.type())));
}

std::filesystem::path ResolveOutputPath(const std::filesystem::path& path)
{
    RefuseOtherKindsOfFile(path);
    const std::filesystem::path target = FollowLinks(path);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw InputError(fmt::format("The output folder {} does not exist", folder.string()));
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw InputError(fmt::format("Cannot write into the output folder {}: {}", folder.string(), std::strerror(errno)));
    }
    const std::size_t nameSize = target.filename().native().size();
    const std::size_t longest = LongestName(folder);
    if (nameSize > longest) {
        throw InputError(fmt::format("The output name {} is {} bytes long, longer than the {} bytes a file name may "
                                     "have in {}",
                                     target.filename().string(), nameSize, longest, folder.string()));
    }
    return target;
}

void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    const std::optional<Replaced> replaced = ReplacedFile(path);
    TemporaryFile temporary(path, replaced ? replaced->mPermissions : 0666);
    try {
        if (replaced) {
            TakeOver(temporary.File().Get(), *replaced);
        }
        WriteAll(temporary.File().Get(), bytes);
        if (::fsync(temporary.File().Get()) != 0 || !temporary.File().Close()) {
            throw std::system_error(errno, std::generic_category());
        }
        std::filesystem::rename(temporary.Path(), path);
    } catch (const std::system_error& error) {
        throw HostError(fmt::format("Cannot write {}: {}", path.string(), error.code().message()));
    }
    temporary.Keep();
}

} // namespace host::cli
