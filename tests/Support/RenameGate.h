#pragma once

#include "Support/OwnedDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko::test {

// The signals whose default action ends the process and that a process can catch: those the file
// replacement library removes its temporary file on.
inline constexpr std::array kSignalsThatEndTheProcess{SIGALRM, SIGHUP,  SIGINT,    SIGPIPE, SIGQUIT,
                                                      SIGTERM, SIGUSR1, SIGUSR2,   SIGPROF, SIGVTALRM,
                                                      SIGXCPU, SIGXFSZ, SIGPOLL};

// A child process whose chosen system calls each wait for the test: the test can stop the child in
// one of them, look at what the child has done so far and at what the call is about to do, and act
// there (send a signal, fail the call). The child is held by the kernel in the call, not by timing.
class SyscallGate {
public:
    // A call the child is held in.
    struct Call {
        std::uint64_t mId = 0;
        pid_t mThread = -1;
        long mNumber = -1;
        std::array<std::uint64_t, 6> mArguments{};

        // The text the argument points to.
        std::string Text(std::size_t argument) const { return ReadString(mThread, mArguments[argument]); }
        // The file or folder that the argument, a file descriptor, stands for ("" when none).
        std::string PathOf(std::size_t argument) const
        {
            const int descriptor = static_cast<int>(mArguments[argument]);
            const std::string link =
                "/proc/" + std::to_string(mThread) +
                (descriptor == AT_FDCWD ? std::string("/cwd") : "/fd/" + std::to_string(descriptor));
            std::error_code error;
            return std::filesystem::read_symlink(link, error).string();
        }
    };

