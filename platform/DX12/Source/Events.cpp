/*
 * Implements Win32 events for Linux as heap-allocated Event objects whose address is the HANDLE.
 * Each event guards its flag with its own mutex. SetEvent sets the flag and wakes all waiters, and
 * ResetEvent clears it. A wait blocks on the condition variable until the flag is set, then clears
 * it again only for auto-reset events. Before blocking, every wait calls the observer a test
 * installed. Calls given a null handle record an error that GetLastError reads per thread.
 */
#include <Platform/DX12/Direct3D12.h>
#include <Platform/DX12/StandIn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

namespace {

struct Event {
    std::mutex mutex;
    std::condition_variable signalled;
    bool manualReset = false;
    bool state = false;
};

// Set only on a null handle or a bad event count, and never cleared by a successful call.
thread_local DWORD gLastError = 0;

struct WaitObservation {
    std::mutex mutex;
    ko::platform::EventWaitObserver observer;
};

WaitObservation& GetWaitObservation()
{
    static WaitObservation observation;
    return observation;
}

// The observer is copied under the lock and called outside it, so it may call SetEventWaitObserver
// or SetEvent itself without deadlock.
void ObserveWait(HANDLE handle)
{
    ko::platform::EventWaitObserver observer;
    {
        WaitObservation& observation = GetWaitObservation();
        std::lock_guard lock(observation.mutex);
        observer = observation.observer;
    }
    if (observer) {
        observer(handle);
    }
}

Event* ToEvent(HANDLE handle)
{
    if (!handle) {
        gLastError = ERROR_INVALID_HANDLE;
    }
    return static_cast<Event*>(handle);
}

} // namespace

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    // A null result means allocation failed; the last error is not set.
    auto* event = new (std::nothrow) Event;
    if (event) {
        event->manualReset = manualReset != FALSE;
        event->state = initialState != FALSE;
    }
    return event;
}

HANDLE CreateEventExA(SECURITY_ATTRIBUTES* attributes, LPCSTR name, DWORD flags, DWORD)
{
    // Named events are refused with null, without setting the last error.
    if (name) {
        return nullptr;
    }
    return CreateEventW(attributes, (flags & CREATE_EVENT_MANUAL_RESET) != 0 ? TRUE : FALSE,
                        (flags & CREATE_EVENT_INITIAL_SET) != 0 ? TRUE : FALSE, nullptr);
}

BOOL SetEvent(HANDLE handle)
{
    Event* event = ToEvent(handle);
    if (!event) {
        return FALSE;
    }
    {
        std::lock_guard lock(event->mutex);
        event->state = true;
    }
    // Wakes every waiter. For an auto-reset event, the first waiter to reacquire the mutex clears
    // the flag, so the others see it false and go on waiting.
    event->signalled.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    Event* event = ToEvent(handle);
    if (!event) {
        return FALSE;
    }
    std::lock_guard lock(event->mutex);
    event->state = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Event* event = ToEvent(handle);
    if (!event) {
        return WAIT_FAILED;
    }
    ObserveWait(handle);
    std::unique_lock lock(event->mutex);
    // The predicate covers spurious wakeups. wait_for returns false only if the flag is still
    // unset when the time runs out.
    const auto isSignalled = [event] { return event->state; };
    if (milliseconds == INFINITE) {
        event->signalled.wait(lock, isSignalled);
    } else if (!event->signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled)) {
        return WAIT_TIMEOUT;
    }
    // The flag is cleared under the same lock as the check, so one SetEvent releases just one
    // waiter of an auto-reset event.
    if (!event->manualReset) {
        event->state = false;
    }
    return WAIT_OBJECT_0;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL)
{
    return WaitForSingleObject(handle, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* events, BOOL waitAll, DWORD milliseconds)
{
    // Only the single-event form is needed: more events would need a shared wake-up.
    if (count != 1 || !events) {
        gLastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
    // With a single handle, waiting for one and waiting for all are the same.
    static_cast<void>(waitAll);
    return WaitForSingleObject(events[0], milliseconds);
}

BOOL CloseHandle(HANDLE handle)
{
    // A null handle returns FALSE and sets ERROR_INVALID_HANDLE.
    Event* event = ToEvent(handle);
    delete event;
    return event ? TRUE : FALSE;
}

DWORD GetLastError()
{
    return gLastError;
}

namespace ko::platform {

EventWaitObserver SetEventWaitObserver(EventWaitObserver observer)
{
    WaitObservation& observation = GetWaitObservation();
    std::lock_guard lock(observation.mutex);
    return std::exchange(observation.observer, std::move(observer));
}

} // namespace ko::platform
