/*
 * Checks the handle helpers against a fake host. Each test runs its allocations inside an ABOUT
 * call, then reads the host's handle table for lock counts and for the sizes it was asked for. The
 * fixture brackets every test with global setup and setdown, and expects the host's audit to find
 * nothing left over. So every handle a test makes must be disposed or deleted before the test
 * ends.
 */
#include "AE/HostFixture.h"

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/Exception.h>

#include "Support/LogCapture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <string>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class AllocatorTest : public HostFixture {
protected:
    AllocatorTest() { EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE); }
    ~AllocatorTest() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // Runs body while the plug-in handles ABOUT, so the helpers have a host to call. The returned
    // code is what the host saw, including an error raised inside body.
    PF_Err InCall(std::function<void()> body) { return SendRunning(PF_Cmd_ABOUT, "About", std::move(body)); }

    // Sizes the host was asked for, without the global record's handle.
    std::vector<uint64_t> AskedSizes() const
    {
        const auto& sizes = mHost.Handles().MadeSizes();
        // Dropping the first made size relies on the global record's handle being the first one
        // the host makes, during GLOBAL_SETUP.
        return {sizes.begin() + 1, sizes.end()};
    }
};

TEST_F(AllocatorTest, PlainHandlesAskForEightBytesMoreAndStayUnlocked)
{
    EXPECT_EQ(InCall([&] {
                  const PF_Handle handle = handle::New(100);
                  // New leaves the handle unlocked. Only Lock raises the count to 1, and Lock
                  // returns the same address the handle points at.
                  EXPECT_EQ(mHost.Handles().Find(handle)->mLocks, 0);
                  auto* data = static_cast<char*>(handle::Lock(handle));
                  EXPECT_EQ(data, *handle);
                  // Writing all 108 bytes checks that the extra eight bytes really belong to the
                  // host's block, since New(100) asks for 108.
                  std::memset(data, 7, 108);
                  EXPECT_EQ(mHost.Handles().Find(handle)->mLocks, 1);
                  handle::Unlock(handle);
                  handle::Dispose(handle);
              }),
              PF_Err_NONE);
    EXPECT_THAT(AskedSizes(), ElementsAre(108u));
}

TEST_F(AllocatorTest, SelfLocatingBlocksKeepTheirHandleInFrontOfTheData)
{
    EXPECT_EQ(InCall([&] {
                  void* data = handle::NewLocked(32);
                  PF_Handle handle = nullptr;
                  // The eight bytes just before the returned data hold the handle itself, so
                  // Delete can find the handle from the data pointer alone.
                  std::memcpy(&handle, static_cast<char*>(data) - 8, sizeof(handle));
                  EXPECT_EQ(static_cast<char*>(*handle) + 8, data);
                  EXPECT_EQ(mHost.Handles().Find(handle)->mLocks, 1);
                  handle::Delete(data);
                  EXPECT_FALSE(mHost.Handles().Find(handle));
              }),
              PF_Err_NONE);
    // NewLocked asks for 16 bytes more than requested, eight more than New. So 32 becomes 48 here,
    // and 100 becomes 116 in the refusal test.
    EXPECT_THAT(AskedSizes(), ElementsAre(48u));
}

TEST_F(AllocatorTest, NullHandlesNeverReachTheHost)
{
    // The fake host's per-call counts are snapshotted, so any suite call made by the null cases
    // would show up as a difference.
    const std::map<std::string, int> before = mHost.GetFaults().Calls();
    EXPECT_EQ(InCall([] {
                  EXPECT_EQ(handle::Lock(nullptr), nullptr);
                  handle::Unlock(nullptr);
                  handle::Dispose(nullptr);
                  handle::Delete(nullptr);
              }),
              PF_Err_NONE);
    EXPECT_EQ(mHost.GetFaults().Calls(), before);
}

TEST_F(AllocatorTest, HostRefusalsBecomeOutOfMemoryErrors)
{
    LogCapture log;
    // Whatever code the host fails with, the helpers report PF_Err_OUT_OF_MEMORY, and the message
    // names the size actually asked for.
    mHost.GetFaults().FailNextCall("PF Handle Suite.host_new_handle", 1);
    EXPECT_EQ(InCall([] { handle::New(100); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("with message \"Failed to allocate the handle of size 108\""));

    mHost.GetFaults().FailNextCall("PF Handle Suite.host_new_handle", 1);
    EXPECT_EQ(InCall([] { handle::NewLocked(100); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("with message \"Failed to allocate the handle of size 116\""));

    PF_Handle kept = nullptr;
    // Only the lock fails, so the handle from New survives the failed call. It is disposed in a
    // second call to keep the fixture's audit empty.
    mHost.GetFaults().FailNextCall("PF Handle Suite.host_lock_handle", 1);
    EXPECT_EQ(InCall([&] {
                  kept = handle::New(4);
                  handle::Lock(kept);
              }),
              PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("with message \"Failed to lock the handle\""));
    EXPECT_EQ(InCall([&] { handle::Dispose(kept); }), PF_Err_NONE);
}

} // namespace
} // namespace ko::test