    // Forks a child that runs body, which ends with _exit or an exec (the gate outlives an exec), and
    // whose calls of the given numbers (those of every thread it starts) wait for the test. The child
    // starts with kSignalsThatEndTheProcess at their defaults and unblocked, whatever the test
    // inherited.
    SyscallGate(const std::function<void()>& body, const std::vector<long>& calls)
    {
        int sockets[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            ADD_FAILURE() << "socketpair: " << std::strerror(errno);
            return;
        }
        const OwnedDescriptor parentSide(sockets[0]);
        {
            const OwnedDescriptor childSide(sockets[1]);
            mChild = ::fork();
            if (mChild == 0) {
                sigset_t signals;
                sigemptyset(&signals);
                for (const int signal : kSignalsThatEndTheProcess) {
                    std::signal(signal, SIG_DFL);
                    sigaddset(&signals, signal);
                }
                ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
                const int listener = InstallFilter(calls);
                if (listener < 0 || !SendDescriptor(childSide.Get(), listener) || ::close(listener) != 0) {
                    ::_exit(126);
                }
                body();
                ::_exit(0);
            }
        }
        if (mChild > 0) {
            mListener = OwnedDescriptor(ReceiveDescriptor(parentSide.Get()));
            // Readable once the child has ended; the listener tells only once the child is reaped.
            mChildEnd = OwnedDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, mChild, 0)));
        }
        if (mListener.Get() < 0 || mChildEnd.Get() < 0) {
            ADD_FAILURE() << "the child could not set up the gate";
        }
    }

    ~SyscallGate()
    {
        if (mChild > 0 && !mReaped) {
            ::kill(mChild, SIGKILL);
            Finish();
        }
    }
    SyscallGate(const SyscallGate&) = delete;
    SyscallGate& operator=(const SyscallGate&) = delete;

    pid_t Child() const { return mChild; }

    // Lets every call through until stop accepts one: true with the child held there, false once the
    // child has ended.
    bool PassUntil(const std::function<bool(const Call&)>& stop)
    {
        seccomp_notif_sizes sizes{};
        if (mListener.Get() < 0 || mChildEnd.Get() < 0 ||
            ::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) {
            return false;
        }
        for (;;) {
            std::array<pollfd, 2> events{pollfd{mListener.Get(), POLLIN, 0}, pollfd{mChildEnd.Get(), POLLIN, 0}};
            if (::poll(events.data(), events.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if ((events[0].revents & POLLIN) == 0) {
                return false;
            }
            std::vector<std::byte> buffer(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
            auto* notification = reinterpret_cast<seccomp_notif*>(buffer.data());
            // A caller interrupted before it was received is gone: wait for the next.
            if (::ioctl(mListener.Get(), SECCOMP_IOCTL_NOTIF_RECV, notification) != 0) {
                continue;
            }
            Call call;
            call.mId = notification->id;
            call.mThread = static_cast<pid_t>(notification->pid);
            call.mNumber = notification->data.nr;
            std::copy(std::begin(notification->data.args), std::end(notification->data.args), call.mArguments.begin());
            if (stop(call)) {
                mStopped = notification->id;
                return true;
            }
            Respond(notification->id, 0);
        }
    }

    // Lets the call the child is held in go on.
    void Release() { Respond(mStopped, 0); }

    // Lets a call the child was held in go on, though PassUntil has stopped it in another since.
    void Release(const Call& call) { Respond(call.mId, 0); }

    // Fails the call the child is held in with error (an errno value).
    void Fail(int error) { Respond(mStopped, error); }

    // Lets every call through until the child ends, and returns its wait status; observe, when given,
    // sees each call before it goes on. A call the child is held in stays held until a signal
    // interrupts it: Release or Fail it first.
    int Finish(const std::function<void(const Call&)>& observe = {})
    {
        PassUntil([&](const Call& call) {
            if (observe) {
                observe(call);
            }
            return false;
        });
        int status = 0;
        while (::waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
        mReaped = true;
        return status;
    }

private:
    // Every call of the given numbers of this process and what it starts waits for the listener that
    // is returned.
    static int InstallFilter(const std::vector<long>& calls)
    {
        std::vector<sock_filter> filter;
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        for (std::size_t index = 0; index < calls.size(); ++index) {
            // Past the comparisons left and the instruction that allows the call, to the notification.
            const auto toNotify = static_cast<unsigned char>(calls.size() - index);
            const auto number = static_cast<std::uint32_t>(calls[index]);
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, toNotify, 0));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
            return -1;
        }
        return static_cast<int>(
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    }

    // A message of one byte with room for one file descriptor beside it.
    struct DescriptorMessage {
        DescriptorMessage()
        {
            mMessage.msg_iov = &mData;
            mMessage.msg_iovlen = 1;
            mMessage.msg_control = mControl.data();
            mMessage.msg_controllen = mControl.size();
        }
        DescriptorMessage(const DescriptorMessage&) = delete;
        DescriptorMessage& operator=(const DescriptorMessage&) = delete;

        char mByte = 0;
        iovec mData{&mByte, 1};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> mControl{};
        msghdr mMessage{};
    };

    static bool SendDescriptor(int socket, int descriptor)
    {
        DescriptorMessage message;
        cmsghdr* header = CMSG_FIRSTHDR(&message.mMessage);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
        return ::sendmsg(socket, &message.mMessage, 0) == 1;
    }

    static int ReceiveDescriptor(int socket)
    {
        DescriptorMessage message;
        if (::recvmsg(socket, &message.mMessage, MSG_CMSG_CLOEXEC) != 1) {
            return -1;
        }
        const cmsghdr* header = CMSG_FIRSTHDR(&message.mMessage);
        if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
            return -1;
        }
        int descriptor = -1;
        std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
        return descriptor;
    }

    // The text at address in the memory of thread, read in pieces that never cross a page.
    static std::string ReadString(pid_t thread, std::uint64_t address)
    {
        const OwnedDescriptor memory(
            ::open(("/proc/" + std::to_string(thread) + "/mem").c_str(), O_RDONLY | O_CLOEXEC));
        std::string text;
        constexpr std::uint64_t kPiece = 256;
        while (memory.Get() >= 0 && text.size() < PATH_MAX) {
            std::array<char, kPiece> piece;
            const ssize_t read =
                ::pread(memory.Get(), piece.data(), kPiece - address % kPiece, static_cast<off_t>(address));
            if (read <= 0) {
                break;
            }
            const char* end = std::find(piece.data(), piece.data() + read, '\0');
            text.append(piece.data(), static_cast<std::size_t>(end - piece.data()));
            if (end != piece.data() + read) {
                break;
            }
            address += static_cast<std::uint64_t>(read);
        }
        return text;
    }

    void Respond(std::uint64_t id, int error)
    {
        seccomp_notif_resp response{};
        response.id = id;
        if (error == 0) {
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        } else {
            response.val = -1;
            response.error = -error;
        }
        ::ioctl(mListener.Get(), SECCOMP_IOCTL_NOTIF_SEND, &response);
    }

    pid_t mChild = -1;
    OwnedDescriptor mListener;
    OwnedDescriptor mChildEnd;
    std::uint64_t mStopped = 0;
    bool mReaped = false;
};

// A child process whose every rename waits for the test: the test can stop the child just before a
// finished file takes its place, and act while its temporary file exists (send a signal, fail the
// rename, look at the folder).
class RenameGate : public SyscallGate {
public:
    explicit RenameGate(const std::function<void()>& body)
        : SyscallGate(body, {__NR_rename, __NR_renameat, __NR_renameat2})
    {
    }

    // Lets every other rename through and returns once the child is about to rename a file to name
    // (a file name, without its folder); false when the child ended first.
    bool WaitForRenameTo(const std::string& name)
    {
        return PassUntil([&](const Call& call) {
            return std::filesystem::path(call.Text(call.mNumber == __NR_rename ? 1 : 3)).filename() == name;
        });
    }
};

// A child process whose every fsync waits for the test: the test can fail the sync of a folder once
// a replaced file has taken its place there.
class SyncGate : public SyscallGate {
public:
    explicit SyncGate(const std::function<void()>& body)
        : SyscallGate(body, {__NR_fsync})
    {
    }

    // Lets every other sync through and returns once the child is about to sync folder; false when the
    // child ended first.
    bool WaitForSyncOf(const std::filesystem::path& folder)
    {
        const std::string path = std::filesystem::canonical(folder).string();
        return PassUntil([&](const Call& call) { return call.PathOf(0) == path; });
    }
};

} // namespace ko::test
