#include "Misc/FileTestUtil.h"
#include "Support/ImageEncoders.h"
#include "Support/ProtectedSymlinks.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host::cli {
namespace {

// How glimmerhold ended and what it wrote to standard error.
struct LinkRun {
    int mExitCode = -1;
    std::string mErrors;
};

// Runs glimmerhold with arguments in a child that sees fs.protected_symlinks on.
LinkRun RunWithLinksProtected(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    std::vector<char*> argv{const_cast<char*>(GLIMMERHOLD_PROGRAM_PATH)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::filesystem::path errors = folder / "errors.txt";
    const int status = ko::test::StatusOfChildSeeing("1\n", folder, [&] {
        const int nothing = ::open("/dev/null", O_RDWR);
        const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nothing < 0 || errorFile < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(nothing, STDOUT_FILENO) < 0 ||
            ::dup2(errorFile, STDERR_FILENO) < 0) {
            ::_exit(126);
        }
        ::execv(GLIMMERHOLD_PROGRAM_PATH, argv.data());
        ::_exit(127);
    });
    return LinkRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ko::test::ReadBytes(errors)};
}

// With fs.protected_symlinks on, glimmerhold refuses an output that is a link another user planted in
// a sticky folder that every user may write to, as the shell's > does, and names it; the file the
// link leads to keeps what it held. A link of its own there is followed.
TEST(OutputLinkTest, AnOutputLinkAnotherUserPlantedInASharedFolderIsRefused)
{
    ASSERT_EQ(::geteuid(), 0u) << "planting a link of another user needs root";
    const ko::test::TempDir folder;
    const std::filesystem::path input = folder.Path() / "in.png";
    const std::vector<std::uint8_t> png =
        ko::test::EncodePng({1, 1, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4}, {}, {}, {}});
    ko::test::WriteBytes(input, std::string(png.begin(), png.end()));
    const std::filesystem::path shared = folder.Path() / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::filesystem::path target = folder.Path() / "private.png";
    const std::filesystem::path link = shared / "out.png";
    const struct {
        const char* name;
        uid_t linkOwner;
        int exitCode;
        std::string errors;
    } cases[] = {
        {"planted by another user", 65534, 2,
         "glimmerhold: Cannot follow the link " + link.string() + ": Permission denied\n"},
        {"glimmerhold's user's own", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ko::test::WriteBytes(target, "root's own");
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        const LinkRun run = RunWithLinksProtected(
            {"render", input.string(), "-o", link.string(), "--module", GLIMMERHOLD_LEAKING_MODULE_PATH},
            folder.Path());

        EXPECT_EQ(run.mExitCode, c.exitCode);
        EXPECT_EQ(run.mErrors, c.errors);
        EXPECT_EQ(ko::test::ReadBytes(target) == "root's own", c.exitCode != 0);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ko::test::FileNamesIn(shared), std::set<std::string>{"out.png"});
    }
}

} // namespace
} // namespace host::cli
