#include <GlimmerholdCli/PngOutput.h>

#include <GlimmerholdCli/CliError.h>

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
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

// A temporary file beside the target, created with the permissions a new file gets, removed unless
// kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target)
    {
        static std::atomic<int> counter{0};
        for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
            mPath = target.parent_path() /
                    fmt::format(".{}.{}-{}.tmp", target.filename().string(), ::getpid(), counter++);
            const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

std::filesystem::path ResolveOutputPath(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) {
        throw InputError(fmt::format("The output {} is a folder", path.string()));
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw InputError(fmt::format("The output {} is not a regular file; -o - writes to standard output",
                                     path.string()));
    }
    const std::filesystem::path target = FollowLinks(path);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!std::filesystem::is_directory(folder, error)) {
        throw InputError(fmt::format("The output folder {} does not exist", folder.string()));
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        throw InputError(fmt::format("Cannot write into the output folder {}: {}", folder.string(), std::strerror(errno)));
    }
    return target;
}

void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    TemporaryFile temporary(path);
    try {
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
