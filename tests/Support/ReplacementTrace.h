#pragma once

#include "Support/RenameGate.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>

namespace ko::test {

// What a child does to the temporary files of a file replacement in one folder, as a SyscallGate
// stopping it in Calls() sees it: the steps, in order, and every moment at which a temporary file let
// someone do more than the replaced file did. That is, while its group is not the replaced file's,
// it has group bits, or others' bits beyond those the replaced file's group and others had alike;
// while it is of that group, bits beyond that file's; while its owner is not that file's, group or
// others' bits beyond that file's owner's.
class ReplacementTrace {
public:
    // replaced is the status of the file replaced.
    ReplacementTrace(const std::filesystem::path& folder, const struct stat& replaced)
        : mFolder(std::filesystem::canonical(folder))
        , mReplaced(replaced)
    {
    }

    static std::vector<long> Calls()
    {
        return {__NR_openat, __NR_fchown, __NR_fchmod, __NR_write, __NR_fsync, __NR_fdatasync, __NR_rename,
                __NR_renameat, __NR_renameat2};
    }

    // Sees a call before it goes on, with the folder as the calls so far left it.
    void operator()(const SyscallGate::Call& call)
    {
        const std::string step = StepOf(call);
        if (step.empty()) {
            return;
        }
        // The folder changes only through the calls watched: what is there now is what the last of
        // them left, which no other step has changed since.
        for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
            struct stat status {};
            if (IsTemporary(entry.path().filename().string()) && ::lstat(entry.path().c_str(), &status) == 0 &&
                IsWider(status)) {
                mWider.push_back(fmt::format("{} has mode {:04o}, owner {} and group {} before {}",
                                             entry.path().filename().string(), status.st_mode & 07777, status.st_uid,
                                             status.st_gid, step));
            }
        }
        if (mSteps.empty() || mSteps.back() != step || step != "write") {
            mSteps.push_back(step);
        }
    }

    // The steps on temporary files and the folder: "create 0600" (with the mode asked), "chown",
    // "chmod 0640", "write", "sync file", "rename", "sync folder".
    const std::vector<std::string>& Steps() const { return mSteps; }
    // Every moment a temporary file was wider than the replaced file allows.
    const std::vector<std::string>& Wider() const { return mWider; }

    static bool IsTemporary(const std::string& name)
    {
        return name.starts_with(".") && name.ends_with(".tmp");
    }

private:
    bool IsWider(const struct stat& status) const
    {
        const mode_t owner = (mReplaced.st_mode >> 6) & 07;
        const mode_t oldGroup = (mReplaced.st_mode >> 3) & 07;
        const mode_t oldOther = mReplaced.st_mode & 07;
        mode_t group = oldGroup;
        mode_t other = oldOther;
        if (status.st_gid != mReplaced.st_gid) {
            group = 0;
            other &= oldGroup;
        }
        if (status.st_uid != mReplaced.st_uid) {
            group &= owner;
            other &= owner;
        }
        const mode_t allowed = 0700 | (group << 3) | other;
        return (status.st_mode & 0777 & ~allowed) != 0;
    }

    bool IsTemporaryIn(const std::string& path) const
    {
        const std::filesystem::path file(path);
        return file.parent_path() == mFolder && IsTemporary(file.filename().string());
    }

    std::string StepOf(const SyscallGate::Call& call) const
    {
        switch (call.mNumber) {
        case __NR_openat:
            if (call.PathOf(0) == mFolder.string() && IsTemporary(call.Text(1))) {
                return fmt::format("create {:04o}", call.mArguments[3] & 07777);
            }
            return {};
        case __NR_fchown:
            return IsTemporaryIn(call.PathOf(0)) ? "chown" : "";
        case __NR_fchmod:
            return IsTemporaryIn(call.PathOf(0)) ? fmt::format("chmod {:04o}", call.mArguments[1] & 07777) : "";
        case __NR_write:
            return IsTemporaryIn(call.PathOf(0)) ? "write" : "";
        case __NR_fsync:
        case __NR_fdatasync:
            if (IsTemporaryIn(call.PathOf(0))) {
                return "sync file";
            }
            return call.PathOf(0) == mFolder.string() ? "sync folder" : "";
        case __NR_rename:
            return IsTemporaryIn(call.Text(0)) ? "rename" : "";
        default: // renameat, renameat2
            return call.PathOf(0) == mFolder.string() && IsTemporary(call.Text(1)) ? "rename" : "";
        }
    }

    std::filesystem::path mFolder;
    struct stat mReplaced;
    std::vector<std::string> mSteps;
    std::vector<std::string> mWider;
};

// Expects of the traced replacement of file, of mode 0640 and of group, another group than the
// process's: that the temporary file was at no moment wider than file, that it was created private,
// given the group and only then its bits, all before its content, and that the folder was synced
// once it had taken its place; and that file has the group and mode still.
inline void ExpectReplacedInPrivate(const ReplacementTrace& trace, const std::filesystem::path& file, gid_t group)
{
    EXPECT_THAT(trace.Wider(), ::testing::IsEmpty());
    EXPECT_THAT(trace.Steps(), ::testing::ElementsAre("create 0600", "chown", "chmod 0640", "write", "sync file",
                                                      "rename", "sync folder"));
    struct stat written {};
    ASSERT_EQ(::stat(file.c_str(), &written), 0);
    EXPECT_EQ(written.st_gid, group);
    EXPECT_EQ(written.st_mode & 07777, 0640u);
}

} // namespace ko::test
