#include "RemoveOnSignal.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace ko {
namespace {

// Every signal whose default action ends the process and that a process can catch, as careful
// command-line tools list them.
constexpr std::array kSignals{SIGALRM, SIGHUP,  SIGINT,    SIGPIPE, SIGQUIT, SIGTERM, SIGUSR1,
                              SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPOLL};
// More files than a process writes at once.
constexpr std::size_t kSlots = 64;
// How long a handler waits for another thread that holds a slot (creating or removing its file)
// before it goes on regardless: a thread stuck in the call must not keep the signal from ending the
// process.
constexpr long kLongestWaitNs = 2'000'000'000;

// A slot is filled while no handler looks at it; the owner holds it while it creates the file, and a
// handler while it removes the file, so that the file never comes into being unseen and the owner
// never reuses a name the handler is reading.
enum SlotState : int { kFree, kFilling, kRegistered, kCreating, kRemoving };

struct Slot {
    std::atomic<int> mState{kFree};
    // The process that registered the file: a child forked meanwhile leaves it to that process.
    std::atomic<pid_t> mProcess{-1};
    int mFolder = -1;
    std::array<char, NAME_MAX + 1> mName{};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// The default disposition the handler stands in for, for each of kSignals.
struct Disposition {
    // The handler was installed and may still be called: it is in place, or something set over it
    // may pass signals on to it.
    bool mInstalled = false;
    struct sigaction mDefault {};
};

std::array<Slot, kSlots> gSlots;
std::array<Disposition, kSignals.size()> gDispositions;
// Set once a handler has begun to remove the files: the process is ending, and a file created after
// the removal would outlive it.
std::atomic<bool> gEnding{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets gEnding");
// Guards gRegistered, gPinned and the installation of the handlers; the handler itself takes no lock.
std::mutex gMutex;
std::size_t gRegistered = 0;
bool gPinned = false;

std::size_t IndexOf(int signal)
{
    std::size_t index = 0;
    while (index + 1 < kSignals.size() && kSignals[index] != signal) {
        ++index;
    }
    return index;
}

sigset_t SignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

long NanosecondsSince(const timespec& start)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec);
}

void RemoveRegisteredFiles()
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t process = ::getpid();
    for (Slot& slot : gSlots) {
        for (;;) {
            int state = slot.mState.load();
            if (state == kFree || state == kFilling || slot.mProcess.load(std::memory_order_relaxed) != process) {
                break;
            }
            if (state == kRegistered) {
                if (slot.mState.compare_exchange_weak(state, kRemoving, std::memory_order_acquire)) {
                    ::unlinkat(slot.mFolder, slot.mName.data(), 0);
                    slot.mState.store(kRegistered, std::memory_order_release);
                    break;
                }
                continue;
            }
            // Another thread is in the middle of creating or removing the file: never this one,
            // which blocks the signals meanwhile.
            if (NanosecondsSince(start) >= kLongestWaitNs) {
                break;
            }
            ::sched_yield();
        }
    }
}

// Whether the disposition runs a function: decided by the handler alone, since SA_SIGINFO stays set
// on a default or ignoring disposition (the kernel leaves it after a one-shot handler has run, and
// code that reuses a sigaction struct passes it along).
bool IsFunction(const struct sigaction& action)
{
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// The default is put back and the signal raised again: blocked while the handler runs, it ends the
// process once the handler returns, as it would have without the handler.
void EndAsByDefault(int signal)
{
    ::sigaction(signal, &gDispositions[IndexOf(signal)].mDefault, nullptr);
    ::raise(signal);
}

void OnSignal(int signal, siginfo_t*, void*)
{
    const int savedErrno = errno;
    gEnding.store(true);
    RemoveRegisteredFiles();
    EndAsByDefault(signal);
    errno = savedErrno;
}

bool IsOnSignal(const struct sigaction& action)
{
    return action.sa_sigaction == &OnSignal;
}

// Under gMutex, once something has been set over a handler: the shared object this copy is in stays
// loaded for as long as the process lives, since what was set over the handler may call it whenever
// a signal comes (a module's dlclose would otherwise leave it calling into unmapped code). The main
// program, never unloaded, is left as it is.
void PinThisObject()
{
    if (gPinned) {
        return;
    }
    gPinned = true;
    Dl_info info{};
    link_map* object = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&OnSignal), &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) != 0 &&
        object != nullptr && object->l_name != nullptr && object->l_name[0] != '\0') {
        // The handle is kept for good: the object's count of users never falls to nothing.
        ::dlopen(object->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Under gMutex, when the first file is registered: a handler over each signal at its default.
void InstallHandlers()
{
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        Disposition& disposition = gDispositions[index];
        struct sigaction current {};
        if (::sigaction(kSignals[index], nullptr, &current) != 0) {
            continue;
        }
        // What was set over the handler when it was last in place decides for the signal now; a
        // default or an ignoring disposition set since has taken the handler out of the chain.
        if (disposition.mInstalled && IsFunction(current)) {
            continue;
        }
        disposition.mInstalled = false;
        if (current.sa_handler != SIG_DFL) {
            continue;
        }
        disposition.mDefault = current;
        struct sigaction handler {};
        handler.sa_sigaction = &OnSignal;
        handler.sa_flags = SA_SIGINFO;
        handler.sa_mask = SignalSet();
        disposition.mInstalled = ::sigaction(kSignals[index], &handler, nullptr) == 0;
    }
}

// Under gMutex, when the last file is no longer registered: each handler still in place is replaced
// by the default it stood in for. One that something else was set over stays in the chain.
void RemoveHandlers()
{
    for (std::size_t index = 0; index < kSignals.size(); ++index) {
        Disposition& disposition = gDispositions[index];
        struct sigaction current {};
        if (!disposition.mInstalled || ::sigaction(kSignals[index], nullptr, &current) != 0) {
            continue;
        }
        if (IsOnSignal(current)) {
            disposition.mInstalled = ::sigaction(kSignals[index], &disposition.mDefault, nullptr) != 0;
        } else if (IsFunction(current)) {
            PinThisObject();
        } else {
            disposition.mInstalled = false;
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
            slot.mProcess.store(::getpid(), std::memory_order_relaxed);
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

int RemoveOnSignal::Create(const std::function<int()>& create)
{
    if (mSlot < 0) {
        if (gEnding.load()) {
            errno = ECANCELED;
            return -1;
        }
        return create();
    }
    Slot& slot = gSlots[static_cast<std::size_t>(mSlot)];
    const sigset_t signals = SignalSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    // Holding the slot before looking at gEnding (both sequentially consistent, as the handler's
    // store and look are): either the handler sees the slot held and waits for the file, or this
    // sees the process ending and creates nothing.
    for (int registered = kRegistered; !slot.mState.compare_exchange_weak(registered, kCreating);
         registered = kRegistered) {
        std::this_thread::yield();
    }
    const bool ending = gEnding.load();
    const int result = ending ? -1 : create();
    const int error = ending ? ECANCELED : errno;
    slot.mState.store(kRegistered, std::memory_order_release);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return result;
}

} // namespace ko
