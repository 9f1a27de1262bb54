#include "Host/Cli/ShellRun.h"
#include "Misc/FileTestUtil.h"
#include "Support/ImageEncoders.h"
#include "Support/OrdinaryUser.h"
#include "Support/OwnedDescriptor.h"
#include "Support/RenameGate.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// What starts a program as the ordinary user in the shell, where the test runs as root, who may read,
// write and search anything: nothing otherwise.
std::string AsOrdinaryUser()
{
    if (::geteuid() != 0) {
        return "";
    }
    const std::string user = std::to_string(ko::test::kOrdinaryUser);
    const std::string group = std::to_string(ko::test::kOrdinaryGroup);
    return "setpriv --reuid=" + user + " --regid=" + group + " --clear-groups ";
}

// Well under what a picture within the size limits takes, and far more than glimmerhold needs to
// refuse an input.
constexpr long kModestPeakKiB = 256 * 1024;

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// How glimmerhold ended on a pseudo-terminal, and what it wrote there.
struct TerminalRun {
    int mExitCode = -1;
    std::string mText;
};

// The argument vector of glimmerhold run with arguments, which it points into.
std::vector<char*> ProgramArgv(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(GLIMMERHOLD_PROGRAM_PATH)};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// Runs glimmerhold with its standard streams on a pseudo-terminal, on which typed is typed.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::string& typed = {})
{
    const std::vector<char*> argv = ProgramArgv(arguments);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(GLIMMERHOLD_PROGRAM_PATH, argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (pid < 0) {
        return run;
    }
    if (!typed.empty() && ::write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        ADD_FAILURE() << "cannot type on the terminal";
    }
    // Reading ends when the program's side of the terminal closes.
    std::array<char, 4096> buffer;
    for (ssize_t read; (read = ::read(terminal, buffer.data(), buffer.size())) > 0;) {
        run.mText.append(buffer.data(), static_cast<std::size_t>(read));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    run.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// How glimmerhold ended with one of its standard streams on a pipe, what came through the pipe, and
// how often glimmerhold waited for it.
struct PipeRun {
    int mExitCode = -1;
    std::string mOutput;
    int mWaits = 0;
};

// Writes to the non-blocking pipe until it takes no more; what was written.
std::string FillPipe(int writeEnd)
{
    const std::string piece(4096, 'f');
    std::string written;
    // A write of a page or less goes into a pipe whole or not at all.
    while (::write(writeEnd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size())) {
        written += piece;
    }
    return written;
}

// Reads what the pipe holds now, without waiting for more.
void ReadWhatIsThere(int readEnd, std::string& output)
{
    int held = 0;
    if (::ioctl(readEnd, FIONREAD, &held) != 0 || held <= 0) {
        return;
    }
    std::string piece(static_cast<std::size_t>(held), '\0');
    const ssize_t read = ::read(readEnd, piece.data(), piece.size());
    output.append(piece, 0, static_cast<std::size_t>(std::max<ssize_t>(read, 0)));
}

// Runs glimmerhold with stream (standard output or error) on a pipe left non-blocking, as some
// parents leave it, and full when the program starts. The pipe is read only while the program is
// held in a call to wait for it (the kernel tells, seccomp's user notification), so that every write
// finds it full.
PipeRun RunIntoSlowNonBlockingPipe(const std::vector<std::string>& arguments, int stream = STDOUT_FILENO)
{
    const std::vector<char*> argv = ProgramArgv(arguments);
    int ends[2] = {-1, -1};
    PipeRun run;
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return run;
    }
    const ko::test::OwnedDescriptor readEnd(ends[0]);
    const ko::test::OwnedDescriptor writeEnd(ends[1]);
    if (::fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK) != 0) {
        ADD_FAILURE() << "cannot make the pipe non-blocking";
        return run;
    }
    const std::string filler = FillPipe(writeEnd.Get());
    ko::test::SyscallGate gate(
        [&] {
            ::dup2(writeEnd.Get(), stream);
            ::execv(GLIMMERHOLD_PROGRAM_PATH, argv.data());
            ::_exit(127);
        },
        {SYS_poll, SYS_ppoll});
    const int status = gate.Finish([&](const ko::test::SyscallGate::Call&) {
        ++run.mWaits;
        ReadWhatIsThere(readEnd.Get(), run.mOutput);
    });
    ReadWhatIsThere(readEnd.Get(), run.mOutput);
    run.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!run.mOutput.starts_with(filler)) {
        ADD_FAILURE() << "what filled the pipe did not come out first";
        return run;
    }
    run.mOutput.erase(0, filler.size());
    return run;
}

