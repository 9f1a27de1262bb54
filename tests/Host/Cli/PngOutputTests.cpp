/*
 * Tests the PNG output path. EncodePng's output at 8 and 16 bits is written with
 * WriteFileReplacing and decoded by Image::LoadPNG to check the colours survive. The
 * WriteFileReplacing tests check that a replaced file keeps no old tail, permissions, owner or
 * group, and that no temporary file is left. They also check that the temporary name fits beside a
 * 255-byte name and that a failed folder sync is reported while the new picture stays in place.
 * The ResolveOutputPath tests check that links are followed to the file written in their place.
 * They also check that devices, pipes, folders, over-long names and unreachable folders are
 * refused with InputError messages.
 */
#include "Support/RenameGate.h"
#include "Support/TempDir.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/PngOutput.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Collects file names only, sorted, so comparing with ElementsAre also catches any leftover
// temporary file.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Read(const std::filesystem::path& path)
{
    // Binary mode with istreambuf_iterator returns every byte unchanged.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

Image Sample()
{
    // A three by two image; two pixels of the first row have 0 in the fourth channel yet distinct
    // colours, which the round trip is expected to return untouched.
    Image image = Image::Filled(3, 2, {});
    image.At(0, 0) = {1.0f, 1.0f, 0.0f, 0.0f};
    image.At(1, 0) = {0.5f, 0.0f, 1.0f, 0.0f};
    image.At(2, 0) = {0.0f, 0.0f, 0.0f, 1.0f};
    image.At(0, 1) = {1.0f, 0.25f, 0.5f, 0.75f};
    image.At(1, 1) = {1.0f, 2.0f, -1.0f, 1.0f}; // out of range: clamped
    image.At(2, 1) = {0.2f, 0.2f, 0.4f, 0.6f};
    return image;
}

class PngOutputTest : public ::testing::TestWithParam<int> {
protected:
    ko::test::TempDir mFolder;
};

TEST_P(PngOutputTest, StraightColourAndAlphaSurviveAtEitherDepth)
{
    const std::vector<uint8_t> png = EncodePng(Sample(), GetParam());
    // A PNG starts with an 8-byte signature, the IHDR length and type (8 bytes), then width and
    // height (8 bytes), so byte 24 is the bit depth and byte 25 the colour type; a size above 26
    // makes both readable.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], GetParam()); // bit depth in the header
    EXPECT_EQ(png[25], 6);          // RGBA

    const std::filesystem::path path = mFolder.Path() / "picture.png";
    WriteFileReplacing(path, png);
    const Image read = Image::LoadPNG(path);
    ASSERT_EQ(read.mWidth, 3);
    ASSERT_EQ(read.mHeight, 2);
    Image expected = Sample();
    // Clamping each channel to 0..1 turns {1, 2, -1, 1} into {1, 1, 0, 1}.
    expected.At(1, 1) = {1.0f, 1.0f, 0.0f, 1.0f};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                // Half an 8-bit step, plus a little for float error, bounds the error at either
                // depth, since 16 bits has a finer step.
                EXPECT_NEAR(read.At(x, y)[c], expected.At(x, y)[c], 0.5 / 255.0 + 1e-6) << x << "," << y << " " << c;
            }
        }
    }
}

// Runs the parameterised test once with 8 and once with 16 as GetParam().
INSTANTIATE_TEST_SUITE_P(Bits, PngOutputTest, ::testing::Values(8, 16));

TEST(WriteFileReplacingTest, ReplacesTheFileAndLeavesNothingElse)
{
    ko::test::TempDir folder;
    const std::filesystem::path path = folder.Path() / "out.png";
    // The old content is longer than the new, so any tail left over would show in Read.
    std::ofstream(path) << "an older picture, longer than the new one";
    const std::vector<uint8_t> bytes{'n', 'e', 'w'};
    WriteFileReplacing(path, bytes);
    EXPECT_EQ(Read(path), "new");
    EXPECT_THAT(FilesIn(folder.Path()), ElementsAre("out.png"));
}

TEST(WriteFileReplacingTest, AFailedReplacementRemovesTheTemporaryFile)
{
    ko::test::TempDir folder;
    const std::filesystem::path path = folder.Path() / "out.png";
    // A folder with content sits at the target name, so the replacement fails; afterwards the
    // folder must be intact and no temporary file left beside it.
    std::filesystem::create_directories(path / "inside");
    const std::vector<uint8_t> bytes{'n', 'e', 'w'};
    EXPECT_THROW(WriteFileReplacing(path, bytes), HostError);
    EXPECT_THAT(FilesIn(folder.Path()), ElementsAre("out.png"));
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
}

