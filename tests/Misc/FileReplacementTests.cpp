#include <PluginBase/Misc/FileReplacement.h>

#include "Misc/FileTestUtil.h"
#include "Support/OrdinaryUser.h"
#include "Support/OwnedDescriptor.h"
#include "Support/RenameGate.h"
#include "Support/ReplacementTrace.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using test::FileNamesIn;
using test::InodeOf;
using test::PermissionsOf;
using test::ReadBytes;
using test::Replace;
using test::WriteBytes;

// Whether the process has a handler for signal, as its status shows.
bool Catches(pid_t process, int signal)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
        }
    }
    return false;
}

std::string NameOf(int signal)
{
    return std::string("SIG") + ::sigabbrev_np(signal);
}

void ExitWith42(int) { ::_exit(42); }

// Set by a handler of the process's own that only takes note of the signal and returns, as a host
// that shuts down gracefully has.
volatile sig_atomic_t gNoted = 0;

void TakeNote(int signal) { gNoted = signal; }

void TakeNoteWithDetails(int signal, siginfo_t*, void*) { TakeNote(signal); }

// Installs TakeNote (or TakeNoteWithDetails under SA_SIGINFO) for signal.
void InstallTakeNote(int signal, int flags)
{
    struct sigaction action {};
    if ((flags & SA_SIGINFO) != 0) {
        action.sa_sigaction = &TakeNoteWithDetails;
    } else {
        action.sa_handler = &TakeNote;
    }
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// The disposition the process set for a signal, which the replacement must leave as it is.
struct sigaction gDispositionSet {};

void KeepDispositionOf(int signal) { ::sigaction(signal, nullptr, &gDispositionSet); }

bool IsDispositionKept(int signal)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler == gDispositionSet.sa_handler && now.sa_flags == gDispositionSet.sa_flags;
}

void NoCoreDumps()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

// The wait status of a child that runs body, which ends with _exit, with the signals that end a
// process at their defaults.
int StatusOfChild(const std::function<void()>& body)
{
    test::SyscallGate child(body, {});
    return child.Finish();
}

std::string DescribeStatus(int status)
{
    return WIFSIGNALED(status) ? std::string("ended by ") + ::strsignal(WTERMSIG(status))
                               : "exit code " + std::to_string(WEXITSTATUS(status));
}

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(mPath, "old content");
        ASSERT_EQ(::chmod(mPath.c_str(), 0640), 0);
    }

    // In a child: runs setUp, replaces the file and exits with 0 once written, 2 when the write failed.
    [[noreturn]] void ReplaceAndExit(const std::function<void()>& setUp) const
    {
        test::ReplaceAndExit(mPath, "new content", setUp);
    }

    // Replaces the file in a child stopped before the new file takes its place.
    std::unique_ptr<test::RenameGate> StartWriting()
    {
        return std::make_unique<test::RenameGate>([this] {
            NoCoreDumps();
            ReplaceAndExit({});
        });
    }

    // Replaces the file in a child whose calls trace follows, after setUp there; the child's wait
    // status.
    int ReplaceTraced(test::ReplacementTrace& trace, const std::function<void()>& setUp = {})
    {
        test::SyscallGate gate([&] { ReplaceAndExit(setUp); }, test::ReplacementTrace::Calls());
        return gate.Finish([&](const test::SyscallGate::Call& call) { trace(call); });
    }

    test::TempDir mFolder;
    const std::filesystem::path mPath = mFolder.Path() / "out.bin";
};

