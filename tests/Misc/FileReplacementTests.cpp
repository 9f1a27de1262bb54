#include <PluginBase/Misc/FileReplacement.h>

#include "Misc/FileTestUtil.h"
#include "Support/RenameGate.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using test::FileNamesIn;
using test::ReadBytes;
using test::WriteBytes;

void Replace(const std::filesystem::path& path, std::string_view text)
{
    WriteFileReplacing(path, std::as_bytes(std::span(text)));
}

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

void ExitWith42(int) { ::_exit(42); }

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(mPath, "old content");
        ASSERT_EQ(::chmod(mPath.c_str(), 0640), 0);
    }

    // Replaces the file in a child stopped before the new file takes its place; runs setUp there first.
    // The child exits with 0 once written, 2 when the write failed.
    std::unique_ptr<test::RenameGate> StartWriting(const std::function<void()>& setUp = {})
    {
        return std::make_unique<test::RenameGate>([this, setUp] {
            if (setUp) {
                setUp();
            }
            try {
                Replace(mPath, "new content");
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        });
    }

    test::TempDir mFolder;
    const std::filesystem::path mPath = mFolder.Path() / "out.bin";
};

// The signals that end a process remove the unfinished file and then take their course: the
// default ends the process by the signal, a handler of the process's own runs.
TEST_F(FileReplacementTest, ASignalWhileTheFileIsWrittenRemovesTheTemporaryFileAndTakesItsCourse)
{
    struct Case {
        const char* name;
        int signal;
        std::function<void()> setUp;
        // The exit code the process's own handler ends it with; 0 for none.
        int exitCode;
    } cases[] = {
        {"SIGINT at its default", SIGINT, {}, 0},
        {"SIGTERM at its default", SIGTERM, {}, 0},
        {"SIGHUP at its default", SIGHUP, {}, 0},
        {"SIGTERM with the process's own handler", SIGTERM, [] { std::signal(SIGTERM, &ExitWith42); }, 42},
    };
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
        struct sigaction interrupt {}, terminate {}, hangUp {};
        ::sigaction(SIGINT, nullptr, &interrupt);
        ::sigaction(SIGTERM, nullptr, &terminate);
        ::sigaction(SIGHUP, nullptr, &hangUp);
        return interrupt.sa_handler == SIG_DFL && terminate.sa_handler == &ExitWith42 && hangUp.sa_handler == SIG_IGN;
    };
    test::RenameGate gate([&] {
        std::signal(SIGTERM, &ExitWith42);
        std::signal(SIGHUP, SIG_IGN);
        Replace(mPath, "new content");
        ::_exit(dispositionsAsBefore() ? 0 : 1);
    });
    ASSERT_TRUE(gate.WaitForRenameTo("out.bin"));
    EXPECT_TRUE(Catches(gate.Child(), SIGINT));
    EXPECT_TRUE(Catches(gate.Child(), SIGTERM));
    EXPECT_FALSE(Catches(gate.Child(), SIGHUP));
    gate.Release();
    const int status = gate.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dispositions are put back: " << status;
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

TEST_F(FileReplacementTest, ANewFileGetsTheUsualPermissions)
{
    const mode_t mask = ::umask(027);
    Replace(mFolder.Path() / "new.bin", "new");
    ::umask(mask);
    EXPECT_EQ(PermissionsOf(mFolder.Path() / "new.bin"), 0640u);
}

} // namespace
} // namespace ko
