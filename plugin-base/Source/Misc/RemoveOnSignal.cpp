#include "RemoveOnSignal.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <mutex>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace ko {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP};
// More files than a process writes at once.
constexpr std::size_t kSlots = 64;

// A slot is filled while no handler looks at it, and a handler takes it while it removes the file,
// so that the owner never reuses a name the handler is reading.
enum SlotState : int { kFree, kFilling, kRegistered, kRemoving };

struct Slot {
    std::atomic<int> mState{kFree};
    int mFolder = -1;
    std::array<char, NAME_MAX + 1> mName{};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// What was in place of the handler when it was installed, for each of kSignals.
struct Disposition {
    bool mInstalled = false;
    struct sigaction mPrevious {};
};

std::array<Slot, kSlots> gSlots;
std::array<Disposition, kSignals.size()> gDispositions;
// Guards gRegistered and the installation of the handlers; the handler itself takes no lock.
std::mutex gMutex;
std::size_t gRegistered = 0;

std::size_t IndexOf(int signal)
{
    std::size_t index = 0;
    while (index + 1 < kSignals.size() && kSignals[index] != signal) {
        ++index;
    }
    return index;
}

void RemoveRegisteredFiles()
{
    for (Slot& slot : gSlots) {
        int registered = kRegistered;
        if (slot.mState.compare_exchange_strong(registered, kRemoving, std::memory_order_acquire)) {
            ::unlinkat(slot.mFolder, slot.mName.data(), 0);
            slot.mState.store(kRegistered, std::memory_order_release);
        }
    }
}

// Gives the signal to what was in place before the handler. The default is put back and the signal
// raised again: blocked while the handler runs, it ends the process once the handler returns.
void PassOn(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = gDispositions[IndexOf(signal)].mPrevious;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

void OnSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    RemoveRegisteredFiles();
    PassOn(signal, info, context);
    errno = savedErrno;
}

bool IsOnSignal(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &OnSignal;
}

bool IsFunction(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

// Under gMutex, when the first file is registered.
void InstallHandlers()
{
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        Disposition& disposition = gDispositions[index];
        struct sigaction current {};
        if (::sigaction(kSignals[index], nullptr, &current) != 0) {
            continue;
        }
        // A handler set over this one when it was last in place may still pass signals on to it; a
        // default or an ignoring disposition set since has taken it out of the chain.
        if (disposition.mInstalled && IsFunction(current)) {
            continue;
        }
        disposition.mInstalled = false;
        if (!IsFunction(current) && current.sa_handler == SIG_IGN) {
            continue;
        }
        disposition.mPrevious = current;
        struct sigaction handler {};
        handler.sa_sigaction = &OnSignal;
        // Interrupted calls behave as the handler in place had them behave, should it go on.
        handler.sa_flags = SA_SIGINFO | (current.sa_flags & (SA_RESTART | SA_ONSTACK));
        handler.sa_mask = current.sa_mask;
        for (const int signal : kSignals) {
            sigaddset(&handler.sa_mask, signal);
        }
        disposition.mInstalled = ::sigaction(kSignals[index], &handler, nullptr) == 0;
    }
}

// Under gMutex, when the last file is no longer registered.
void RemoveHandlers()
{
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        Disposition& disposition = gDispositions[index];
        struct sigaction current {};
        // A handler set over this one may pass signals on to it: it stays, passing them on in turn.
        if (disposition.mInstalled && ::sigaction(kSignals[index], nullptr, &current) == 0 && IsOnSignal(current)) {
            disposition.mInstalled = ::sigaction(kSignals[index], &disposition.mPrevious, nullptr) != 0;
        }
    }
}

} // namespace

RemoveOnSignal::RemoveOnSignal(int folder, std::string_view name)
{
    {
        std::lock_guard lock(gMutex);
        if (gRegistered++ == 0) {
            InstallHandlers();
        }
    }
    if (name.size() >= std::tuple_size_v<decltype(Slot::mName)>) {
        return;
    }
    for (std::size_t index = 0; index < gSlots.size(); ++index) {
        Slot& slot = gSlots[index];
        int free = kFree;
        if (slot.mState.compare_exchange_strong(free, kFilling, std::memory_order_acquire)) {
            slot.mFolder = folder;
            name.copy(slot.mName.data(), name.size());
            slot.mName[name.size()] = '\0';
            slot.mState.store(kRegistered, std::memory_order_release);
            mSlot = static_cast<int>(index);
            return;
        }
    }
}

RemoveOnSignal::~RemoveOnSignal()
{
    if (mSlot >= 0) {
        Slot& slot = gSlots[static_cast<std::size_t>(mSlot)];
        // A handler running on another thread holds the slot only while it removes the file.
        for (int registered = kRegistered;
             !slot.mState.compare_exchange_weak(registered, kFree, std::memory_order_acq_rel);
             registered = kRegistered) {
            std::this_thread::yield();
        }
    }
    std::lock_guard lock(gMutex);
    if (--gRegistered == 0) {
        RemoveHandlers();
    }
}

} // namespace ko
