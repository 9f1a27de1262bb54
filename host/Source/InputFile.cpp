#include <GlimmerholdHost/InputFile.h>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

int OpenForReading(const std::filesystem::path& path)
{
    // Opening a terminal does not wait for it; without O_NOCTTY it could become the controlling
    // terminal of a process that has none.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    return fd;
}

} // namespace

InputFile::InputFile(const std::filesystem::path& path)
    : mBuffer(OpenForReading(path), std::ios::in)
    , mStream(&mBuffer)
{
    struct stat status {};
    mFolder = ::fstat(mBuffer.fd(), &status) == 0 && S_ISDIR(status.st_mode);
    mTerminal = ::isatty(mBuffer.fd()) != 0;
}

} // namespace host
