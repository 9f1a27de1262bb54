#include <GlimmerholdCli/StandardStreams.h>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace host::cli {
namespace {

bool IsClosed(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// /dev/null on the closed descriptor. Were /dev/null missing, the descriptor stays closed and a file
// opened later may take it: nothing better is left.
void OpenNullOn(int descriptor)
{
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != -1 && opened != descriptor) {
        ::dup2(opened, descriptor);
        ::close(opened);
    }
}

// Waits until the descriptor takes more: one the parent left non-blocking refuses a write while a
// slow reader has not emptied the pipe. False, with errno set, when the wait itself fails.
bool AwaitWritable(int descriptor)
{
    pollfd watched{descriptor, POLLOUT, 0};
    int ready = 0;
    while ((ready = ::poll(&watched, 1, -1)) < 0 && errno == EINTR) {
    }
    return ready >= 0;
}

bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

ClosedStandardStreams OpenClosedStandardStreams()
{
    ClosedStandardStreams closed;
    bool* const flags[] = {&closed.mInput, &closed.mOutput, &closed.mError};
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (IsClosed(descriptor)) {
            *flags[descriptor] = true;
            OpenNullOn(descriptor);
        }
    }
    return closed;
}

DescriptorOutput::DescriptorOutput(int descriptor)
    : mDescriptor(descriptor)
{
    setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c)
{
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorOutput::sync()
{
    return Drain() ? 0 : -1;
}

bool DescriptorOutput::Drain()
{
    if (mError != 0) {
        return false;
    }
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t written = ::write(mDescriptor, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0 && (errno == EINTR || (IsWouldBlock(errno) && AwaitWritable(mDescriptor)))) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing without an error would never end.
            mError = written < 0 ? errno : EIO;
            return false;
        }
        next += written;
    }
    setp(mBuffer.data(), mBuffer.data() + mBuffer.size());
    return true;
}

} // namespace host::cli
