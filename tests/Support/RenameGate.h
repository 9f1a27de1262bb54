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

// A child process whose every rename waits for the test: the test can stop the child just before a
// finished file takes its place, and act while its temporary file exists (send a signal, fail the
// rename, look at the folder). The child is held by the kernel in the call, not by timing.
class RenameGate {
public:
    // Forks a child that runs body, which ends with _exit or an exec (the gate outlives an exec).
    // The child starts with SIGINT, SIGTERM and SIGHUP at their defaults, whatever the test inherited.
    explicit RenameGate(const std::function<void()>& body)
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
                for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
                    std::signal(signal, SIG_DFL);
                }
                const int listener = InstallFilter();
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

    ~RenameGate()
    {
        if (mChild > 0 && !mReaped) {
            ::kill(mChild, SIGKILL);
            Finish();
        }
    }
    RenameGate(const RenameGate&) = delete;
    RenameGate& operator=(const RenameGate&) = delete;

    pid_t Child() const { return mChild; }

    // Lets every other rename through and returns once the child is about to rename a file to name
    // (a file name, without its folder); false when the child ended first.
    bool WaitForRenameTo(const std::string& name)
    {
        return PassRenamesUntil([&](const std::filesystem::path& newName) { return newName.filename() == name; });
    }

    // Lets the rename the child is stopped in go on.
    void Release() { Respond(mStopped, 0); }

    // Fails the rename the child is stopped in with error (an errno value).
    void Fail(int error) { Respond(mStopped, error); }

    // Lets every rename through until the child ends, and returns its wait status.
    int Finish()
    {
        PassRenamesUntil([](const std::filesystem::path&) { return false; });
        int status = 0;
        while (::waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
        mReaped = true;
        return status;
    }

private:
    // Answers the child's renames, letting them through, until one goes to a name that stop accepts:
    // true with the child stopped there, false once the child has ended.
    bool PassRenamesUntil(const std::function<bool(const std::filesystem::path&)>& stop)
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
            const bool plain = notification->data.nr == __NR_rename;
            if (stop(ReadString(notification->pid, notification->data.args[plain ? 1 : 3]))) {
                mStopped = notification->id;
                return true;
            }
            Respond(notification->id, 0);
        }
    }

    // Every rename, renameat and renameat2 of this process and what it starts waits for the listener
    // that is returned.
    static int InstallFilter()
    {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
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

} // namespace ko::test
