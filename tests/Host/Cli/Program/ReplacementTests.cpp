#include "Host/Cli/Program/ChildProgram.h"
#include "Misc/FileTestUtil.h"
#include "Support/RenameGate.h"
#include "Support/ReplacementTrace.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <GlimmerholdCli/PngOutput.h>
#include <GlimmerholdHost/Worlds.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// glimmerhold, the program itself, as it replaces a picture or a settings section of the module's.
namespace replacement_program_tests {
namespace {

using ::testing::ElementsAre;

using ko::test::ReadBytes;

// The names in folder, less the module's log.
std::vector<std::string> NamesBesideLogs(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : ko::test::FileNamesIn(folder)) {
        if (!name.ends_with(".log")) {
            names.push_back(name);
        }
    }
    return names;
}

std::string SignalName(int signal)
{
    return std::string("SIG") + ::sigabbrev_np(signal);
}

// What glimmerhold replaces: the picture of 'render', or a settings section, which 'params' writes
// back as the module is set down.
struct Replaced {
    const char* what;
    std::vector<std::string> command;
    bool settings;
};

class ReplacementProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(mOutFolder);
        std::filesystem::create_directories(mSettings);
        host::Image image = host::Image::Filled(16, 16, {0.0f, 0.0f, 0.0f, 0.0f});
        image.At(4, 4) = {1.0f, 1.0f, 0.8f, 0.2f};
        const std::vector<uint8_t> png = host::cli::EncodePng(image, 8);
        std::ofstream(mInput, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    std::vector<Replaced> Cases() const
    {
        return {{"the picture", {"render", mInput.string(), "-o", Target(false).string()}, false},
                {"a settings section", {"params"}, true}};
    }

    std::filesystem::path Target(bool settings) const
    {
        return settings ? mSettings / "Mine.json" : mOutFolder / "lit.png";
    }

    static const char* OldContent(bool settings) { return settings ? R"({"mine":2})" : "older picture"; }

    // The program in a forked child, its standard output /dev/null and its standard error the file
    // Errors reads.
    std::function<void()> Program(const std::vector<std::string>& arguments) const
    {
        return host::cli::test::ChildProgram(GLIMMERHOLD_PROGRAM_PATH, arguments, "/dev/null", ErrorsFile().string());
    }

    std::filesystem::path ErrorsFile() const { return mFolder.Path() / "stderr.txt"; }
    // What the program last wrote to its standard error.
    std::string Errors() const { return ReadBytes(ErrorsFile()); }

    ko::test::TempDir mFolder;
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", (mFolder.Path() / "config").string()};
    std::filesystem::path mSettings = mFolder.Path() / "config" / "Veltrano" / "Plugins" / "GlimmerholdAE";
    std::filesystem::path mInput = mFolder.Path() / "in.png";
    std::filesystem::path mOutFolder = mFolder.Path() / "out";
};

// Each signal whose default ends the program, arriving while it replaces the picture or a settings
// section, removes the unfinished file and ends the program as the signal does; the old file stays
// whole. glimmerhold ignores SIGXFSZ, so that a picture past the file size limit fails with exit 1
// rather than ending it: sent from outside, that signal ends nothing, and the file is replaced.
TEST_F(ReplacementProgramTest, EverySignalThatEndsTheProgramWhileItReplacesAFileLeavesTheOldFileWhole)
{
    for (const int signal : ko::test::kSignalsThatEndTheProcess) {
        for (const Replaced& replaced : Cases()) {
            SCOPED_TRACE(SignalName(signal) + " while glimmerhold writes " + replaced.what);
            const std::filesystem::path target = Target(replaced.settings);
            std::ofstream(target) << OldContent(replaced.settings);
            ko::test::RenameGate gate(Program(replaced.command));
            ASSERT_TRUE(gate.WaitForRenameTo(target.filename()));
            EXPECT_EQ(NamesBesideLogs(target.parent_path()).size(), 2u) << "the new file is beside the old one";

            ASSERT_EQ(::kill(gate.Child(), signal), 0);
            if (signal == SIGXFSZ) {
                gate.Release();
            }
            const int status = gate.Finish();

            EXPECT_THAT(NamesBesideLogs(target.parent_path()), ElementsAre(target.filename()));
            if (signal == SIGXFSZ) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << Errors();
                EXPECT_NE(ReadBytes(target), OldContent(replaced.settings));
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << " " << Errors();
                EXPECT_EQ(ReadBytes(target), OldContent(replaced.settings));
            }
        }
    }
}

// A picture or a settings section of mode 0640 and of another group than the program's: the
// temporary file has no group or other bits until it has that group, and its folder is synced once
// it has taken the old file's place.
TEST_F(ReplacementProgramTest, AFileOfAnotherGroupIsReplacedPrivatelyAndDurably)
{
    const std::optional<gid_t> other = ko::test::OtherGroup();
    if (!other) {
        GTEST_SKIP() << "the process belongs to no group but its own, and cannot give a file another";
    }
    const gid_t group = *other;
    for (const Replaced& replaced : Cases()) {
        SCOPED_TRACE(replaced.what);
        const std::filesystem::path target = Target(replaced.settings);
        std::ofstream(target) << OldContent(replaced.settings);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), group), 0) << std::strerror(errno);
        struct stat old {};
        ASSERT_EQ(::stat(target.c_str(), &old), 0);
        ko::test::ReplacementTrace trace(target.parent_path(), old);
        ko::test::SyscallGate gate(Program(replaced.command), ko::test::ReplacementTrace::Calls());
        const int status = gate.Finish([&](const ko::test::SyscallGate::Call& call) { trace(call); });

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << Errors();
        ko::test::ExpectReplacedInPrivate(trace, target, group);
        EXPECT_NE(ReadBytes(target), OldContent(replaced.settings));
        EXPECT_THAT(NamesBesideLogs(target.parent_path()), ElementsAre(target.filename()));
    }
}

} // namespace
} // namespace replacement_program_tests
