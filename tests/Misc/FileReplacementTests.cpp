#include <PluginBase/Misc/FileReplacement.h>

#include "Misc/FileTestUtil.h"
#include "Support/RenameGate.h"
#include "Support/ReplacementTrace.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <grp.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using test::FileNamesIn;
using test::ReadBytes;
using test::Replace;
using test::WriteBytes;

mode_t PermissionsOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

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
void ExitWith43(int, siginfo_t*, void*) { ::_exit(43); }

// Set by a handler of the process's own that only takes note of the signal and returns, as a host
// that shuts down gracefully has; with what the handler found blocked as it ran.
volatile sig_atomic_t gNoted = 0;
volatile sig_atomic_t gItselfBlocked = -1;
volatile sig_atomic_t gItsMaskBlocked = -1;
volatile sig_atomic_t gAnotherBlocked = -1;

void TakeNote(int signal)
{
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    gItselfBlocked = sigismember(&blocked, signal);
    gItsMaskBlocked = sigismember(&blocked, SIGUSR2);
    gAnotherBlocked = sigismember(&blocked, SIGTERM);
    gNoted = signal;
}

void TakeNoteWithDetails(int signal, siginfo_t*, void*) { TakeNote(signal); }

// Installs TakeNote (or TakeNoteWithDetails under SA_SIGINFO) for signal, SIGUSR2 in its mask.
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
    sigaddset(&action.sa_mask, SIGUSR2);
    ::sigaction(signal, &action, nullptr);
}

void NoCoreDumps()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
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

    // Replaces the file in a child stopped before the new file takes its place; runs setUp there first.
    std::unique_ptr<test::RenameGate> StartWriting(const std::function<void()>& setUp = {})
    {
        return std::make_unique<test::RenameGate>([this, setUp] {
            NoCoreDumps();
            ReplaceAndExit(setUp);
        });
    }

    // Replaces the file in a child whose calls trace follows, after setUp there; the child's wait
    // status.
    int ReplaceTraced(test::ReplacementTrace& trace, const std::function<void()>& setUp = {})
    {
        test::SyscallGate gate([&] { ReplaceAndExit(setUp); }, test::ReplacementTrace::Calls());
        return gate.Finish([&](const test::SyscallGate::Call& call) { trace(call); });
    }

    // Lets the child's renames through until it is about to move a temporary file it has not moved
    // before into place; false when it ended first.
    static bool WaitForANewTemporaryFile(test::RenameGate& gate, std::set<std::string>& seen)
    {
        return gate.PassUntil([&](const test::SyscallGate::Call& call) {
            return call.mNumber != __NR_rename && seen.insert(call.Text(1)).second;
        });
    }

    test::TempDir mFolder;
    const std::filesystem::path mPath = mFolder.Path() / "out.bin";
};

// Every signal that ends a process by default and can be caught removes the unfinished file and then
// takes its course: the default ends the process by the signal, a handler of the process's own that
// ends it runs.
TEST_F(FileReplacementTest, ASignalWhileTheFileIsWrittenRemovesTheTemporaryFileAndTakesItsCourse)
{
    struct Case {
        std::string name;
        int signal;
        std::function<void()> setUp;
        // The exit code the process's own handler ends it with; 0 for none.
        int exitCode;
    };
    std::vector<Case> cases;
    for (const int signal : test::kSignalsThatEndTheProcess) {
        cases.push_back({NameOf(signal) + " at its default", signal, {}, 0});
    }
    cases.push_back({"SIGTERM with the process's own handler", SIGTERM, [] { std::signal(SIGTERM, &ExitWith42); }, 42});
    cases.push_back({"SIGQUIT with the process's own handler of the signal's details", SIGQUIT,
                     [] {
                         struct sigaction action {};
                         action.sa_sigaction = &ExitWith43;
                         action.sa_flags = SA_SIGINFO;
                         ::sigaction(SIGQUIT, &action, nullptr);
                     },
                     43});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto gate = StartWriting(c.setUp);
        ASSERT_TRUE(gate->WaitForRenameTo("out.bin"));
        const std::set<std::string> during = FileNamesIn(mFolder.Path());
        ASSERT_EQ(during.size(), 2u);
        const std::string& temporary = *during.begin();
        EXPECT_THAT(temporary, MatchesRegex("\\.out\\.bin\\.[0-9]+-[0-9]+\\.tmp"));
        EXPECT_EQ(PermissionsOf(mFolder.Path() / temporary), 0640u) << "the permissions come before the content";

        ASSERT_EQ(::kill(gate->Child(), c.signal), 0);
        const int status = gate->Finish();

        if (c.exitCode == 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
        }
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
        EXPECT_EQ(ReadBytes(mPath), "old content");
        EXPECT_EQ(PermissionsOf(mPath), 0640u);
    }
}

