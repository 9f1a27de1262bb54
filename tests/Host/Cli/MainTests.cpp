#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

namespace host::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// The glimmerhold program itself: its exit codes and where its texts go.
class MainTest : public ::testing::Test {
protected:
    int Run(const std::string& arguments)
    {
        const std::string command = std::string("'") + GLIMMERHOLD_PROGRAM_PATH + "' " + arguments + " >'" +
                                    (mFolder.Path() / "out.txt").string() + "' 2>'" +
                                    (mFolder.Path() / "err.txt").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Out() const { return Read(mFolder.Path() / "out.txt"); }
    std::string Err() const { return Read(mFolder.Path() / "err.txt"); }

    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    ko::test::TempDir mFolder;
};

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

TEST_F(MainTest, AHostFailureExitsWithOne)
{
    const std::string module = (mFolder.Path() / "Missing.so").string();
    EXPECT_EQ(Run("params --module '" + module + "'"), 1);
    EXPECT_THAT(Err(), StartsWith("glimmerhold: "));
    EXPECT_THAT(Err(), HasSubstr("Missing.so"));
}

} // namespace
} // namespace host::cli