// Replacing a file of another group than the process's: the temporary file is created with no group
// or other bits, takes the group, then the bits, and the folder is synced once it has taken its
// place, so that a power loss cannot bring the old content back.
TEST_F(FileReplacementTest, TheTemporaryFileIsPrivateUntilItHasTheGroupAndTheFolderIsSyncedAfterTheMove)
{
    const std::optional<gid_t> other = test::OtherGroup();
    ASSERT_TRUE(other) << "the process belongs to no group but its own, and cannot give a file another";
    const gid_t group = *other;
    ASSERT_EQ(::chown(mPath.c_str(), static_cast<uid_t>(-1), group), 0) << std::strerror(errno);
    struct stat replaced {};
    ASSERT_EQ(::stat(mPath.c_str(), &replaced), 0);
    test::ReplacementTrace trace(mFolder.Path(), replaced);
    const int status = ReplaceTraced(trace);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    test::ExpectReplacedInPrivate(trace, mPath, group);
    EXPECT_EQ(ReadBytes(mPath), "new content");
}

// A process that may not give the new file the old one's owner or group (not root, not of the group)
// narrows its bits so that nobody, of any group, may do more with it than before.
TEST_F(FileReplacementTest, WhereTheOwnerOrGroupCannotBeGivenNobodyGetsMoreThanBefore)
{
    ASSERT_EQ(::geteuid(), 0u) << "writing as another user, of chosen groups, needs root";
    constexpr uid_t kUser = 65534;
    constexpr gid_t kUsersGroup = 65534;
    constexpr gid_t kMemberGroup = 4243;
    constexpr gid_t kOtherGroup = 4242;
    ASSERT_EQ(::chown(mFolder.Path().c_str(), kUser, kUsersGroup), 0);
    const struct {
        uid_t owner;
        gid_t group;
        mode_t permissions;
        gid_t groupAfter;
        mode_t permissionsAfter;
    } cases[] = {
        {kUser, kMemberGroup, 0640, kMemberGroup, 0640},
        {kUser, kOtherGroup, 0640, kUsersGroup, 0600},
        {kUser, kOtherGroup, 0644, kUsersGroup, 0604},
        {kUser, kOtherGroup, 0604, kUsersGroup, 0600},
        {kUser, kOtherGroup, 0660, kUsersGroup, 0600},
        {0, kMemberGroup, 0660, kMemberGroup, 0660},
        {0, kMemberGroup, 0464, kMemberGroup, 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{:04o} of user {} and group {}", c.permissions, c.owner, c.group));
        WriteBytes(mPath, "old content");
        ASSERT_EQ(::chown(mPath.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(mPath.c_str(), c.permissions), 0);
        struct stat replaced {};
        ASSERT_EQ(::stat(mPath.c_str(), &replaced), 0);
        test::ReplacementTrace trace(mFolder.Path(), replaced);
        const int status = ReplaceTraced(trace, [] {
            const gid_t groups[] = {kMemberGroup};
            if (::setgroups(1, groups) != 0 || ::setresgid(kUsersGroup, kUsersGroup, kUsersGroup) != 0 ||
                ::setresuid(kUser, kUser, kUser) != 0) {
                ::_exit(4);
            }
        });

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_THAT(trace.Wider(), IsEmpty());
        struct stat written {};
        ASSERT_EQ(::stat(mPath.c_str(), &written), 0);
        EXPECT_EQ(written.st_uid, kUser);
        EXPECT_EQ(written.st_gid, c.groupAfter);
        EXPECT_EQ(written.st_mode & 07777, c.permissionsAfter);
        EXPECT_EQ(ReadBytes(mPath), "new content");
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
    }
}

// Every signal that ends a process by default and can be caught, while the process leaves it at its
// default, removes the unfinished file and then ends the process by the signal.
TEST_F(FileReplacementTest, ASignalAtItsDefaultRemovesTheTemporaryFileAndEndsTheProcess)
{
    for (const int signal : test::kSignalsThatEndTheProcess) {
        SCOPED_TRACE(NameOf(signal));
        SetUp();
        const auto gate = StartWriting();
        ASSERT_TRUE(gate->WaitForRenameTo("out.bin"));
        const std::set<std::string> during = FileNamesIn(mFolder.Path());
        ASSERT_EQ(during.size(), 2u);
        const std::string& temporary = *during.begin();
        EXPECT_THAT(temporary, MatchesRegex("\\.out\\.bin\\.[0-9]+-[0-9]+\\.tmp"));
        EXPECT_EQ(PermissionsOf(mFolder.Path() / temporary), 0640u) << "the permissions come before the content";

        ASSERT_EQ(::kill(gate->Child(), signal), 0);
        const int status = gate->Finish();

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << DescribeStatus(status);
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
        EXPECT_EQ(ReadBytes(mPath), "old content");
        EXPECT_EQ(PermissionsOf(mPath), 0640u);
    }
}

// The handlers stand in for the defaults only while a file is written, and never for a signal the
// process handles or ignores.
TEST_F(FileReplacementTest, TheHandlersAreInPlaceOnlyWhileAFileIsWritten)
{
    const auto dispositionsAsBefore = [] {
        struct sigaction interrupt {}, terminate {}, hangUp {}, quit {};
        ::sigaction(SIGINT, nullptr, &interrupt);
        ::sigaction(SIGTERM, nullptr, &terminate);
        ::sigaction(SIGHUP, nullptr, &hangUp);
        ::sigaction(SIGQUIT, nullptr, &quit);
        return interrupt.sa_handler == SIG_DFL && terminate.sa_handler == &ExitWith42 &&
               hangUp.sa_handler == SIG_IGN && quit.sa_handler == SIG_DFL;
    };
    test::RenameGate gate([&] {
        std::signal(SIGTERM, &ExitWith42);
        std::signal(SIGHUP, SIG_IGN);
        Replace(mPath, "new content");
        ::_exit(dispositionsAsBefore() ? 0 : 1);
    });
    ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
    for (const int signal : test::kSignalsThatEndTheProcess) {
        EXPECT_EQ(Catches(gate.Child(), signal), signal != SIGHUP) << NameOf(signal);
    }
    gate.Release();
    const int status = gate.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dispositions are put back: " << status;
    EXPECT_EQ(ReadBytes(mPath), "new content");
    EXPECT_FALSE(Catches(::getpid(), SIGUSR1)) << "the test itself is left as it was";
}

// What SIGTERM does when it arrives during a save, for each disposition the process may have given
// it: only the default is taken over, to remove the unfinished file; any other is the process's.
TEST_F(FileReplacementTest, ASignalTheProcessHandlesOrIgnoresIsLeftToIt)
{
    enum class Outcome {
        // Ends by SIGTERM, the unfinished file removed.
        kEndsBySignal,
        // The write completes, the disposition as the process set it, and its handler ran.
        kCompletes,
        // The write completes, the signal ignored.
        kCompletesIgnored,
        // The process's own handler ends it: the unfinished file stays, as after SIGKILL.
        kEndsByItsHandler,
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        Outcome outcome;
        // Whether the process sets its handler over the library's while the file is written.
        bool setOverDuringTheSave = false;
    };
    const auto setTo = [](void (*handler)(int), int flags) {
        return [=] {
            struct sigaction action {};
            action.sa_handler = handler;
            action.sa_flags = flags;
            ::sigaction(SIGTERM, &action, nullptr);
        };
    };
    const Case cases[] = {
        {"at its default", {}, Outcome::kEndsBySignal},
        {"at its default after a one-shot handler of the signal's details has run",
         [] {
             InstallTakeNote(SIGTERM, SA_SIGINFO | SA_RESETHAND);
             ::raise(SIGTERM);
             struct sigaction after {};
             ::sigaction(SIGTERM, nullptr, &after);
             if (gNoted != SIGTERM || after.sa_handler != SIG_DFL || (after.sa_flags & SA_SIGINFO) == 0) {
                 ::_exit(5);
             }
             gNoted = 0;
         },
         Outcome::kEndsBySignal},
        {"ignored", setTo(SIG_IGN, 0), Outcome::kCompletesIgnored},
        {"ignored, SA_SIGINFO left in the flags", setTo(SIG_IGN, SA_SIGINFO), Outcome::kCompletesIgnored},
        {"handled, calls restarted", [] { InstallTakeNote(SIGTERM, SA_RESTART); }, Outcome::kCompletes},
        {"handled, calls interrupted", [] { InstallTakeNote(SIGTERM, 0); }, Outcome::kCompletes},
        {"handled with the signal's details", [] { InstallTakeNote(SIGTERM, SA_SIGINFO | SA_RESTART); },
         Outcome::kCompletes},
        {"handled by a handler that ends the process", setTo(&ExitWith42, 0), Outcome::kEndsByItsHandler},
        {"handled by a handler set over the library's during the save", {}, Outcome::kCompletes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave its temporary file behind.
        std::filesystem::remove_all(mFolder.Path());
        std::filesystem::create_directory(mFolder.Path());
        SetUp();
        test::RenameGate gate([&] {
            NoCoreDumps();
            if (c.setUp) {
                c.setUp();
            }
            KeepDispositionOf(SIGTERM);
            struct sigaction setOver {};
            setOver.sa_handler = [](int) {
                InstallTakeNote(SIGTERM, SA_RESTART);
                KeepDispositionOf(SIGTERM);
            };
            ::sigaction(SIGRTMIN, &setOver, nullptr);
            try {
                Replace(mPath, "new content");
            } catch (...) {
                ::_exit(2);
            }
            const bool handled = gDispositionSet.sa_handler != SIG_IGN;
            ::_exit(handled && gNoted != SIGTERM ? 3 : !IsDispositionKept(SIGTERM) ? 4 : 0);
        });
        ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
        if (c.setOverDuringTheSave) {
            ASSERT_EQ(::kill(gate.Child(), SIGRTMIN), 0);
            ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
        }
        ASSERT_EQ(::kill(gate.Child(), SIGTERM), 0);
        // A signal that is ignored leaves the rename held; any other interrupts it.
        if (c.outcome == Outcome::kCompletesIgnored) {
            gate.Release();
        }
        const int status = gate.Finish();

        switch (c.outcome) {
        case Outcome::kEndsBySignal:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << DescribeStatus(status);
            EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
            EXPECT_EQ(ReadBytes(mPath), "old content");
            break;
        case Outcome::kCompletes:
        case Outcome::kCompletesIgnored:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
            EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
            EXPECT_EQ(ReadBytes(mPath), "new content");
            EXPECT_EQ(PermissionsOf(mPath), 0640u);
            break;
        case Outcome::kEndsByItsHandler:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << DescribeStatus(status);
            EXPECT_EQ(FileNamesIn(mFolder.Path()).size(), 2u) << "nothing runs before the process's handler";
            EXPECT_EQ(ReadBytes(mPath), "old content");
            break;
        }
    }
}

// A process that runs an interval timer gets SIGALRM a thousand times a second, to a handler that
// returns: every replacement, small or large, is written whole.
TEST_F(FileReplacementTest, SavesUnderAThousandTimerSignalsASecondAllSucceed)
{
    static volatile sig_atomic_t ticks = 0;
    const int status = StatusOfChild([&] {
        struct sigaction tick {};
        tick.sa_handler = [](int) { ticks = ticks + 1; };
        tick.sa_flags = SA_RESTART;
        ::sigaction(SIGALRM, &tick, nullptr);
        const itimerval everyMillisecond{{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &everyMillisecond, nullptr);
        for (const std::size_t size : {std::size_t{4} << 10, std::size_t{4} << 20}) {
            for (int save = 0; save < 20; ++save) {
                const std::string content(size, static_cast<char>('a' + save));
                try {
                    Replace(mPath, content);
                } catch (...) {
                    ::_exit(2);
                }
                if (ReadBytes(mPath) != content) {
                    ::_exit(3);
                }
            }
        }
        ::_exit(ticks > 0 ? 0 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
    EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
}

// Two threads save over and over when SIGTERM arrives. The handler that removes their files is held
// before it ends the process, while the other thread goes on saving: it makes no new temporary file,
// which the end would leave behind.
TEST_F(FileReplacementTest, OnceASignalEndsTheProcessNoThreadMakesATemporaryFile)
{
    const std::filesystem::path files[] = {mFolder.Path() / "a.bin", mFolder.Path() / "b.bin"};
    for (const auto& file : files) {
        WriteBytes(file, "old content");
    }
    int failures[2] = {-1, -1};
    ASSERT_EQ(::pipe2(failures, O_CLOEXEC), 0);
    const test::OwnedDescriptor failuresRead(failures[0]);
    const test::OwnedDescriptor failuresWrite(failures[1]);
    test::SyscallGate gate(
        [&] {
            NoCoreDumps();
            const auto saveOverAndOver = [&](const std::filesystem::path& file) {
                for (;;) {
                    try {
                        Replace(file, "new content");
                    } catch (...) {
                        ::write(failuresWrite.Get(), "!", 1);
                    }
                }
            };
            std::thread first(saveOverAndOver, files[0]);
            std::thread second(saveOverAndOver, files[1]);
            first.join();
        },
        {__NR_openat, __NR_write, __NR_tgkill, __NR_rename, __NR_renameat, __NR_renameat2});
    std::optional<test::SyscallGate::Call> renaming;
    ASSERT_TRUE(gate.PassUntil([&](const test::SyscallGate::Call& call) {
        if (call.mNumber == __NR_rename || call.mNumber == __NR_renameat || call.mNumber == __NR_renameat2) {
            renaming = call;
        }
        return renaming.has_value();
    }));
    // Sent while a file is held in its rename, and so registered: the handlers are installed only while
    // a file is, and a rename let go first could finish the last one before the signal arrives, which
    // would then end the process by default.
    ASSERT_EQ(::kill(gate.Child(), SIGTERM), 0);
    // The handler, once it has removed the files, is held as it raises the signal again.
    std::optional<test::SyscallGate::Call> ending;
    ASSERT_TRUE(gate.PassUntil([&](const test::SyscallGate::Call& call) {
        if (call.mNumber == __NR_tgkill) {
            ending = call;
        }
        return ending.has_value();
    }));
    // The thread the handler did not interrupt goes on from its rename, whose file is gone.
    gate.Release(*renaming);
    bool created = false;
    int failed = 0;
    const bool stopped = gate.PassUntil([&](const test::SyscallGate::Call& call) {
        if (call.mNumber == __NR_openat && (call.mArguments[2] & O_CREAT) != 0 &&
            test::ReplacementTrace::IsTemporary(std::filesystem::path(call.Text(1)).filename().string())) {
            created = true;
            return true;
        }
        return call.mNumber == __NR_write && static_cast<int>(call.mArguments[0]) == failuresWrite.Get() &&
               ++failed == 4;
    });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(created) << "a thread made a temporary file after the handler removed them";
    gate.Release();
    gate.Release(*ending);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << DescribeStatus(status);
    EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("a.bin", "b.bin", "out.bin"));
}

// A child forked while its parent writes a file, ended by a signal, leaves the parent's temporary
// file alone: it is the parent's to finish or remove.
TEST_F(FileReplacementTest, AForkedChildLeavesItsParentsTemporaryFileAlone)
{
    int temporaryExists[2] = {-1, -1};
    ASSERT_EQ(::pipe2(temporaryExists, O_CLOEXEC), 0);
    const test::OwnedDescriptor waitFor(temporaryExists[0]);
    const test::OwnedDescriptor tell(temporaryExists[1]);
    test::RenameGate gate([&] {
        NoCoreDumps();
        std::thread writer([&] { Replace(mPath, "new content"); });
        writer.detach();
        char byte = 0;
        if (::read(waitFor.Get(), &byte, 1) != 1) {
            ::_exit(4);
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::raise(SIGTERM);
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool endedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        // The writer is held in its rename: the parent ends without it.
        ::_exit(!endedBySignal ? 3 : FileNamesIn(mFolder.Path()).size() != 2 ? 5 : 0);
    });
    ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
    ASSERT_EQ(::write(tell.Get(), "!", 1), 1);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
    EXPECT_EQ(ReadBytes(mPath), "old content");
}

// The module's ReplaceFile, loaded from the module; nothing when it cannot be loaded.
using ReplaceFunction = int (*)(const char*, const char*);

ReplaceFunction LoadReplaceFile(void*& module)
{
    module = ::dlopen(KO_REPLACEMENT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<ReplaceFunction>(::dlsym(module, "ReplaceFile")) : nullptr;
}

bool IsLoaded(const char* module)
{
    void* const handle = ::dlopen(module, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    return handle != nullptr;
}

// A module that saved with nothing set over its handler is gone once closed, so that a host that
// loads it again from the same path gets the file's code then.
TEST_F(FileReplacementTest, AModuleThatSavedUnloadsWhenClosed)
{
    const int status = StatusOfChild([&] {
        void* module = nullptr;
        if (LoadReplaceFile(module) == nullptr) {
            ::_exit(4);
        }
        ::dlclose(module);
        if (IsLoaded(KO_REPLACEMENT_MODULE_PATH)) {
            ::_exit(5);
        }
        const ReplaceFunction replace = LoadReplaceFile(module);
        if (replace == nullptr || replace(mPath.c_str(), "new content") != 0) {
            ::_exit(2);
        }
        ::dlclose(module);
        ::_exit(IsLoaded(KO_REPLACEMENT_MODULE_PATH) ? 3 : 0);
    });

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << DescribeStatus(status) << " (3: still loaded after a save, 5: even without one)";
    EXPECT_EQ(ReadBytes(mPath), "new content");
}

// A module whose copy found a handler of the process's own set over its handler when the save ended
// stays loaded when closed: that handler, which passes signals on to the module's, never calls into
// unmapped code (the host's unloading of a module is its dlclose). The module's handler stood for
// the signal's default, so the signal passed on to it ends the process by the signal; were the
// module unloaded, it would end it by SIGSEGV (under AddressSanitizer, with exit code 1).
TEST_F(FileReplacementTest, AModuleWhoseHandlerIsChainedStaysLoadedWhenClosed)
{
    static struct sigaction chainedTo {};
    test::RenameGate gate([&] {
        NoCoreDumps();
        void* module = nullptr;
        const ReplaceFunction replace = LoadReplaceFile(module);
        if (replace == nullptr) {
            ::_exit(4);
        }
        // On a signal that the test sends while the module writes, a handler of the process's own is
        // set over the module's, passing SIGINT on to it.
        struct sigaction setOver {};
        setOver.sa_handler = [](int) {
            struct sigaction handler {};
            handler.sa_sigaction = [](int signal, siginfo_t* info, void* context) {
                chainedTo.sa_sigaction(signal, info, context);
            };
            handler.sa_flags = SA_SIGINFO | SA_RESTART;
            ::sigaction(SIGINT, &handler, &chainedTo);
        };
        setOver.sa_flags = SA_RESTART;
        ::sigaction(SIGRTMIN, &setOver, nullptr);
        if (replace(mPath.c_str(), "new content") != 0) {
            ::_exit(2);
        }
        ::dlclose(module);
        Dl_info chained{};
        if (::dladdr(reinterpret_cast<void*>(chainedTo.sa_sigaction), &chained) == 0 ||
            std::strstr(chained.dli_fname, "FileReplacementModule") == nullptr) {
            ::_exit(6);
        }
        ::raise(SIGINT);
        ::_exit(3);
    });
    ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
    ASSERT_EQ(::kill(gate.Child(), SIGRTMIN), 0);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << "the chained handler calls the module's: " << DescribeStatus(status);
    EXPECT_EQ(ReadBytes(mPath), "new content");
}

// A write that fails leaves the file as it was, says which step failed, and leaves nothing beside it.
TEST_F(FileReplacementTest, AFailedReplacementKeepsTheFileAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool failRename;
        int error;
        const char* step;
    } cases[] = {
        {"a full disk as the file is moved into place", {}, true, ENOSPC, "moving the temporary file into place"},
        {"a file larger than the process may write",
         [] {
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{4, 4};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         false, EFBIG, "writing the temporary file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::RenameGate gate([&] {
            if (c.setUp) {
                c.setUp();
            }
            try {
                Replace(mPath, "new content");
            } catch (const std::system_error& e) {
                ::_exit(e.code().value() == c.error && std::string_view(e.what()).starts_with(c.step) ? 0 : 1);
            }
            ::_exit(3);
        });
        if (c.failRename) {
            ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
            gate.Fail(c.error);
        }
        const int status = gate.Finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
        EXPECT_EQ(ReadBytes(mPath), "old content");
    }
}

// Sets or clears the immutable flag of a file; false where the file system has no such flag.
bool SetImmutable(const std::filesystem::path& path, bool immutable)
{
    const test::OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    int flags = 0;
    if (file.Get() < 0 || ::ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) != 0) {
        return false;
    }
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(file.Get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// A file the process may not write is kept, as the shell's ">" keeps it, whatever says so (its bits,
// its immutable flag), also behind a link: it keeps its bytes, bits and inode, and nothing is created
// beside it. Root writes a read-only file as the shell lets it, and a file made writable again is
// replaced.
TEST_F(FileReplacementTest, AFileTheProcessMayNotWriteIsKept)
{
    ASSERT_EQ(::geteuid(), 0u) << "writing as an ordinary user, and as root, needs root";
    const std::filesystem::path link = mFolder.Path() / "link.bin";
    std::filesystem::create_symlink("out.bin", link);
    test::GiveToOrdinaryUser(mFolder.Path());
    test::GiveToOrdinaryUser(link);
    const struct {
        const char* name;
        std::filesystem::path written;
        mode_t permissions;
        bool asRoot;
        bool immutable;
        int error;
    } cases[] = {
        {"a read-only file", mPath, 0444, false, false, EACCES},
        {"a read-only file behind a link", link, 0444, false, false, EACCES},
        {"a file made writable again", mPath, 0644, false, false, 0},
        {"a read-only file, for root", mPath, 0444, true, false, 0},
        {"an immutable file, for root too", mPath, 0644, true, true, EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(mPath, "old content");
        test::GiveToOrdinaryUser(mPath);
        ASSERT_EQ(::chmod(mPath.c_str(), c.permissions), 0);
        if (c.immutable && !SetImmutable(mPath, true)) {
            std::printf("The file system of %s has no immutable flag: case skipped\n", mPath.c_str());
            continue;
        }
        const ino_t inode = InodeOf(mPath);
        const auto write = [&] {
            try {
                Replace(c.written, "new content");
            } catch (const std::system_error& e) {
                return std::string_view(e.what()).starts_with("checking that the file may be written") ? e.code().value()
                                                                                                       : 254;
            }
            return 0;
        };
        const int exitCode = c.asRoot ? test::ExitCodeOfChild(write) : test::ExitCodeAsOrdinaryUser(write);
        if (c.immutable) {
            SetImmutable(mPath, false);
        }

        EXPECT_EQ(exitCode, c.error);
        EXPECT_EQ(ReadBytes(mPath), c.error != 0 ? "old content" : "new content");
        EXPECT_EQ(PermissionsOf(mPath), c.permissions);
        if (c.error != 0) {
            EXPECT_EQ(InodeOf(mPath), inode);
        }
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("link.bin", "out.bin"));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

// Only a regular file is replaced: a folder, a pipe, a socket or a device in its place is refused
// before anything is created, with what it is, and stays as it was.
TEST_F(FileReplacementTest, WhatIsNoRegularFileIsLeftInPlace)
{
    const struct {
        const char* name;
        std::function<bool(const std::filesystem::path&)> make;
        std::filesystem::file_type type;
        int error;
        const char* what;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& path) { return std::filesystem::create_directory(path); },
         std::filesystem::file_type::directory, EISDIR, "the file to replace is a folder"},
        {"a pipe", [](const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0666) == 0; },
         std::filesystem::file_type::fifo, EINVAL, "the file to replace is a pipe"},
        {"a socket",
         [](const std::filesystem::path& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
             const test::OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
             return ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
         },
         std::filesystem::file_type::socket, EINVAL, "the file to replace is a socket"},
        {"a device",
         [](const std::filesystem::path& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         std::filesystem::file_type::character, EINVAL, "the file to replace is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = mFolder.Path() / "node.bin";
        ASSERT_TRUE(c.make(path)) << std::strerror(errno);
        try {
            Replace(path, "new content");
            ADD_FAILURE() << "replaced " << c.name;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
            EXPECT_THAT(e.what(), HasSubstr(c.what));
        }
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), c.type);
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("node.bin", "out.bin"));
        std::filesystem::remove(path);
    }
}

// Once the new file has taken its place, a failed sync of its folder says that it is there but not
// made durable: the error is a NotDurableError, and the file holds the new content.
TEST_F(FileReplacementTest, WhenOnlyTheFoldersSyncFailsTheNewContentIsInPlace)
{
    test::SyncGate gate([&] {
        try {
            Replace(mPath, "new content");
        } catch (const NotDurableError& e) {
            ::_exit(e.code().value() == EIO && std::string_view(e.what()).starts_with("syncing the folder") ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(3);
    });
    ASSERT_TRUE(gate.WaitForSyncOf(mFolder.Path()));
    gate.Fail(EIO);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
    EXPECT_EQ(ReadBytes(mPath), "new content");
    EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
}

TEST_F(FileReplacementTest, LinksAreWrittenThroughToTheirTarget)
{
    std::filesystem::create_directories(mFolder.Path() / "elsewhere");
    const std::filesystem::path target = mFolder.Path() / "elsewhere" / "target.bin";
    WriteBytes(target, "old target");
    std::filesystem::create_symlink("elsewhere/target.bin", mFolder.Path() / "link.bin");
    std::filesystem::create_symlink(mFolder.Path() / "link.bin", mFolder.Path() / "second.bin");
    std::filesystem::create_symlink("loop.bin", mFolder.Path() / "loop.bin");

    EXPECT_EQ(FollowLinks(mFolder.Path() / "second.bin"), mFolder.Path() / "elsewhere" / "target.bin");
    Replace(mFolder.Path() / "second.bin", "new target");
    EXPECT_EQ(ReadBytes(target), "new target");
    EXPECT_EQ(std::filesystem::read_symlink(mFolder.Path() / "link.bin"), "elsewhere/target.bin");
    EXPECT_EQ(std::filesystem::read_symlink(mFolder.Path() / "second.bin"), mFolder.Path() / "link.bin");
    EXPECT_THAT(FileNamesIn(mFolder.Path() / "elsewhere"), ElementsAre("target.bin"));

    try {
        Replace(mFolder.Path() / "loop.bin", "never");
        ADD_FAILURE() << "wrote through a loop of links";
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::too_many_symbolic_link_levels);
        EXPECT_EQ(e.path1(), mFolder.Path() / "loop.bin");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(mFolder.Path() / "loop.bin"));
}

TEST_F(FileReplacementTest, TheLongestFileNameIsTheFoldersOwn)
{
    EXPECT_EQ(LongestFileName(mFolder.Path()),
              static_cast<std::size_t>(::pathconf(mFolder.Path().c_str(), _PC_NAME_MAX)));
    EXPECT_EQ(LongestFileName(mFolder.Path() / "missing"), static_cast<std::size_t>(NAME_MAX));
}

TEST_F(FileReplacementTest, ANewFileGetsTheUsualPermissions)
{
    const mode_t mask = ::umask(027);
    Replace(mFolder.Path() / "new.bin", "new");
    ::umask(mask);
    EXPECT_EQ(PermissionsOf(mFolder.Path() / "new.bin"), 0640u);
}

} // namespace
} // namespace ko