// The handler stands in front of what the process had only while a file is written, and never in
// front of an ignored signal.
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

// A handler of the process's own that takes note of the signal and returns, as a host that shuts
// down gracefully has, lets the process go on: so does the replacement, with a new temporary file in
// place of the one the signal removed, whether interrupted calls are restarted or fail.
TEST_F(FileReplacementTest, AfterAHandlerThatReturnsTheReplacementGoesOn)
{
    const struct {
        const char* name;
        int signal;
        int flags;
    } cases[] = {
        {"SIGTERM, calls restarted", SIGTERM, SA_RESTART},
        {"SIGINT, calls interrupted", SIGINT, 0},
        {"SIGUSR1 with the signal's details", SIGUSR1, SA_SIGINFO | SA_RESTART},
        {"SIGALRM", SIGALRM, SA_RESTART},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::RenameGate gate([&] {
            InstallTakeNote(c.signal, c.flags);
            try {
                Replace(mPath, "new content");
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(gNoted == c.signal ? 0 : 3);
        });
        std::set<std::string> seen;
        ASSERT_TRUE(WaitForANewTemporaryFile(gate, seen));
        ASSERT_EQ(::kill(gate.Child(), c.signal), 0);
        EXPECT_TRUE(WaitForANewTemporaryFile(gate, seen)) << "a new temporary file is written";
        EXPECT_EQ(FileNamesIn(mFolder.Path()).size(), 2u);
        gate.Release();
        const int status = gate.Finish();

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
        EXPECT_EQ(ReadBytes(mPath), "new content");
        EXPECT_EQ(PermissionsOf(mPath), 0640u);
    }
}

// A signal that removes every temporary file the replacement writes fails it, naming the signal; the
// file keeps what it held.
TEST_F(FileReplacementTest, ASignalThatRemovesEveryTemporaryFileFailsTheReplacementNamingIt)
{
    test::RenameGate gate([&] {
        InstallTakeNote(SIGUSR1, SA_RESTART);
        try {
            Replace(mPath, "new content");
        } catch (const std::system_error& e) {
            ::_exit(e.code() == std::errc::interrupted &&
                            std::string_view(e.what()).starts_with("writing the temporary file: SIGUSR1 removed it")
                        ? 0
                        : 1);
        }
        ::_exit(3);
    });
    std::set<std::string> seen;
    for (int written = 0; written < kMaxTemporaryWrites; ++written) {
        ASSERT_TRUE(WaitForANewTemporaryFile(gate, seen)) << written;
        ASSERT_EQ(::kill(gate.Child(), SIGUSR1), 0);
    }
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMaxTemporaryWrites));
    EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
    EXPECT_EQ(ReadBytes(mPath), "old content");
}

