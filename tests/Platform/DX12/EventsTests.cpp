/*
 * Checks the Win32 event calls that the DX12 platform header makes available. An auto-reset event
 * is consumed by one successful wait, and a manual-reset event stays signalled until reset. The
 * extended creator reads reset mode and initial state from its flags, Win32 error codes map to
 * HRESULTs, and null handles fail. Each test creates and closes its own events, so no state passes
 * between tests.
 */
#include <Platform/DX12/Direct3D12.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(EventsTest, AutoResetEventsWakeOneWaitAndTimeOutOtherwise)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // Whether SetEvent runs before or after the infinite wait starts, the auto-reset event stays
    // set until exactly one wait consumes it, so the wait below returns either way.
    std::thread signaller([event] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    signaller.join();
    // The wait reset it.
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}

TEST(EventsTest, ManualResetEventsStaySignalledUntilReset)
{
    // Manual reset and initially signalled; a zero-timeout wait does not consume the signal, so
    // the second wait also succeeds.
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(EventsTest, ExtendedCreationTakesResetAndInitialStateFromItsFlags)
{
    // Flags 0 give an auto-reset event that starts unsignalled.
    HANDLE autoReset = CreateEventExA(nullptr, nullptr, 0, SYNCHRONIZE | EVENT_MODIFY_STATE);
    ASSERT_NE(autoReset, nullptr);
    EXPECT_EQ(WaitForSingleObjectEx(autoReset, 0, FALSE), WAIT_TIMEOUT);
    SetEvent(autoReset);
    EXPECT_EQ(WaitForSingleObjectEx(autoReset, INFINITE, FALSE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObjectEx(autoReset, 0, FALSE), WAIT_TIMEOUT);
    CloseHandle(autoReset);

    HANDLE manual = CreateEventExA(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET | CREATE_EVENT_INITIAL_SET, 0);
    EXPECT_EQ(WaitForSingleObjectEx(manual, 0, FALSE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObjectEx(manual, 0, FALSE), WAIT_OBJECT_0);
    CloseHandle(manual);

    // Asking for a named event gives null instead of an event.
    EXPECT_EQ(CreateEventExA(nullptr, "Named", 0, 0), nullptr);
}

TEST(EventsTest, Win32ErrorsBecomeFailedResultsAndNoErrorStaysSuccess)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), E_HANDLE);
}

TEST(EventsTest, NullHandlesFail)
{
    // GetLastError is read straight after the failing wait, before another call could change it.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(nullptr));
}

} // namespace