// The glimmerhold program itself: its exit codes and where its texts go.
class MainTest : public ::testing::Test {
protected:
    // Runs glimmerhold with arguments and standard input as input redirects it.
    int Run(const std::string& arguments, const std::string& input = "</dev/null")
    {
        return RunPiped("", arguments, input);
    }

    // The same with standard input from the pipe command, and the program started by runner.
    int RunPiped(const std::string& pipe, const std::string& arguments, const std::string& input = "",
                 const std::string& runner = "")
    {
        const std::string command = pipe + (pipe.empty() ? "" : " | ") + mEnvironment + runner +
                                    Quoted(GLIMMERHOLD_PROGRAM_PATH) + " " + arguments + " >" +
                                    Quoted(mFolder.Path() / "out.txt") + " 2>" + Quoted(mFolder.Path() / "err.txt") +
                                    " " + input;
        const test::ShellRun run = test::RunInShell(command);
        mPeakKiB = run.mPeakKiB;
        return run.mExitCode;
    }

    std::string Out() const { return Read(mFolder.Path() / "out.txt"); }
    std::string Err() const { return Read(mFolder.Path() / "err.txt"); }

    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // The files glimmerhold left in the test's folder, but for those of its standard streams.
    std::vector<std::string> FilesLeft() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path())) {
            const std::string name = entry.path().filename().string();
            if (name != "out.txt" && name != "err.txt") {
                files.push_back(name);
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    ko::test::TempDir mFolder;
    // What the shell puts before the program: variables ("NAME=value ") or env.
    std::string mEnvironment;
    long mPeakKiB = 0;
};

// A blank grey picture of one bit per pixel: a small file that decodes to many pixels.
std::vector<std::uint8_t> BlankPng(std::uint32_t width, std::uint32_t height)
{
    return ko::test::EncodePng({width, height, 1, PNG_COLOR_TYPE_GRAY, false,
                                std::vector<std::uint8_t>(std::size_t{height} * ((width + 7) / 8)), {}, {}, {}});
}

TEST_F(MainTest, HelpGoesToStandardOutput)
{
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_THAT(Out(), StartsWith("Usage: glimmerhold COMMAND"));
    EXPECT_EQ(Run("render --help"), 0);
    EXPECT_THAT(Out(), StartsWith("Usage: glimmerhold render IN.png -o OUT.png"));
    EXPECT_EQ(Run("params -h"), 0);
    EXPECT_THAT(Out(), StartsWith("Usage: glimmerhold params"));
    EXPECT_EQ(Run("help render"), 0);
    EXPECT_THAT(Out(), StartsWith("Usage: glimmerhold render IN.png -o OUT.png"));
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_THAT(Out(), MatchesRegex("glimmerhold [0-9]+\\.[0-9]+\\.[0-9]+\n"));
    EXPECT_THAT(Err(), IsEmpty());
}

TEST_F(MainTest, WrongUsageExitsWithTwo)
{
    EXPECT_EQ(Run(""), 2);
    EXPECT_THAT(Err(), HasSubstr("glimmerhold: no command given\nRun 'glimmerhold --help' for usage."));
    EXPECT_EQ(Run("render in.png -o out.png --colour red"), 2);
    EXPECT_THAT(Err(), HasSubstr("glimmerhold render: unknown option --colour\n"
                                 "Run 'glimmerhold render --help' for its options."));
    EXPECT_EQ(Run("help draw"), 2);
    EXPECT_EQ(Err(), "glimmerhold: unknown command \"draw\"\nRun 'glimmerhold --help' for usage.\n");
    EXPECT_EQ(Run("render in.png -o out.jpg"), 2);
    EXPECT_EQ(Err(), "glimmerhold render: -o takes a name ending in .png, or - for standard output, not "
                     "\"out.jpg\"\nRun 'glimmerhold render --help' for its options.\n");
}

TEST_F(MainTest, AnOutputNoFileCanBeWrittenToIsRefusedBeforeTheInputIsRead)
{
    const std::filesystem::path input = mFolder.Path() / "missing.png";
    EXPECT_EQ(Run("render '" + input.string() + "' -o /dev/null"), 2);
    EXPECT_EQ(Err(), "glimmerhold: The output /dev/null is a device, not a file glimmerhold writes; -o - writes to "
                     "standard output\n");
    const std::string name = std::string(252, 'a') + ".png";
    EXPECT_EQ(Run("render '" + input.string() + "' -o '" + (mFolder.Path() / name).string() + "'"), 2);
    EXPECT_EQ(Err(), "glimmerhold: The output name " + name + " is 256 bytes long, longer than the 255 bytes a file "
                     "name may have in " + mFolder.Path().string() + "\n");
    EXPECT_THAT(Out(), IsEmpty());
}

// What keeps a file from being created beside the output is found before anything else is done:
// the input, which does not even exist, is not read, and nothing is rendered.
TEST_F(MainTest, AnOutputFolderThatCannotTakeTheFileIsRefusedBeforeTheInputIsRead)
{
    const std::filesystem::path input = mFolder.Path() / "missing.png";
    const std::filesystem::path file = mFolder.Path() / "file";
    WriteFile(file, {'x'});
    const std::filesystem::path loop = mFolder.Path() / "loop";
    std::filesystem::create_symlink("loop", loop);
    // Writable but not searchable by the user the program runs as: no file can be created in it.
    const std::filesystem::path locked = mFolder.Path() / "locked";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
    // Root may search any folder: the program runs as another user there.
    if (::geteuid() == 0) {
        ko::test::GiveToOrdinaryUser(locked);
    }
    const struct {
        std::filesystem::path output;
        std::string runner;
        std::string error;
    } cases[] = {
        {file / "out.png", "", "The output folder " + file.string() + " is a file, not a folder"},
        {loop / "out.png", "", "The output folder " + loop.string() + " is a loop of links"},
        {locked / "out.png", AsOrdinaryUser(), "Cannot write into the output folder " + locked.string() + ": Permission denied"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunPiped("", "render " + Quoted(input) + " -o " + Quoted(c.output), "</dev/null", c.runner), 2)
            << c.output;
        EXPECT_EQ(Err(), "glimmerhold: " + c.error + "\n");
        EXPECT_THAT(Out(), IsEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

// A file that is no module is the host's failure to load it, with the loader's message.
TEST_F(MainTest, AHostFailureExitsWithOne)
{
    const std::filesystem::path module = mFolder.Path() / "NoModule.so";
    WriteFile(module, std::vector<std::uint8_t>(4096, 'x'));
    EXPECT_EQ(Run("params --module " + Quoted(module)), 1);
    EXPECT_EQ(Err(), "glimmerhold: The plug-in module " + module.string() + " is no 64-bit ELF file\n");
}

// --module names a file, as the program's other FILE arguments do: one that cannot be used at all
// (missing, no regular file, unreadable) is refused with the reason, at once, before anything is
// rendered; a pipe is never waited on.
TEST_F(MainTest, AModuleThatCannotBeUsedIsRefusedAtOnce)
{
    const std::filesystem::path folder = mFolder.Path() / "Modules.so";
    std::filesystem::create_directory(folder);
    const std::filesystem::path pipe = mFolder.Path() / "Pipe.so";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path unreadable = mFolder.Path() / "Private.so";
    std::filesystem::copy_file(GLIMMERHOLD_LEAKING_MODULE_PATH, unreadable);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);
    const struct {
        std::filesystem::path module;
        std::string runner;
        std::string reason;
    } cases[] = {
        {mFolder.Path() / "Missing.so", "", "No such file or directory"},
        {folder, "", "it is a folder"},
        {pipe, "", "it is a pipe"},
        {"/dev/null", "", "it is a device"},
        {unreadable, AsOrdinaryUser(), "Permission denied"},
    };
    const std::filesystem::path input = mFolder.Path() / "in.png";
    WriteFile(input, BlankPng(8, 8));
    const std::filesystem::path output = mFolder.Path() / "out.png";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string refusal =
            "glimmerhold: Cannot open the plug-in module " + c.module.string() + ": " + c.reason + "\n";
        // A program that waited on the pipe would be ended, and exit 124.
        EXPECT_EQ(RunPiped("", "params --module " + Quoted(c.module), "</dev/null", "timeout 30 " + c.runner), 2);
        EXPECT_EQ(Err(), refusal);
        if (c.runner.empty()) {
            EXPECT_EQ(RunPiped("", "render " + Quoted(input) + " -o " + Quoted(output) + " --module " +
                                       Quoted(c.module),
                               "</dev/null", "timeout 30 "),
                      2);
            EXPECT_EQ(Err(), refusal);
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// A module named without a slash is the file of that name in the working folder, as any FILE
// argument is, never one the library path finds: the property list is read from it and it is the
// one loaded, so it renders what the same file named by its absolute path renders.
TEST_F(MainTest, AModuleNamedWithoutASlashIsTheFileInTheWorkingFolder)
{
    const std::filesystem::path modules = mFolder.Path() / "modules";
    const std::filesystem::path elsewhere = mFolder.Path() / "elsewhere";
    std::filesystem::create_directories(modules);
    std::filesystem::create_directories(elsewhere);
    std::filesystem::copy_file(GLIMMERHOLD_LEAKING_MODULE_PATH, modules / "Effect.so");
    // Another file of that name where the library path leads, which the loader would refuse.
    WriteFile(elsewhere / "Effect.so", std::vector<std::uint8_t>(4096, 'x'));
    const std::filesystem::path input = mFolder.Path() / "in.png";
    WriteFile(input, ko::test::EncodePng({2, 1, 8, PNG_COLOR_TYPE_RGBA, false, {10, 20, 30, 255, 40, 50, 60, 70},
                                          {}, {}, {}}));
    const std::filesystem::path named = mFolder.Path() / "named.png";
    const std::filesystem::path bare = mFolder.Path() / "bare.png";
    ASSERT_EQ(Run("render " + Quoted(input) + " -o " + Quoted(named) + " --module " + Quoted(modules / "Effect.so")),
              0)
        << Err();

    for (const std::string& libraryPath : {std::string(), "LD_LIBRARY_PATH=" + Quoted(elsewhere) + " "}) {
        SCOPED_TRACE(libraryPath);
        std::filesystem::remove(bare);
        EXPECT_EQ(RunPiped("", "render " + Quoted(input) + " -o " + Quoted(bare) + " --module Effect.so", "</dev/null",
                           "cd " + Quoted(modules) + " && " + libraryPath),
                  0)
            << Err();
        EXPECT_THAT(Err(), IsEmpty());
        EXPECT_EQ(Read(bare), Read(named));
    }
}

// An output its user made read-only to keep it, or the one a link leads to, is not replaced, as the
// shell's ">" would not write it: the program says so before anything is rendered, and the file keeps
// its bytes, bits and inode. Made writable again it is replaced, and root writes it as the shell lets
// it.
TEST_F(MainTest, AnOutputTheUserMayNotWriteIsKept)
{
    ASSERT_EQ(::geteuid(), 0u) << "writing as an ordinary user, and as root, needs root";
    const std::filesystem::path pictures = mFolder.Path() / "pictures";
    std::filesystem::create_directories(pictures);
    ko::test::GiveToOrdinaryUser(pictures);
    const std::filesystem::path input = mFolder.Path() / "in.png";
    WriteFile(input, BlankPng(8, 8));
    const std::filesystem::path picture = pictures / "pic.png";
    const std::filesystem::path link = pictures / "link.png";
    std::filesystem::create_symlink("pic.png", link);
    const std::string module = " --module " + Quoted(GLIMMERHOLD_LEAKING_MODULE_PATH);
    for (const auto& c : ko::test::kWriteProtectionCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path output = c.throughLink ? link : picture;
        WriteFile(picture, {'o', 'l', 'd'});
        ko::test::GiveToOrdinaryUser(picture);
        ASSERT_EQ(::chmod(picture.c_str(), c.permissions), 0);
        const ino_t inode = ko::test::InodeOf(picture);

        EXPECT_EQ(RunPiped("", "render " + Quoted(input) + " -o " + Quoted(output) + module, "</dev/null",
                           c.asRoot ? "" : AsOrdinaryUser()),
                  c.kept ? 2 : 0);
        EXPECT_EQ(Err(), c.kept ? "glimmerhold: Cannot write the output " + output.string() + ": Permission denied\n"
                                : "");
        EXPECT_EQ(Read(picture) == "old", c.kept);
        EXPECT_EQ(ko::test::PermissionsOf(picture), c.permissions);
        if (c.kept) {
            EXPECT_EQ(ko::test::InodeOf(picture), inode);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_THAT(ko::test::FileNamesIn(pictures), ElementsAre("link.png", "pic.png"));
    }
}

// Pictures whose chunks claim gigabytes, and inputs without end, are refused as soon as they show
// what they are, with little memory, before the module is loaded.
TEST_F(MainTest, HostilePicturesAndEndlessInputsAreRefusedWithLittleMemory)
{
    const std::vector<std::uint8_t> good =
        ko::test::EncodePng({1, 1, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4}, {}, {}, {}});
    const std::filesystem::path goodFile = mFolder.Path() / "good.png";
    WriteFile(goodFile, good);
    // A picture of a few bytes whose text chunk claims 2 GB.
    const std::filesystem::path claiming = mFolder.Path() / "claiming.png";
    WriteFile(claiming, ko::test::WithChunkAfterHeader(good, "zTXt", 0x7FFFFFFF, {'k', 0, 0, 0x78}));
    // A signature, a header and a chunk that goes on for ever.
    const std::filesystem::path head = mFolder.Path() / "head.bin";
    const std::vector<std::uint8_t> endless = ko::test::WithChunkAfterHeader(good, "abCd", 0x7FFFFFFF, {});
    WriteFile(head, {endless.begin(), endless.begin() + 8 + 25 + 8});
    const std::string out = Quoted(mFolder.Path() / "out.png");
    const std::string truncated = " is truncated: the file ends before its picture does\n";
    const struct {
        std::string pipe;
        std::string arguments;
        std::string input;
        std::string error;
    } cases[] = {
        {"", "render " + Quoted(claiming) + " -o " + out, "</dev/null",
         "glimmerhold: The input image " + claiming.string() + truncated},
        {"", "render - -o " + out, "<" + Quoted(claiming),
         "glimmerhold: The input image from standard input" + truncated},
        {"", "render " + Quoted(goodFile) + " -o " + out + " --occlusion " + Quoted(claiming), "</dev/null",
         "glimmerhold: The occlusion image " + claiming.string() + truncated},
        {"", "render /dev/zero -o " + out, "</dev/null", "glimmerhold: The input image /dev/zero is not a PNG file\n"},
        {"", "render - -o " + out, "</dev/zero",
         "glimmerhold: The input image from standard input is not a PNG file\n"},
        {"cat " + Quoted(head) + " /dev/zero", "render - -o " + out, "",
         "glimmerhold: The input image from standard input goes on past 576 MiB, longer than the PNG file of any "
         "picture that can be read\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunPiped(c.pipe, c.arguments, c.input), 2) << c.arguments << " " << c.input;
        EXPECT_EQ(Err(), c.error);
        EXPECT_LT(mPeakKiB, kModestPeakKiB) << c.arguments << " " << c.input;
        EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "out.png"));
    }
}

TEST_F(MainTest, StandardInputThatIsClosedOrNamedTwiceIsRefused)
{
    EXPECT_EQ(Run("render - -o out.png", "<&-"), 2);
    EXPECT_EQ(Err(), "glimmerhold: The input image from standard input cannot be read: standard input is closed\n");
    EXPECT_EQ(Run("render - -o out.png --occlusion -"), 2);
    EXPECT_EQ(Err(), "glimmerhold render: only one picture can come from standard input: the input and --occlusion "
                     "are both -\nRun 'glimmerhold render --help' for its options.\n");
}

TEST_F(MainTest, PicturesAreNeitherReadFromNorWrittenToATerminalUnlessForced)
{
    const std::string out = (mFolder.Path() / "out.png").string();
    const std::string missing = (mFolder.Path() / "missing.png").string();

    TerminalRun run = RunOnTerminal({"render", "-", "-o", out});
    EXPECT_EQ(run.mExitCode, 2);
    EXPECT_THAT(run.mText, HasSubstr("glimmerhold render: standard input is a terminal: give the picture with "
                                     "'< IN.png' or through a pipe, or --force to read it from the terminal"));
    run = RunOnTerminal({"render", missing, "-o", "-"});
    EXPECT_EQ(run.mExitCode, 2);
    EXPECT_THAT(run.mText, HasSubstr("glimmerhold render: standard output is a terminal: send the picture to a file "
                                     "with '> OUT.png' or through a pipe, or --force to write it to the terminal"));

    // Forced, the program reads what is typed (here the end of input) and goes on to the file.
    run = RunOnTerminal({"render", "-", "-o", out, "--force"}, "\x04");
    EXPECT_EQ(run.mExitCode, 2);
    EXPECT_THAT(run.mText, HasSubstr("glimmerhold: The input image from standard input is empty"));
    run = RunOnTerminal({"render", missing, "-o", "-", "--force"});
    EXPECT_EQ(run.mExitCode, 2);
    EXPECT_THAT(run.mText, HasSubstr("glimmerhold: The input image " + missing + " does not exist"));
    EXPECT_FALSE(std::filesystem::exists(out));
}


// What is meant for standard output fails the command when it cannot be written there, on a full
// disk or with standard output closed, and says why; a closed standard output that nothing is meant
// for is no failure.
TEST_F(MainTest, OutputThatCannotBeWrittenFailsWithTheReason)
{
    WriteFile(mFolder.Path() / "in.png", BlankPng(8, 8));
    const std::string module = " --module " + Quoted(GLIMMERHOLD_LEAKING_MODULE_PATH);
    const std::string commands[] = {
        "--help", "--version", "help render", "render --help", "params" + module, "params --json" + module,
        "render " + Quoted(mFolder.Path() / "in.png") + " -o -" + module,
    };
    const struct {
        std::string redirect;
        std::string error;
    } outputs[] = {
        {">/dev/full", "glimmerhold: standard output: No space left on device\n"},
        {">&-", "glimmerhold: standard output is closed\n"},
    };
    for (const auto& output : outputs) {
        for (const std::string& command : commands) {
            EXPECT_EQ(Run(command, "</dev/null " + output.redirect), 1) << command << " " << output.redirect;
            EXPECT_EQ(Err(), output.error) << command << " " << output.redirect;
        }
    }
    EXPECT_THAT(FilesLeft(), ElementsAre("in.png"));

    const std::filesystem::path out = mFolder.Path() / "out.png";
    EXPECT_EQ(Run("render " + Quoted(mFolder.Path() / "in.png") + " -o " + Quoted(out) + module, "<&- >&- 2>&-"), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(out));
}

// Standard output left non-blocking by the parent, whose reader is slower than glimmerhold: each
// write that finds the pipe full waits until it takes more, and everything comes through.
TEST_F(MainTest, ANonBlockingStandardOutputThatIsReadSlowlyTakesEverything)
{
    // Noise, which compresses to a PNG several times larger than a pipe holds.
    std::vector<std::uint8_t> noise(std::size_t{256} * 256 * 3);
    std::mt19937 random(7);
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(random()); });
    const std::filesystem::path input = mFolder.Path() / "in.png";
    WriteFile(input, ko::test::EncodePng({256, 256, 8, PNG_COLOR_TYPE_RGB, false, noise, {}, {}, {}}));
    const std::string module = GLIMMERHOLD_LEAKING_MODULE_PATH;
    const std::vector<std::string> commands[] = {
        {"render", input.string(), "-o", "-", "--module", module},
        {"params", "--module", module},
        {"--help"},
    };
    for (const std::vector<std::string>& command : commands) {
        std::string line;
        for (const std::string& argument : command) {
            line += " " + Quoted(argument);
        }
        ASSERT_EQ(Run(line), 0) << line << ": " << Err();
        const PipeRun run = RunIntoSlowNonBlockingPipe(command);
        EXPECT_EQ(run.mExitCode, 0) << line;
        EXPECT_GT(run.mWaits, 0) << line << ": glimmerhold never waited for the pipe";
        EXPECT_TRUE(run.mOutput == Out()) << line << ": " << run.mOutput.size() << " of " << Out().size()
                                          << " bytes came through";
    }
}

// Standard error left non-blocking by the parent, whose reader is slower than glimmerhold: every one
// of thousands of warnings comes through, and the reason of the failure after them.
TEST_F(MainTest, ANonBlockingStandardErrorThatIsReadSlowlyTakesEverything)
{
    const std::filesystem::path input = mFolder.Path() / "in.png";
    WriteFile(input, BlankPng(4, 4));
    const std::filesystem::path params = mFolder.Path() / "params.json";
    std::string elements;
    for (int element = 0; element < 3000; ++element) {
        elements += std::string(element == 0 ? "" : ",") + "{\"id\": 9999, \"value\": 1}";
    }
    std::ofstream(params) << "[" << elements << "]";
    const std::vector<std::string> command = {"render",   input.string(),  "-o",    (mFolder.Path() / "out.png").string(),
                                              "--params", params.string(), "--set", "No Such Parameter=1",
                                              "--module", GLIMMERHOLD_LEAKING_MODULE_PATH};
    std::string line;
    for (const std::string& argument : command) {
        line += " " + Quoted(argument);
    }
    const int exitCode = Run(line);
    ASSERT_NE(exitCode, 0);
    ASSERT_GT(Err().size(), std::size_t{3000} * 64);
    ASSERT_THAT(Err(), HasSubstr("No Such Parameter"));

    const PipeRun run = RunIntoSlowNonBlockingPipe(command, STDERR_FILENO);
    EXPECT_EQ(run.mExitCode, exitCode);
    EXPECT_GT(run.mWaits, 0) << "glimmerhold never waited for the pipe";
    EXPECT_TRUE(run.mOutput == Err()) << run.mOutput.size() << " of " << Err().size() << " bytes came through";
}

// The effect cannot start without a per-user folder for its log and settings: the message says what
// fails and what to set, the effect's words without the place in its code that threw where the
// effect says it.
TEST_F(MainTest, APerUserFolderTheEffectCannotUseSaysWhatToSet)
{
    const std::filesystem::path config = mFolder.Path() / "config";
    const std::filesystem::path folder = config / "Veltrano" / "Plugins" / "GlimmerholdAE";
    std::filesystem::create_directories(folder.parent_path());
    // A folder of the kernel's: it exists and takes no file from anyone, root included.
    ASSERT_TRUE(std::filesystem::is_directory("/sys/kernel")) << "the kernel's folders are not mounted at /sys";
    const int refusal = ko::test::NewFileRefusal("/sys/kernel");
    ASSERT_NE(refusal, 0) << "/sys/kernel takes files here";
    std::filesystem::create_directory_symlink("/sys/kernel", folder);
    const std::filesystem::path file = mFolder.Path() / "file";
    std::ofstream(file) << "a file where a folder belongs";
    const std::string unset = "glimmerhold: Global set-up failed: Failed to get the user configuration directory: "
                              "set XDG_CONFIG_HOME or HOME to an absolute path\n";
    const struct {
        std::string environment;
        std::string error;
    } cases[] = {
        {"env -u HOME -u XDG_CONFIG_HOME ", unset},
        {"env -u HOME XDG_CONFIG_HOME=relative ", unset},
        {"XDG_CONFIG_HOME=" + Quoted(config) + " ",
         "glimmerhold: Global set-up failed: cannot open a log file in the per-user folder (set "
         "XDG_CONFIG_HOME to the absolute path of another folder): " +
             std::generic_category().message(refusal) + " [" + folder.string() + "]\n"},
        {"XDG_CONFIG_HOME=" + Quoted(file) + " ",
         "glimmerhold: Global set-up failed: cannot create the per-user folder (set XDG_CONFIG_HOME "
         "to the absolute path of another folder): Not a directory [" +
             (file / "Veltrano" / "Plugins" / "GlimmerholdAE").string() + "]\n"},
    };
    for (const auto& c : cases) {
        mEnvironment = c.environment;
        EXPECT_EQ(Run("params"), 1) << c.environment;
        EXPECT_EQ(Err(), c.error);
        EXPECT_THAT(Out(), IsEmpty());
    }
    EXPECT_THAT(FilesLeft(), ElementsAre("config", "file"));
}

// Running out of memory is told as what the program was doing, and leaves no picture.
TEST_F(MainTest, RunningOutOfMemorySaysWhatWasBeingDone)
{
    const std::filesystem::path large = mFolder.Path() / "large.png";
    const std::filesystem::path medium = mFolder.Path() / "medium.png";
    WriteFile(large, BlankPng(4096, 4096));
    WriteFile(medium, BlankPng(2048, 2048));
    const std::string out = Quoted(mFolder.Path() / "out.png");
    const struct {
        int limitMiB;
        std::string arguments;
        std::string input;
        std::string error;
    } cases[] = {
        // 64 MiB of 8-bit pixels and 256 MiB of float ones.
        {64, "render " + Quoted(large) + " -o " + out, "</dev/null",
         "glimmerhold: Not enough memory to decode the input image " + large.string() + ", a 4096x4096 picture\n"},
        {64, "render - -o " + out, "<" + Quoted(large),
         "glimmerhold: Not enough memory to decode the input image from standard input, a 4096x4096 picture\n"},
        // Decoded in 80 MiB; the float picture and the host's two float layers take 192.
        {128, "render " + Quoted(medium) + " -o " + out + " --depth 32 --module " +
                  Quoted(GLIMMERHOLD_LEAKING_MODULE_PATH),
         "</dev/null", "glimmerhold: Not enough memory while rendering 2048x2048, depth 32\n"},
    };
    for (const auto& c : cases) {
        mEnvironment = "GLIMMERHOLD_TEST_MEMORY_LIMIT_MIB=" + std::to_string(c.limitMiB) +
                       " LD_PRELOAD=" + Quoted(GLIMMERHOLD_MEMORY_LIMIT_PATH) +
                       " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ";
        EXPECT_EQ(Run(c.arguments, c.input), 1) << c.arguments;
        EXPECT_EQ(Err(), c.error);
    }
    EXPECT_THAT(FilesLeft(), ElementsAre("large.png", "medium.png"));
}

// A file named on the command line is asked what it is once opened, so a terminal is one by any name:
// reading it would wait for what is typed.
TEST_F(MainTest, ATerminalIsRefusedByWhateverNameItIsOpened)
{
    const std::filesystem::path good = mFolder.Path() / "good.png";
    WriteFile(good, ko::test::EncodePng({1, 1, 8, PNG_COLOR_TYPE_RGBA, false, {1, 2, 3, 4}, {}, {}, {}}));
    const std::filesystem::path link = mFolder.Path() / "link.png";
    std::filesystem::create_symlink("/dev/tty", link);
    const std::string out = (mFolder.Path() / "out.png").string();
    const std::string module = GLIMMERHOLD_LEAKING_MODULE_PATH;
    const std::string picture = " is a terminal: give the picture in a file or through a pipe, or --force to read it "
                                "from the terminal\r\nRun 'glimmerhold render --help' for its options.";
    const std::string values = " is a terminal: give the values in a file or through a pipe, or --force to read them "
                               "from the terminal\r\nRun 'glimmerhold render --help' for its options.";
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"render", "/dev/tty", "-o", out}, "the input image /dev/tty" + picture},
        {{"render", "/dev/stdin", "-o", out}, "the input image /dev/stdin" + picture},
        {{"render", "/proc/self/fd/0", "-o", out}, "the input image /proc/self/fd/0" + picture},
        {{"render", link.string(), "-o", out}, "the input image " + link.string() + picture},
        {{"render", good.string(), "-o", out, "--occlusion", "/dev/tty"}, "the occlusion image /dev/tty" + picture},
        {{"render", good.string(), "-o", out, "--module", module, "--params", "/dev/tty"},
         "the parameters file /dev/tty" + values},
    };
    for (const auto& c : cases) {
        // The end of input is typed, so that a program that reads the terminal ends too.
        const TerminalRun run = RunOnTerminal(c.arguments, "\x04");
        EXPECT_EQ(run.mExitCode, 2) << c.error;
        EXPECT_THAT(run.mText, HasSubstr("glimmerhold render: " + c.error));
        EXPECT_FALSE(std::filesystem::exists(out)) << c.error;
    }

    // Forced, the program reads what is typed (here the end of input).
    TerminalRun run = RunOnTerminal({"render", link.string(), "-o", out, "--force"}, "\x04");
    EXPECT_EQ(run.mExitCode, 2);
    EXPECT_THAT(run.mText, HasSubstr("glimmerhold: The input image " + link.string() + " is empty"));
    run = RunOnTerminal({"render", good.string(), "-o", out, "--module", module, "--params", "/dev/tty", "--force"},
                        "\x04");
    EXPECT_EQ(run.mExitCode, 2);
    EXPECT_THAT(run.mText, HasSubstr("glimmerhold: The parameters file /dev/tty is not valid JSON"));
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A picture whose image data goes on after its last row, 2 MiB that would inflate to 2 GiB, is read
// as its rows; it must still end with its end chunk.
TEST_F(MainTest, ImageDataAfterTheLastRowIsPassedOver)
{
    const std::vector<std::uint8_t> plain = ko::test::EncodePng(
        {16, 16, 8, PNG_COLOR_TYPE_RGBA, false, std::vector<std::uint8_t>(16 * 16 * 4, 200), {}, {}, {}});
    const std::vector<std::uint8_t> goingOn = ko::test::WithZerosAfterTheRows(plain, 2 << 20);
    const std::filesystem::path plainFile = mFolder.Path() / "plain.png";
    const std::filesystem::path goingOnFile = mFolder.Path() / "going-on.png";
    const std::filesystem::path unended = mFolder.Path() / "unended.png";
    WriteFile(plainFile, plain);
    WriteFile(goingOnFile, goingOn);
    WriteFile(unended, {goingOn.begin(), goingOn.end() - 12});
    const std::string module = " --module " + Quoted(GLIMMERHOLD_LEAKING_MODULE_PATH);
    const std::filesystem::path out = mFolder.Path() / "out.png";

    ASSERT_EQ(Run("render " + Quoted(plainFile) + " -o " + Quoted(out) + module), 0) << Err();
    const std::string fromPlain = Read(out);
    std::filesystem::remove(out);
    EXPECT_EQ(Run("render " + Quoted(goingOnFile) + " -o " + Quoted(out) + module), 0) << Err();
    EXPECT_THAT(Err(), IsEmpty());
    EXPECT_EQ(Read(out), fromPlain);
    std::filesystem::remove(out);

    EXPECT_EQ(Run("render " + Quoted(unended) + " -o " + Quoted(out) + module), 2);
    EXPECT_EQ(Err(), "glimmerhold: The input image " + unended.string() +
                         " has no end chunk (IEND): the file ends after its picture without one\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace host::cli