// The process's own handler, once the file is removed, runs as the signal itself would have run it:
// with its mask and the signal blocked, unless SA_NODEFER, and only once under SA_RESETHAND, after
// which the signal is back at its default.
TEST_F(FileReplacementTest, TheProcesssOwnHandlerRunsAsTheSignalWouldRunIt)
{
    const struct {
        const char* name;
        unsigned flags;
        int itselfBlocked;
        bool resetAfter;
    } cases[] = {
        {"plain", SA_RESTART, 1, false},
        {"SA_NODEFER", SA_NODEFER | SA_RESTART, 0, false},
        {"SA_RESETHAND", SA_RESETHAND, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        test::RenameGate gate([&] {
            InstallTakeNote(SIGINT, static_cast<int>(c.flags));
            try {
                Replace(mPath, "new content");
            } catch (...) {
                ::_exit(2);
            }
            struct sigaction after {};
            ::sigaction(SIGINT, nullptr, &after);
            const bool reset = after.sa_handler == SIG_DFL;
            ::_exit(gNoted != SIGINT                    ? 3
                    : gItselfBlocked != c.itselfBlocked ? 4
                    : gItsMaskBlocked != 1              ? 5
                    : gAnotherBlocked != 0              ? 6
                    : reset != c.resetAfter             ? 7
                                                        : 0);
        });
        ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
        ASSERT_EQ(::kill(gate.Child(), SIGINT), 0);
        const int status = gate.Finish();

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_THAT(FileNamesIn(mFolder.Path()), ElementsAre("out.bin"));
        EXPECT_EQ(ReadBytes(mPath), "new content");
    }
}

// Replacing a file of another group than the process's: the temporary file is created with no group
// or other bits, takes the group, then the bits, and the folder is synced once it has taken its
// place, so that a power loss cannot bring the old content back.
TEST_F(FileReplacementTest, TheTemporaryFileIsPrivateUntilItHasTheGroupAndTheFolderIsSyncedAfterTheMove)
{
    const std::optional<gid_t> other = test::OtherGroup();
    if (!other) {
        GTEST_SKIP() << "the process belongs to no group but its own, and cannot give a file another";
    }
    const gid_t group = *other;
    ASSERT_EQ(::chown(mPath.c_str(), static_cast<uid_t>(-1), group), 0) << std::strerror(errno);
    struct stat replaced {};
    ASSERT_EQ(::stat(mPath.c_str(), &replaced), 0);
    test::ReplacementTrace trace(mFolder.Path(), replaced);
    const int status = ReplaceTraced(trace);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_THAT(trace.Wider(), IsEmpty());
    EXPECT_THAT(trace.Steps(),
                ElementsAre("create 0600", "chown", "chmod 0640", "write", "sync file", "rename", "sync folder"));
    struct stat written {};
    ASSERT_EQ(::stat(mPath.c_str(), &written), 0);
    EXPECT_EQ(written.st_gid, group);
    EXPECT_EQ(written.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(mPath), "new content");
}

// A process that may not give the new file the old one's owner or group (not root, not of the group)
// narrows its bits so that nobody, of any group, may do more with it than before.
TEST_F(FileReplacementTest, WhereTheOwnerOrGroupCannotBeGivenNobodyGetsMoreThanBefore)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "writing as another user, of chosen groups, needs root";
    }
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

// A module whose copy of the library installed its handlers stays loaded: a handler the process set
// over them during a save, which passes signals on to them, never calls into unmapped code after the
// module is closed (the host's unloading of a module is its dlclose). Without that, the signal after
// the dlclose would end the process by SIGSEGV (under AddressSanitizer, with exit code 1).
TEST_F(FileReplacementTest, AModuleWhoseHandlerIsChainedStaysLoadedWhenClosed)
{
    static struct sigaction chainedTo {};
    test::RenameGate gate([&] {
        InstallTakeNote(SIGINT, SA_RESTART);
        void* module = ::dlopen(KO_REPLACEMENT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        using ReplaceFunction = int (*)(const char*, const char*);
        const auto replace = module ? reinterpret_cast<ReplaceFunction>(::dlsym(module, "ReplaceFile")) : nullptr;
        if (replace == nullptr) {
            ::_exit(4);
        }
        // On a signal that the test sends while the module writes, a handler of the process's own is set
        // over the module's, passing SIGINT on to it.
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
        if ((chainedTo.sa_flags & SA_SIGINFO) == 0) {
            ::_exit(5);
        }
        ::dlclose(module);
        Dl_info chained{};
        if (::dladdr(reinterpret_cast<void*>(chainedTo.sa_sigaction), &chained) == 0 ||
            std::strstr(chained.dli_fname, "FileReplacementModule") == nullptr) {
            ::_exit(6);
        }
        ::raise(SIGINT);
        ::_exit(gNoted == SIGINT ? 0 : 3);
    });
    ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
    ASSERT_EQ(::kill(gate.Child(), SIGRTMIN), 0);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the chained handler calls the module's: "
        << (WIFSIGNALED(status) ? std::string(::strsignal(WTERMSIG(status))) : std::to_string(WEXITSTATUS(status)));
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
