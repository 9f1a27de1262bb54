#include <PluginBase/Misc/FileReplacement.h>

#include "Misc/FileTestUtil.h"
#include "Misc/LinkProtection.h"
#include "Support/ProtectedSymlinks.h"
#include "Support/RenameGate.h"
#include "Support/ReplacementTrace.h"
#include "Support/TempDir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::FileNamesIn;
using test::ReadBytes;
using test::Replace;
using test::WriteBytes;

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// The users whose reading the ACL cases watch, and the group the replaced files belong to.
constexpr gid_t kFileGroup = 4242;
constexpr uid_t kInDefaultAcl = 65534;
constexpr uid_t kOfFileGroup = 4244;
constexpr uid_t kInFileAcl = 4245;

struct Reader {
    const char* name;
    uid_t user;
    gid_t group;
};

constexpr std::array kReaders{
    Reader{"the user the folder's default ACL names", kInDefaultAcl, kInDefaultAcl},
    Reader{"a member of the file's group", kOfFileGroup, kFileGroup},
    Reader{"the user the file's ACL names", kInFileAcl, kInFileAcl},
};

// Whether reader may open the file for reading, as a child running as reader finds.
bool ReadableBy(const Reader& reader, const std::filesystem::path& file)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(reader.group, reader.group, reader.group) != 0 ||
            ::setresuid(reader.user, reader.user, reader.user) != 0) {
            ::_exit(3);
        }
        ::_exit(::open(file.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "cannot act as " << reader.name;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<bool> ReadersOf(const std::filesystem::path& file)
{
    std::vector<bool> readable;
    for (const Reader& reader : kReaders) {
        readable.push_back(ReadableBy(reader, file));
    }
    return readable;
}

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
};

// An ACL as its extended attribute holds it; the entries in the order the kernel keeps them.
std::string AclValue(std::initializer_list<AclEntry> entries)
{
    const posix_acl_xattr_header header{htole32(POSIX_ACL_XATTR_VERSION)};
    std::string value(reinterpret_cast<const char*>(&header), sizeof(header));
    for (const AclEntry& entry : entries) {
        const posix_acl_xattr_entry stored{htole16(entry.tag), htole16(entry.permissions), htole32(entry.id)};
        value.append(reinterpret_cast<const char*>(&stored), sizeof(stored));
    }
    return value;
}

std::optional<std::string> AclOf(const std::filesystem::path& path, const char* attribute = kAccessAcl)
{
    std::string value(1024, '\0');
    const ssize_t size = ::getxattr(path.c_str(), attribute, value.data(), value.size());
    if (size < 0) {
        EXPECT_EQ(errno, ENODATA) << path;
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

bool SetAcl(const std::filesystem::path& path, const char* attribute, const std::string& value)
{
    return ::setxattr(path.c_str(), attribute, value.data(), value.size(), 0) == 0;
}

constexpr std::uint16_t kRead = ACL_READ;
constexpr std::uint16_t kReadWrite = ACL_READ | ACL_WRITE;
constexpr std::uint16_t kReadExecute = ACL_READ | ACL_EXECUTE;
constexpr std::uint16_t kAll = ACL_READ | ACL_WRITE | ACL_EXECUTE;

// A folder's default ACL that lets kInDefaultAcl read what is created in it, as far as the mode asked
// for at creation allows.
const std::string kFolderDefault = AclValue({{ACL_USER_OBJ, kAll},
                                             {ACL_USER, kRead, kInDefaultAcl},
                                             {ACL_GROUP_OBJ, kReadExecute},
                                             {ACL_MASK, kReadExecute},
                                             {ACL_OTHER, kReadExecute}});

// A file's ACL for mode 0640 that lets kInFileAcl read it and shuts its own group out.
const std::string kFileAcl = AclValue({{ACL_USER_OBJ, kReadWrite},
                                       {ACL_USER, kRead, kInFileAcl},
                                       {ACL_GROUP_OBJ, 0},
                                       {ACL_MASK, kRead},
                                       {ACL_OTHER, 0}});

// The calls ReplacementTrace watches, and those that give a file an ACL or take it away.
std::vector<long> CallsWithAcls()
{
    std::vector<long> calls = test::ReplacementTrace::Calls();
    calls.insert(calls.end(), {__NR_fsetxattr, __NR_fremovexattr});
    return calls;
}

std::string NameOfCall(long number)
{
    const std::pair<long, const char*> names[] = {
        {__NR_openat, "openat"},       {__NR_fchown, "fchown"},       {__NR_fchmod, "fchmod"},
        {__NR_write, "write"},         {__NR_fsync, "fsync"},         {__NR_fdatasync, "fdatasync"},
        {__NR_rename, "rename"},       {__NR_renameat, "renameat"},   {__NR_renameat2, "renameat2"},
        {__NR_fsetxattr, "fsetxattr"}, {__NR_fremovexattr, "fremovexattr"},
    };
    const auto named = std::find_if(std::begin(names), std::end(names),
                                    [&](const auto& name) { return name.first == number; });
    return named == std::end(names) ? std::to_string(number) : named->second;
}

// Replacing files in folders with and without default ACLs, as root and as the users of kReaders.
class FileReplacementAclTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "reading as other users, and giving files to another group, needs root";
        ASSERT_TRUE(SetAcl(mFolder.Path(), kDefaultAcl, kFolderDefault))
            << "cannot give " << mFolder.Path() << " a default ACL: " << std::strerror(errno);
        ASSERT_EQ(::removexattr(mFolder.Path().c_str(), kDefaultAcl), 0);
    }

    // Replaces file in a child (after setUp there), and notes every moment at which a temporary file
    // beside it let a reader of kReaders read it who could not read file: before each call that trace
    // sees and each that gives the temporary file an ACL or takes it away. The child's wait status.
    int ReplaceWatched(const std::filesystem::path& file, test::ReplacementTrace& trace,
                       std::vector<std::string>& widened, const std::function<void()>& setUp = {})
    {
        const std::vector<bool> before = ReadersOf(file);
        test::SyscallGate gate([&] { test::ReplaceAndExit(file, "new content", setUp); }, CallsWithAcls());
        return gate.Finish([&](const test::SyscallGate::Call& call) {
            trace(call);
            for (const std::string& name : FileNamesIn(file.parent_path())) {
                if (!test::ReplacementTrace::IsTemporary(name)) {
                    continue;
                }
                for (std::size_t reader = 0; reader < kReaders.size(); ++reader) {
                    if (!before[reader] && ReadableBy(kReaders[reader], file.parent_path() / name)) {
                        widened.push_back(fmt::format("{} could read {} before {}", kReaders[reader].name, name,
                                                      NameOfCall(call.mNumber)));
                    }
                }
            }
        });
    }

    test::TempDir mFolder;
};

// The replaced file takes the old one's access ACL, or none where it had none, before its permission
// bits, which would otherwise widen the ACL the folder's default gave it: nobody may read the
// temporary file or the new one who could not read the old one, and everybody who could still can.
TEST_F(FileReplacementAclTest, TheNewFileHasTheOldOnesAclAndNotTheFoldersDefault)
{
    const struct {
        const char* name;
        bool folderDefault;
        std::optional<std::string> fileAcl;
        // Which of kReaders may read the file.
        std::vector<bool> readers;
    } cases[] = {
        {"a file without ACL in a folder whose default ACL names a user", true, std::nullopt, {false, true, false}},
        {"a file with an ACL in a folder whose default ACL names a user", true, kFileAcl, {false, false, true}},
        {"a file with an ACL in a folder without default ACL", false, kFileAcl, {false, false, true}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = mFolder.Path() / std::to_string(index++);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        if (c.folderDefault) {
            ASSERT_TRUE(SetAcl(folder, kDefaultAcl, kFolderDefault)) << std::strerror(errno);
        }
        const std::filesystem::path file = folder / "out.bin";
        WriteBytes(file, "old content");
        ASSERT_EQ(::chown(file.c_str(), 0, kFileGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        if (c.fileAcl) {
            ASSERT_TRUE(SetAcl(file, kAccessAcl, *c.fileAcl)) << std::strerror(errno);
        } else if (c.folderDefault) {
            // The folder's default came after the file, which has no ACL.
            ASSERT_EQ(::removexattr(file.c_str(), kAccessAcl), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        }
        ASSERT_EQ(AclOf(file), c.fileAcl);
        ASSERT_EQ(ReadersOf(file), c.readers);
        struct stat replaced {};
        ASSERT_EQ(::stat(file.c_str(), &replaced), 0);
        test::ReplacementTrace trace(folder, replaced);
        std::vector<std::string> widened;
        const int status = ReplaceWatched(file, trace, widened);

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_THAT(trace.Wider(), IsEmpty());
        EXPECT_THAT(widened, IsEmpty());
        EXPECT_EQ(AclOf(file), c.fileAcl);
        EXPECT_EQ(ReadersOf(file), c.readers);
        struct stat written {};
        ASSERT_EQ(::stat(file.c_str(), &written), 0);
        EXPECT_EQ(written.st_mode & 07777, 0640u);
        EXPECT_EQ(written.st_gid, kFileGroup);
        EXPECT_EQ(ReadBytes(file), "new content");
        EXPECT_THAT(FileNamesIn(folder), ElementsAre("out.bin"));
    }
}

// Where the process may not give the new file the old one's group, the ACL's group class and others'
// entries are narrowed as the permission bits are, before the ACL is given: the group the new file
// has instead never gets what the old group had, not even for a moment.
TEST_F(FileReplacementAclTest, WhereTheGroupCannotBeGivenTheAclIsNarrowedAsTheBitsAre)
{
    constexpr uid_t kUser = 65534;
    ASSERT_EQ(::chown(mFolder.Path().c_str(), kUser, kUser), 0);
    const std::filesystem::path file = mFolder.Path() / "out.bin";
    WriteBytes(file, "old content");
    ASSERT_EQ(::chown(file.c_str(), kUser, kFileGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(SetAcl(file, kAccessAcl,
                       AclValue({{ACL_USER_OBJ, kReadWrite},
                                 {ACL_USER, kRead, kInFileAcl},
                                 {ACL_GROUP_OBJ, kRead},
                                 {ACL_MASK, kRead},
                                 {ACL_OTHER, 0}})));
    struct stat replaced {};
    ASSERT_EQ(::stat(file.c_str(), &replaced), 0);
    test::ReplacementTrace trace(mFolder.Path(), replaced);
    std::vector<std::string> widened;
    const int status = ReplaceWatched(file, trace, widened, [] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0) {
            ::_exit(4);
        }
    });

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_THAT(trace.Wider(), IsEmpty());
    EXPECT_THAT(widened, IsEmpty());
    struct stat written {};
    ASSERT_EQ(::stat(file.c_str(), &written), 0);
    EXPECT_EQ(written.st_gid, kUser);
    EXPECT_EQ(written.st_mode & 07777, 0600u);
    EXPECT_EQ(AclOf(file), AclValue({{ACL_USER_OBJ, kReadWrite},
                                     {ACL_USER, kRead, kInFileAcl},
                                     {ACL_GROUP_OBJ, kRead},
                                     {ACL_MASK, 0},
                                     {ACL_OTHER, 0}}));
    EXPECT_EQ(ReadBytes(file), "new content");
}

// A file that replaces none is created as any new file is: with the folder's default ACL.
TEST_F(FileReplacementAclTest, ANewFileTakesTheFoldersDefaultAcl)
{
    ASSERT_TRUE(SetAcl(mFolder.Path(), kDefaultAcl, kFolderDefault));
    const std::filesystem::path created = mFolder.Path() / "created.bin";
    WriteBytes(created, "created");
    ASSERT_TRUE(AclOf(created).has_value());

    Replace(mFolder.Path() / "new.bin", "new content");
    EXPECT_EQ(AclOf(mFolder.Path() / "new.bin"), AclOf(created));
}

// The kernel's rule for following a link (fs.protected_symlinks): with the protection on, a link in
// a sticky folder that every user may write to is followed only by its owner, or when it is the
// folder owner's.
TEST(LinkProtectionTest, TheKernelsRuleDecidesWhichLinksAreFollowed)
{
    constexpr uid_t kRoot = 0;
    constexpr uid_t kOther = 65534;
    constexpr uid_t kUser = 1000;
    const struct {
        const char* name;
        LinkPlace place;
        uid_t follower;
        bool linksProtected;
        bool followed;
    } cases[] = {
        {"planted in the temporary folder by another user", {kOther, kRoot, 01777}, kRoot, true, false},
        {"the same with the protection off", {kOther, kRoot, 01777}, kRoot, false, true},
        {"the follower's own", {kUser, kRoot, 01777}, kUser, true, true},
        {"the folder owner's", {kUser, kUser, 01777}, kRoot, true, true},
        {"in a folder every user may write to that is not sticky", {kOther, kRoot, 0777}, kRoot, true, true},
        {"in a sticky folder others may not write to", {kOther, kRoot, 01775}, kRoot, true, true},
        {"in a sticky folder only its group may write to", {kOther, kRoot, 01770}, kRoot, true, true},
        {"in a sticky folder only others may write to", {kOther, kRoot, 01002}, kRoot, true, false},
        {"root's, in another user's folder, followed by a third", {kRoot, kOther, 01777}, kUser, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MayFollow(c.place, c.follower, c.linksProtected), c.followed) << c.name;
    }
}

// What body returns in a child that sees fs.protected_symlinks on.
std::string InChildSeeingLinksProtected(const std::filesystem::path& folder, const std::function<std::string()>& body)
{
    const std::filesystem::path report = folder / "report.txt";
    std::filesystem::remove(report);
    const int status = test::StatusOfChildSeeing("1\n", folder, [&] { WriteBytes(report, body()); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return ReadBytes(report);
}

// Only a setting of 0 turns the protection off; one that reads nothing, or cannot be read, leaves it
// on, as most systems have it.
TEST(LinkProtectionTest, OnlyZeroTurnsTheProtectionOff)
{
    const test::TempDir folder;
    const std::filesystem::path setting = folder.Path() / "protected_symlinks";
    const struct {
        const char* setting;
        bool protection;
    } cases[] = {{"0\n", false}, {"1\n", true}, {"2\n", true}, {"", true}};
    for (const auto& c : cases) {
        WriteBytes(setting, c.setting);
        EXPECT_EQ(LinksProtected(setting), c.protection) << "setting \"" << c.setting << "\"";
    }
    EXPECT_TRUE(LinksProtected(folder.Path() / "missing"));
}

// With the protection on, a file replacement refuses a link another user planted in a sticky folder
// that every user may write to, as the kernel refuses to open through it, and leaves its target as
// it was; links the rule lets through are followed.
TEST(LinkProtectionTest, APlantedLinkIsRefusedWithItsTargetUntouched)
{
    ASSERT_EQ(::geteuid(), 0u) << "planting a link of another user needs root";
    constexpr uid_t kOther = 65534;
    const test::TempDir folder;
    const std::filesystem::path shared = folder.Path() / "shared";
    const std::filesystem::path target = folder.Path() / "private.bin";
    const std::filesystem::path link = shared / "out.bin";
    const struct {
        const char* name;
        uid_t linkOwner;
        uid_t folderOwner;
        bool followed;
    } cases[] = {
        {"planted by another user", kOther, 0, false},
        {"the follower's own", 0, 0, true},
        {"the folder owner's", kOther, kOther, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(shared);
        std::filesystem::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        WriteBytes(target, "root's own");
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        const std::string outcome = InChildSeeingLinksProtected(folder.Path(), [&] {
            try {
                const std::filesystem::path reached = FollowLinks(link);
                Replace(link, "new content");
                return "followed to " + reached.string();
            } catch (const std::filesystem::filesystem_error& error) {
                return fmt::format("{} [{}]", error.code().message(), error.path1().string());
            }
        });

        if (c.followed) {
            EXPECT_EQ(outcome, "followed to " + target.string());
            EXPECT_EQ(ReadBytes(target), "new content");
        } else {
            EXPECT_EQ(outcome, "Permission denied [" + link.string() + "]");
            EXPECT_EQ(ReadBytes(target), "root's own");
        }
        EXPECT_THAT(FileNamesIn(shared), ElementsAre("out.bin"));
    }
}

} // namespace
} // namespace ko