// When only the sync of the folder fails, the picture is in place, and the error says so.
TEST(WriteFileReplacingTest, WhenOnlyTheFoldersSyncFailsItSaysThePictureIsInPlaceButNotDurable)
{
    ko::test::TempDir folder;
    const std::filesystem::path path = folder.Path() / "out.png";
    std::ofstream(path) << "older picture";
    // Finish's result is read with WIFEXITED and WEXITSTATUS, so the lambda reports through _exit:
    // 0 for the expected error, 1 for any other HostError, 2 when nothing is thrown; _exit skips
    // exit handlers and destructors.
    ko::test::SyncGate gate([&] {
        try {
            WriteFileReplacing(path, std::vector<uint8_t>{'n', 'e', 'w'});
        } catch (const HostError& error) {
            ::_exit(error.Code() == ExitCode::Failure &&
                            std::string_view(error.what()) ==
                                "The picture is written to " + path.string() +
                                    " but not made durable, so a power loss may still undo it: syncing the folder: "
                                    "Input/output error"
                        ? 0
                        : 1);
        }
        ::_exit(2);
    });
    // Waits until the write reaches the sync of the folder, then makes that sync fail with EIO,
    // whose text ends the expected message.
    ASSERT_TRUE(gate.WaitForSyncOf(folder.Path()));
    gate.Fail(EIO);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The failing sync comes after the new file took the old one's name, so the new bytes are read
    // back.
    EXPECT_EQ(Read(path), "new");
}

TEST(WriteFileReplacingTest, TheReplacementKeepsThePermissions)
{
    ko::test::TempDir folder;
    const std::filesystem::path path = folder.Path() / "out.png";
    const std::vector<uint8_t> bytes{'n', 'e', 'w'};
    // 0444 leaves the file unwritable and 0751 sets execute bits; each mode must come back
    // exactly, masked with 07777 so the special bits count too.
    for (const mode_t permissions : {0600, 0640, 0444, 0751}) {
        // Removing first lets ofstream create the file anew after a 0444 round, when the old file
        // could not be opened for writing without privilege.
        std::filesystem::remove(path);
        std::ofstream(path) << "older picture";
        ASSERT_EQ(::chmod(path.c_str(), permissions), 0);
        WriteFileReplacing(path, bytes);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, permissions) << std::oct << permissions;
        EXPECT_EQ(Read(path), "new");
    }
    EXPECT_THAT(FilesIn(folder.Path()), ElementsAre("out.png"));
}

TEST(WriteFileReplacingTest, TheReplacementKeepsTheOwnerAndGroup)
{
    constexpr uid_t kOwner = 4242;
    constexpr gid_t kGroup = 4343;
    ko::test::TempDir folder;
    const std::filesystem::path path = folder.Path() / "out.png";
    std::ofstream(path) << "older picture";
    // The new file is the process's own until given away: only another owner and group show that it is.
    if (::chown(path.c_str(), kOwner, kGroup) != 0) {
        GTEST_SKIP() << "this process cannot give a file to another owner and group (it is not root): "
                     << std::strerror(errno);
    }
    const std::vector<uint8_t> bytes{'n', 'e', 'w'};
    WriteFileReplacing(path, bytes);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kOwner);
    EXPECT_EQ(after.st_gid, kGroup);
    EXPECT_EQ(Read(path), "new");
}

TEST(WriteFileReplacingTest, TheTemporaryNameFitsWheneverTheNameDoes)
{
    ko::test::TempDir folder;
    const std::vector<uint8_t> bytes{'n', 'e', 'w'};
    // 255 bytes each, the longest name the folder holds; the second of two-byte characters.
    std::string accented;
    // 125 two-byte sequences make 250 bytes, and a.png brings it to 255, the same length as 251
    // a's plus .png.
    for (int i = 0; i < 125; ++i) {
        accented += "\xc3\xa9";
    }
    for (const std::string& name : {std::string(251, 'a') + ".png", accented + "a.png"}) {
        ASSERT_EQ(name.size(), 255u);
        const std::filesystem::path path = folder.Path() / name;
        // The first call creates the file and the second replaces an existing 255-byte name, so
        // the temporary name must fit both times; ElementsAre then shows nothing else was left.
        WriteFileReplacing(path, bytes);
        WriteFileReplacing(path, bytes);
        EXPECT_EQ(Read(path), "new");
        EXPECT_THAT(FilesIn(folder.Path()), ElementsAre(name));
        std::filesystem::remove(path);
    }
}

TEST(ResolveOutputPathTest, AFileOrANewNameIsItself)
{
    ko::test::TempDir folder;
    const std::filesystem::path existing = folder.Path() / "old.png";
    std::ofstream(existing) << "older picture";
    // An existing regular file and a name not yet written both come back unchanged.
    EXPECT_EQ(ResolveOutputPath(existing), existing);
    EXPECT_EQ(ResolveOutputPath(folder.Path() / "new.png"), folder.Path() / "new.png");
}

