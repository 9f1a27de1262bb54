/*
 * Tests HandleTable, the host's store of plug-in memory handles. New makes a block behind a master
 * pointer; Lock returns the block and counts up, Unlock counts down, and Dispose frees. Misuse
 * goes to the report callback, naming the handle by its number, and returns null rather than
 * touching memory. RelocateUnlocked moves unlocked blocks, so a pointer kept without a lock goes
 * stale, and Audit lists handles not disposed of or still locked.
 */
#include <GlimmerholdHost/HandleTable.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class HandleTableTest : public ::testing::Test {
protected:
    std::vector<std::string> mReports;
    HandleTable mTable{[this](std::string text) { mReports.push_back(std::move(text)); }};
};

TEST_F(HandleTableTest, MisuseIsReportedInsteadOfTouchingMemory)
{
    const PF_Handle handle = mTable.New(8);
    mTable.Unlock(handle);
    mTable.Dispose(handle);
    EXPECT_EQ(mTable.Lock(handle), nullptr);
    mTable.Dispose(handle);
    int stranger = 0;
    void* strangerMaster = &stranger;
    // A master pointer the table never made.
    EXPECT_EQ(mTable.Lock(&strangerMaster), nullptr);
    EXPECT_THAT(mReports, ElementsAre(HasSubstr("Unlock of handle #1, which is not locked"),
                                      HasSubstr("Lock of handle #1 after its disposal"),
                                      HasSubstr("Dispose of handle #1 after its disposal"),
                                      HasSubstr("Lock of a handle the host never made")));
    // Misuse leaves nothing in Audit.
    EXPECT_THAT(mTable.Audit(), IsEmpty());
}

TEST_F(HandleTableTest, RelocationMovesOnlyUnlockedBlocksAndKeepsTheirBytes)
{
    const PF_Handle unlocked = mTable.New(4);
    const PF_Handle locked = mTable.New(4);
    std::memcpy(mTable.Lock(unlocked), "abcd", 4);
    mTable.Unlock(unlocked);
    void* lockedBlock = mTable.Lock(locked);
    // A handle points at its master pointer, which holds the block's address.
    const void* before = *unlocked;

    mTable.RelocateUnlocked();

    // The block moved, with its four bytes copied.
    EXPECT_NE(*unlocked, before);
    EXPECT_EQ(std::memcmp(*unlocked, "abcd", 4), 0);
    EXPECT_EQ(*locked, lockedBlock);
    // Audit lists by handle number, a missing disposal before a lock still held.
    EXPECT_THAT(mTable.Audit(), ElementsAre("Handle #1 of 4 bytes was never disposed of",
                                            "Handle #2 of 4 bytes was never disposed of",
                                            "Handle #2 is still locked 1 time(s)"));
    mTable.Unlock(locked);
    mTable.Dispose(locked);
    mTable.Dispose(unlocked);
    EXPECT_THAT(mTable.Audit(), IsEmpty());
    EXPECT_THAT(mReports, IsEmpty());
}

} // namespace
} // namespace host
