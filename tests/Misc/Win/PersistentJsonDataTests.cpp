/*
 * Checks PersistentJsonData, which keeps settings sections as JSON files in a plug-in folder below
 * the directory that XDG_CONFIG_HOME names. Loading reads each file ending in ".json" as a section
 * named after the file. Saving writes every section back pretty-printed, through new content that
 * is moved into place, so the old file is replaced whole or left as it was. Tests cover damaged
 * files that are skipped, failed writes and signals in the middle of a save, file attributes and
 * links that must survive a save, files the user made read-only, and a folder that cannot be
 * created. Several tests run the store in a child process through helper gates that pause it at a
 * rename or a folder sync and make that step fail.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>

#include "Misc/FileTestUtil.h"
#include "Support/LogCapture.h"
#include "Support/OrdinaryUser.h"
#include "Support/RenameGate.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using test::FileNamesIn;
using test::InodeOf;
using test::OtherGroup;
using test::ReadBytes;
using test::WriteBytes;

// Points XDG_CONFIG_HOME at a fresh temporary folder for each test, so the store reads and writes
// only there. mFolder is where the store keeps its sections; SetUp creates it because most tests
// write files into it before the store exists.
class PersistentJsonDataTest : public ::testing::Test {
protected:
    test::TempDir mConfig;
    test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    const std::filesystem::path mFolder = mConfig.Path() / "Veltrano" / "Plugins" / "KoTestPluginAE";

    void SetUp() override { std::filesystem::create_directories(mFolder); }
};

TEST_F(PersistentJsonDataTest, AMissingFolderIsCreatedAndNothingIsWritten)
{
    // With the whole tree gone, Create must make the folder. A store with no sections then writes
    // nothing at set-down.
    std::filesystem::remove_all(mConfig.Path() / "Veltrano");
    auto store = PersistentJsonData::Create();
    EXPECT_EQ(store->GetDirectory(), mFolder);
    EXPECT_TRUE(std::filesystem::is_directory(mFolder));
    store.reset();
    EXPECT_TRUE(FileNamesIn(mFolder).empty());
}

TEST_F(PersistentJsonDataTest, SectionsAreWrittenBackInTheStoreFormat)
{
    WriteBytes(mFolder / "Recent.json", "{\"name\":\"L\xC3\xA4mpchen\"}  trailing text is ignored");
    WriteBytes(mFolder / "Layout.json", "[1,2]");
    WriteBytes(mFolder / "Notes.txt", "{\"a\":1}");
    WriteBytes(mFolder / "Upper.JSON", "{\"a\":1}");
    WriteBytes(mFolder / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.log", "log line\n");

    // Creating and dropping the store loads every section and saves it again at set-down.
    PersistentJsonData::Create().reset();

    // Trailing text after the JSON value is dropped, and the value comes back indented by four
    // spaces.
    EXPECT_EQ(ReadBytes(mFolder / "Recent.json"), "{\n    \"name\": \"L\xC3\xA4mpchen\"\n}");
    EXPECT_EQ(ReadBytes(mFolder / "Layout.json"), "[\n    1,\n    2\n]");
    // Only names ending in lower-case ".json" are sections; the other files keep their bytes.
    EXPECT_EQ(ReadBytes(mFolder / "Notes.txt"), "{\"a\":1}");
    EXPECT_EQ(ReadBytes(mFolder / "Upper.JSON"), "{\"a\":1}");
    EXPECT_EQ(ReadBytes(mFolder / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.log"), "log line\n");
    EXPECT_EQ(FileNamesIn(mFolder).size(), 5u) << "no temporary file stays behind";
}

// Reads as a user without special rights: a process of root reads a file whatever its mode.
class AsOrdinaryUser {
public:
    // setfsuid changes only the user that file access is checked as. It is used only for root,
    // whose reads are otherwise never refused.
    AsOrdinaryUser()
    {
        if (mRoot) {
            setfsuid(test::kOrdinaryUser);
        }
    }
    ~AsOrdinaryUser()
    {
        if (mRoot) {
            setfsuid(0);
        }
    }
    // A copy would restore the user a second time.
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    const bool mRoot = geteuid() == 0;
};

// Every way a section file can be damaged: the section is skipped with a log entry naming the file,
// the file stays as it was, nothing blocks, and the other sections load and are written back.
TEST_F(PersistentJsonDataTest, ADamagedSectionIsSkippedAndLeftAsItWas)
{
    // For example, nested(2) is "[[]]".
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::filesystem::path missing = mConfig.Path() / "missing.json";
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    } cases[] = {
        {"Broken", [](const auto& path) { WriteBytes(path, "{\"a\":"); }, "parse error"},
        {"Huge", [](const auto& path) { WriteBytes(path, "{\"a\": 1e400}"); }, "number overflow parsing '1e400'"},
        {"Deep", [&](const auto& path) { WriteBytes(path, nested(kMaxJSONDepth + 1)); },
         "nested deeper than 128 levels"},
        {"VeryDeep", [&](const auto& path) { WriteBytes(path, nested(50000)); }, "nested deeper than 128 levels"},
        {"Folder", [](const auto& path) { std::filesystem::create_directory(path); }, "it is a folder"},
        {"Fifo", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, "it is not a regular file"},
        {"Zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "it is not a regular file"},
        {"Dangling", [&](const auto& path) { std::filesystem::create_symlink(missing, path); },
         "No such file or directory"},
        {"Loop", [](const auto& path) { std::filesystem::create_symlink(path, path); },
         "Too many levels of symbolic links"},
        {"Unreadable",
         [](const auto& path) {
             WriteBytes(path, "{\"a\":1}");
             // Only a reader without root's rights is refused this file, so the loop below
             // switches to an ordinary user for this case.
             std::filesystem::permissions(path, std::filesystem::perms::none);
         },
         "it cannot be opened (Permission denied)"},
        // A regular file whose reading fails after it has been opened.
        {"Memory", [](const auto& path) { std::filesystem::create_symlink("/proc/self/mem", path); },
         "error reading the file: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = mFolder / (std::string(c.name) + ".json");
        const bool unreadable = c.name == std::string_view("Unreadable");
        WriteBytes(mFolder / "Good.json", "{\"kept\":true}");
        c.make(path);
        // The state is taken without following links, so a link is compared as a link and its
        // target is never read.
        const std::filesystem::file_status before = std::filesystem::symlink_status(path);
        // Only a regular file has content to compare; reading a folder, a FIFO or one of the
        // devices would fail or block.
        const std::string content = std::filesystem::is_regular_file(before) ? ReadBytes(path) : "";
        // Capture starts before Create, so the skip message written while loading is caught.
        test::LogCapture log;

        OwningPtr<PersistentJsonData> store;
        {
            // The user is switched only for the load and is restored when this block ends, before
            // the save and the checks.
            std::optional<AsOrdinaryUser> user;
            if (unreadable) {
                user.emplace();
            }
            store = PersistentJsonData::Create();
        }
        // The skipped section has no data, while the good one loaded in the same pass.
        EXPECT_EQ(store->GetSectionData(c.name), nullptr);
        EXPECT_EQ(store->GetSectionData("Good"), nlohmann::json::parse("{\"kept\":true}"));
        EXPECT_THAT(log.Text(), HasSubstr("Settings file " + path.string() + " is skipped and left as it is: "));
        EXPECT_THAT(log.Text(), HasSubstr(c.reason));
        store.reset();

        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before.type());
        EXPECT_EQ(std::filesystem::symlink_status(path).permissions(), before.permissions());
        if (std::filesystem::is_symlink(before)) {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        } else if (std::filesystem::is_regular_file(before)) {
            // The unreadable file gets its owner's read right back only so that its bytes can be
            // compared; its permissions were already checked above.
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
            EXPECT_EQ(ReadBytes(path), content);
        }
        EXPECT_EQ(ReadBytes(mFolder / "Good.json"), "{\n    \"kept\": true\n}");
        // Clears whatever kind of file the case made before the next one runs.
        std::filesystem::remove_all(path);
    }
}

TEST_F(PersistentJsonDataTest, AFailedReloadKeepsTheSectionsItHad)
{
    PersistentJsonData store;
    WriteBytes(mFolder / "Kept.json", "{\"a\":1}");
    // The first load reads Kept.json. The second fails because the folder's path now names a file.
    store.LoadSections();
    std::filesystem::remove_all(mFolder);
    WriteBytes(mFolder, "a file where the folder belongs");
    EXPECT_THROW(store.LoadSections(), std::filesystem::filesystem_error);
    std::filesystem::remove(mFolder);
    // The failed reload kept the loaded section. The folder is gone at this point, yet Kept.json
    // exists afterwards, so the save makes the folder again.
    store.SaveSections();
    EXPECT_EQ(ReadBytes(mFolder / "Kept.json"), "{\n    \"a\": 1\n}");
}

// A failed write, before or after the new content is complete, leaves the previous file and nothing
// beside it, names the section in the store's error and its reason in the log, and does not keep the
// other sections from being written.
TEST_F(PersistentJsonDataTest, AFailedWriteLeavesThePreviousFileAndTheOtherSectionsAreWritten)
{
    const struct {
        const char* name;
        int error;
        bool failRename;
        const char* reason;
    } cases[] = {
        {"a full disk as the file is moved into place", ENOSPC, true, "No space left on device"},
        {"a file larger than the process may write", EFBIG, false, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This is more than 100 bytes, so its new content is past the 64-byte limit set below,
        // while the new content of Other.json stays under it.
        const std::string blocked = "{\"keep\":\"" + std::string(100, 'k') + "\"}";
        WriteBytes(mFolder / "Blocked.json", blocked);
        WriteBytes(mFolder / "Other.json", "{\"b\":2}");
        const std::string expected = "Failed to open file for writing: " + (mFolder / "Blocked.json").string();

        // The lambda runs in a child process, where the store loads both sections. The exit code
        // reports whether the save threw an Exception with the damaged-structure code and a
        // message naming Blocked.json, and whether the log holds the reason.
        test::RenameGate gate([&] {
            PersistentJsonData store;
            if (!c.failRename) {
                // The section's new content is larger than this, the other's smaller.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{64, 64};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            test::LogCapture log;
            try {
                store.SaveSections();
            } catch (const Exception& e) {
                const bool named = e.mCode == kErrInternalStructDamaged && std::string_view(e.what()).find(expected) !=
                                                                               std::string_view::npos;
                ::_exit(named && log.Text().find(c.reason) != std::string::npos ? 0 : 1);
            }
            ::_exit(2);
        });
        if (c.failRename) {
            // The child stops as it moves the new content onto Blocked.json, and that rename is
            // made to fail with the case's error.
            ASSERT_TRUE(gate.WaitForRenameTo("Blocked.json"));
            gate.Fail(c.error);
        }
        const int status = gate.Finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ReadBytes(mFolder / "Blocked.json"), blocked);
        EXPECT_EQ(ReadBytes(mFolder / "Other.json"), "{\n    \"b\": 2\n}");
        // No unfinished file stays beside the two sections.
        EXPECT_EQ(FileNamesIn(mFolder), (std::set<std::string>{"Blocked.json", "Other.json"}));
    }
}

// A save ended by a signal while a section is written: every section file is whole, with its old
// content or its new, and no unfinished file stays.
TEST_F(PersistentJsonDataTest, ASaveEndedByASignalLeavesEverySectionWhole)
{
    const std::map<std::string, std::string> before{
        {"Alpha.json", "{\"a\":1}"}, {"Mine.json", "{\"m\":[1,2]}"}, {"Zeta.json", "{\"z\":true}"}};
    const std::map<std::string, std::string> after{{"Alpha.json", "{\n    \"a\": 1\n}"},
                                                   {"Mine.json", "{\n    \"m\": [\n        1,\n        2\n    ]\n}"},
                                                   {"Zeta.json", "{\n    \"z\": true\n}"}};
    for (const auto& [name, text] : before) {
        WriteBytes(mFolder / name, text);
    }
    // _exit ends the child without running the forked test process's exit handling; the save
    // itself happens in reset.
    test::RenameGate gate([] {
        PersistentJsonData::Create().reset();
        ::_exit(0);
    });
    // Paused at the rename onto Mine.json, the new content is in a file of its own beside the old
    // one, which is still in place.
    ASSERT_TRUE(gate.WaitForRenameTo("Mine.json"));
    EXPECT_EQ(FileNamesIn(mFolder).size(), before.size() + 1) << "the new content is beside the section";

    // SIGTERM ends the child while it is paused, before Mine.json is replaced.
    ASSERT_EQ(::kill(gate.Child(), SIGTERM), 0);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(FileNamesIn(mFolder), (std::set<std::string>{"Alpha.json", "Mine.json", "Zeta.json"}));
    // The rename never happened, so Mine.json keeps its old content.
    EXPECT_EQ(ReadBytes(mFolder / "Mine.json"), before.at("Mine.json"));
    // Whether the other sections were saved before the pause is not fixed here, so either their
    // old or their new content is accepted.
    for (const auto& [name, text] : before) {
        EXPECT_THAT(ReadBytes(mFolder / name), AnyOf(text, after.at(name))) << name;
    }
}

// What a section file is besides its content: where a link leads, who may read it and which group
// owns it. A section loaded and saved keeps all of it.
struct KeptSection {
    const char* name;
    // Makes the section file at path, holding text, with any other file in elsewhere. Skips the test,
    // saying why, when this process cannot make such a file, and fails it when a step fails that
    // must not.
    std::function<void(const std::filesystem::path& path, const std::string& text,
                       const std::filesystem::path& elsewhere)>
        make;
};

// Lets the test framework print a parameter by its name.
void PrintTo(const KeptSection& section, std::ostream* out)
{
    *out << section.name;
}

class KeptSectionTest : public PersistentJsonDataTest, public ::testing::WithParamInterface<KeptSection> {};

TEST_P(KeptSectionTest, ASavedSectionKeepsItsLinkPermissionsAndGroup)
{
    const std::filesystem::path path = mFolder / "Mine.json";
    const std::filesystem::path elsewhere = mConfig.Path() / "dotfiles";
    std::filesystem::create_directories(elsewhere);
    GetParam().make(path, "{\"a\":[1,{\"b\":\"c\"}]}", elsewhere);
    // A skip or a failed assertion inside make only returns from make, so the test checks for them
    // and stops here.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const bool link = std::filesystem::is_symlink(path);
    // For a link, the attributes compared are those of the file it leads to.
    const std::filesystem::path file = link ? std::filesystem::canonical(path) : path;
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    PersistentJsonData::Create().reset();

    EXPECT_EQ(std::filesystem::is_symlink(path), link);
    EXPECT_EQ(ReadBytes(path), "{\n    \"a\": [\n        1,\n        {\n            \"b\": \"c\"\n        }\n    ]\n}");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // No temporary file stays, neither beside the link nor beside its target.
    EXPECT_EQ(FileNamesIn(mFolder), (std::set<std::string>{"Mine.json"}));
    EXPECT_EQ(FileNamesIn(elsewhere), link ? std::set<std::string>{"Mine.json"} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sections, KeptSectionTest,
    ::testing::Values(
        KeptSection{"LinkToAFileElsewhere",
                    [](const auto& path, const std::string& text, const auto& elsewhere) {
                        WriteBytes(elsewhere / "Mine.json", text);
                        std::filesystem::create_symlink(elsewhere / "Mine.json", path);
                    }},
        KeptSection{"OwnerOnly",
                    [](const auto& path, const std::string& text, const auto&) {
                        WriteBytes(path, text);
                        ASSERT_EQ(::chmod(path.c_str(), 0600), 0) << std::strerror(errno);
                    }},
        KeptSection{"GroupReadableWithAnotherGroup",
                    [](const auto& path, const std::string& text, const auto&) {
                        const std::optional<gid_t> group = OtherGroup();
                        if (!group) {
                            GTEST_SKIP() << "the process belongs to no group but its own, so it cannot give a "
                                            "file another group";
                        }
                        WriteBytes(path, text);
                        ASSERT_EQ(::chmod(path.c_str(), 0640), 0) << std::strerror(errno);
                        // Passing -1 as the owner leaves the owner unchanged and sets only the
                        // group.
                        ASSERT_EQ(::chown(path.c_str(), -1, *group), 0) << "group " << *group << ": "
                                                                         << std::strerror(errno);
                    }}),
    [](const ::testing::TestParamInfo<KeptSection>& info) { return std::string(info.param.name); });

// A section its user made read-only to lock it, or the file a link leads to, is not rewritten at
// set-down: the log says why, the file keeps its bytes, bits and inode, and the other sections are
// written back. Made writable again it is rewritten, and root rewrites it as the shell's ">" would.
TEST_F(PersistentJsonDataTest, ASectionTheUserMayNotWriteIsKept)
{
    // The test changes owners and runs the store as another user, which needs root.
    ASSERT_EQ(::geteuid(), 0u) << "saving as an ordinary user, and as root, needs root";
    const std::filesystem::path locked = mFolder / "Locked.json";
    const std::filesystem::path elsewhere = mConfig.Path() / "dotfiles" / "Locked.json";
    std::filesystem::create_directories(elsewhere.parent_path());
    test::GiveToOrdinaryUser(mFolder);
    test::GiveToOrdinaryUser(elsewhere.parent_path());
    const std::string old = "{\"a\":1}";
    const std::string refusal = "Settings file " + locked.string() +
                                " is not written and keeps what it held: checking that the file may be written: "
                                "Permission denied";
    for (const auto& c : test::kWriteProtectionCases) {
        SCOPED_TRACE(c.name);
        // Removes the link or file left by the previous case, so each case makes its section file
        // afresh.
        std::filesystem::remove(locked);
        const std::filesystem::path file = c.throughLink ? elsewhere : locked;
        if (c.throughLink) {
            std::filesystem::create_symlink(elsewhere, locked);
        }
        WriteBytes(file, old);
        WriteBytes(mFolder / "Other.json", "{\"b\":2}");
        test::GiveToOrdinaryUser(file);
        test::GiveToOrdinaryUser(mFolder / "Other.json");
        ASSERT_EQ(::chmod(file.c_str(), c.permissions), 0);
        // A kept file must still have the same inode afterwards, which shows it was neither
        // replaced nor moved.
        const ino_t inode = InodeOf(file);
        const auto setUpThenDown = [&] {
            auto store = PersistentJsonData::Create();
            // Capture starts after Create, so only what set-down logs is searched for the refusal.
            test::LogCapture log;
            store.reset();
            const bool refused = log.Text().find(refusal) != std::string::npos;
            // The refusal must appear exactly when the case expects the file to be kept. On a
            // mismatch the log goes to stderr, since the parent sees only the child's exit code.
            if (refused != c.kept) {
                std::fprintf(stderr, "Log: %s\n", log.Text().c_str());
                return 1;
            }
            return 0;
        };
        // The store runs in a child, as root or as the ordinary user the case asks for, so this
        // process never changes user.
        EXPECT_EQ(c.asRoot ? test::ExitCodeOfChild(setUpThenDown) : test::ExitCodeAsOrdinaryUser(setUpThenDown), 0);

        EXPECT_EQ(ReadBytes(file), c.kept ? old : "{\n    \"a\": 1\n}");
        EXPECT_EQ(ReadBytes(mFolder / "Other.json"), "{\n    \"b\": 2\n}");
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // The mode bits must match what chmod set, whether the file was kept or rewritten.
        EXPECT_EQ(status.st_mode & 07777, c.permissions);
        if (c.kept) {
            EXPECT_EQ(status.st_ino, inode);
        }
        EXPECT_EQ(std::filesystem::is_symlink(locked), c.throughLink);
        EXPECT_EQ(FileNamesIn(mFolder), (std::set<std::string>{"Locked.json", "Other.json"}));
        EXPECT_EQ(FileNamesIn(elsewhere.parent_path()),
                  c.throughLink ? std::set<std::string>{"Locked.json"} : std::set<std::string>{});
        // Removes the link target so the next case starts without one.
        std::filesystem::remove(elsewhere);
    }
}

// A section whose folder cannot be synced once it has its new content is written: the log says that
// it is not made durable, and the save goes on without a failure.
TEST_F(PersistentJsonDataTest, ASectionWhoseFolderCannotBeSyncedIsWrittenAndTheLogSaysSo)
{
    WriteBytes(mFolder / "Recent.json", "{\"a\":1}");
    // In the child, a save that throws exits with 2. Otherwise the exit code is 0 only if the log
    // holds the durability message.
    test::SyncGate gate([&] {
        PersistentJsonData store;
        test::LogCapture log;
        try {
            store.SaveSections();
        } catch (...) {
            ::_exit(2);
        }
        const std::string expected = "Settings file " + (mFolder / "Recent.json").string() +
                                     " is written but not made durable, so a power loss may still undo it: syncing "
                                     "the folder: Input/output error";
        ::_exit(log.Text().find(expected) != std::string::npos ? 0 : 1);
    });
    // The child pauses at the sync of the folder, and that sync is then made to fail with EIO.
    ASSERT_TRUE(gate.WaitForSyncOf(mFolder));
    gate.Fail(EIO);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The section has its new content even though the sync failed.
    EXPECT_EQ(ReadBytes(mFolder / "Recent.json"), "{\n    \"a\": 1\n}");
}

TEST_F(PersistentJsonDataTest, AFolderInPlaceOfTheSectionFileFailsWithTheWriteError)
{
    WriteBytes(mFolder / "Replaced.json", "{\"a\":1}");
    // The store loads Replaced.json before the file turns into a folder, so it has a section to
    // write there.
    PersistentJsonData store;
    std::filesystem::remove(mFolder / "Replaced.json");
    // A folder with an entry of its own now stands where the section's file was.
    std::filesystem::create_directories(mFolder / "Replaced.json" / "inside");

    try {
        store.SaveSections();
        ADD_FAILURE() << "saved over a folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
        EXPECT_THAT(e.what(), HasSubstr("Failed to open file for writing: " + (mFolder / "Replaced.json").string()));
    }
    EXPECT_EQ(FileNamesIn(mFolder), (std::set<std::string>{"Replaced.json"})) << "the unfinished file is removed";
}

TEST_F(PersistentJsonDataTest, TheDeleterLogsAFailedSaveInsteadOfThrowing)
{
    WriteBytes(mFolder / "Replaced.json", "{\"a\":1}");
    WriteBytes(mFolder / "Other.json", "{\"b\":2}");
    auto store = PersistentJsonData::Create();
    // A folder in place of the section file: the finished content cannot be moved there.
    std::filesystem::remove(mFolder / "Replaced.json");
    std::filesystem::create_directories(mFolder / "Replaced.json" / "inside");
    // Capture starts after Create, so only set-down's messages are seen.
    test::LogCapture log;

    // Set-down saves and meets the same failure, which it must log instead of throwing out of
    // reset.
    EXPECT_NO_THROW(store.reset());

    EXPECT_THAT(log.Text(), HasSubstr((mFolder / "Replaced.json").string()));
    EXPECT_EQ(ReadBytes(mFolder / "Other.json"), "{\n    \"b\": 2\n}");
    EXPECT_EQ(FileNamesIn(mFolder), (std::set<std::string>{"Other.json", "Replaced.json"}))
        << "the unfinished file is removed";
}

TEST_F(PersistentJsonDataTest, AFolderThatCannotBeCreatedFailsTheLoad)
{
    std::filesystem::remove_all(mConfig.Path() / "Veltrano");
    // A file stands where a folder higher up belongs, so making the plug-in folder must fail.
    WriteBytes(mConfig.Path() / "Veltrano", "a file where the folder belongs");
    try {
        // Constructing the store loads the sections, and must let the filesystem error through,
        // naming the plug-in folder and ENOTDIR.
        PersistentJsonData store;
        ADD_FAILURE() << "loaded without a folder";
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_EQ(e.path1(), mFolder);
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::not_a_directory));
        EXPECT_EQ(e.what(), "filesystem error: create_directories: Not a directory [" + mFolder.string() + "]");
    }
}

} // namespace
} // namespace ko