TEST(ResolveOutputPathTest, LinksLeadToTheFileWrittenInTheirPlace)
{
    ko::test::TempDir folder;
    std::filesystem::create_directories(folder.Path() / "pictures");
    const std::filesystem::path target = folder.Path() / "pictures" / "target.png";
    std::ofstream(target) << "older picture";
    // A relative link, a link to that link, and a link to a name not yet written.
    std::filesystem::create_symlink("pictures/target.png", folder.Path() / "link.png");
    std::filesystem::create_symlink(folder.Path() / "link.png", folder.Path() / "second.png");
    std::filesystem::create_symlink("pictures/later.png", folder.Path() / "dangling.png");
    // The relative link resolves against the folder holding it, and the chain of two links ends at
    // the same target. The dangling link yields the name it points to, though nothing is there
    // yet.
    EXPECT_EQ(ResolveOutputPath(folder.Path() / "link.png"), target);
    EXPECT_EQ(ResolveOutputPath(folder.Path() / "second.png"), target);
    EXPECT_EQ(ResolveOutputPath(folder.Path() / "dangling.png"), folder.Path() / "pictures" / "later.png");

    // Writing to the resolved path replaces the target itself. Both links stay links, and the
    // pictures folder gains neither a temporary file nor later.png.
    WriteFileReplacing(ResolveOutputPath(folder.Path() / "second.png"), std::vector<uint8_t>{'n', 'e', 'w'});
    EXPECT_EQ(Read(target), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "second.png"));
    EXPECT_THAT(FilesIn(folder.Path() / "pictures"), ElementsAre("target.png"));
}

TEST(ResolveOutputPathTest, RefusesWhatIsNoRegularFileOrNewName)
{
    ko::test::TempDir folder;
    // Builds outputs that cannot be written: a link to a device, a folder and a link to it, and a
    // link to itself. It also builds a dangling link into a missing folder, a file used as a
    // folder, a self-looping link used as a folder, and a named pipe.
    std::filesystem::create_symlink("/dev/null", folder.Path() / "null.png");
    std::filesystem::create_directories(folder.Path() / "folder.png");
    std::filesystem::create_symlink("folder.png", folder.Path() / "to-folder.png");
    std::filesystem::create_symlink("loop.png", folder.Path() / "loop.png");
    std::filesystem::create_symlink("missing/out.png", folder.Path() / "nowhere.png");
    std::ofstream(folder.Path() / "file") << "a file where a folder belongs";
    std::filesystem::create_symlink("looped", folder.Path() / "looped");
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe.png").c_str(), 0600), 0);
    // 252 a's and .png make 256 bytes, one over the 255 the expected message gives as the limit
    // for this folder.
    const std::string tooLong = std::string(252, 'a') + ".png";
    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    // Errors about the output itself come first, then errors about the folder it would go in. A
    // dangling link's folder is named as the link target's folder, and a folder behind a file is
    // named with the file that blocks it.
    const Case cases[] = {
        {"/dev/null",
         "The output /dev/null is a device, not a file glimmerhold writes; -o - writes to standard output"},
        {folder.Path() / "null.png", "null.png is a device, not a file glimmerhold writes"},
        {folder.Path() / "pipe.png", "pipe.png is a pipe, not a file glimmerhold writes"},
        {folder.Path() / tooLong, "The output name " + tooLong + " is 256 bytes long, longer than the 255 bytes a file "
                                  "name may have in " + folder.Path().string()},
        {folder.Path() / "folder.png", "The output " + (folder.Path() / "folder.png").string() + " is a folder"},
        {folder.Path() / "to-folder.png", "is a folder"},
        {folder.Path() / "loop.png", "is a chain of more than 40 links"},
        {folder.Path() / "missing" / "out.png", "The output folder " + (folder.Path() / "missing").string() +
                                                    " does not exist"},
        {folder.Path() / "nowhere.png", "The output folder " + (folder.Path() / "missing").string() +
                                            " does not exist"},
        {folder.Path() / "file" / "out.png",
         "The output folder " + (folder.Path() / "file").string() + " is a file, not a folder"},
        {folder.Path() / "looped" / "out.png",
         "The output folder " + (folder.Path() / "looped").string() + " is a loop of links"},
        {folder.Path() / "file" / "sub" / "out.png", "The output folder " + (folder.Path() / "file" / "sub").string() +
                                                         " cannot be reached: " + (folder.Path() / "file").string() +
                                                         " is a file, not a folder"},
        {folder.Path() / "null.png" / "out.png", "The output folder " + (folder.Path() / "null.png").string() +
                                                     " is a device, not a folder"},
    };
    // Only InputError is caught; any other exception type ends the test as an error.
    for (const Case& c : cases) {
        try {
            ResolveOutputPath(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const InputError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.error));
        }
    }
    // Refusing leaves what it refused untouched: the link to the device is still a link.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "null.png"));
}

} // namespace
} // namespace host::cli
