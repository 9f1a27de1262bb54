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
#include <ucontext.h>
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
// before it passes the signal on regardless: a thread stuck in the call must not keep the signal
// from ending the process.
constexpr long kLongestWaitNs = 2'000'000'000;

// A slot is filled while no handler looks at it; the owner holds it while it creates the file, and a
// handler while it removes the file, so that the file never comes into being unseen and the owner
// never reuses a name the handler is reading.
enum SlotState : int { kFree, kFilling, kRegistered, kCreating, kRemoving };

struct Slot {
    std::atomic<int> mState{kFree};
    // The last signal that removed the file; 0 for none.
    std::atomic<int> mRemovedBy{0};
    // The process that registered the file: a child forked meanwhile leaves it to that process.
    std::atomic<pid_t> mProcess{-1};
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

void RemoveRegisteredFiles(int signal)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t process = ::getpid();
    for (Slot& slot : gSlots) {
        for (;;) {
            int state = slot.mState.load(std::memory_order_acquire);
            if (state == kFree || state == kFilling || slot.mProcess.load(std::memory_order_relaxed) != process) {
                break;
            }
            if (state == kRegistered) {
                if (slot.mState.compare_exchange_weak(state, kRemoving, std::memory_order_acquire)) {
                    ::unlinkat(slot.mFolder, slot.mName.data(), 0);
                    slot.mRemovedBy.store(signal);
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

bool IsFunction(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

// Gives the signal to what was in place before the handler. The default is put back and the signal
// raised again: blocked while the handler runs, it ends the process once the handler returns. A
// handler is called as the kernel would have called it: over the mask the signal interrupted, with
// its own mask and the signal itself blocked unless SA_NODEFER, and set back to the default first
// under SA_RESETHAND.
void PassOn(int signal, siginfo_t* info, void* context)
{
    Disposition& disposition = gDispositions[IndexOf(signal)];
    const struct sigaction previous = disposition.mPrevious;
    if (!IsFunction(previous)) {
        if (previous.sa_handler == SIG_DFL) {
            ::sigaction(signal, &previous, nullptr);
            ::raise(signal);
        }
        return;
    }
    if ((previous.sa_flags & SA_RESETHAND) != 0) {
        disposition.mPrevious.sa_handler = SIG_DFL;
        disposition.mPrevious.sa_flags &= ~(SA_SIGINFO | SA_RESETHAND);
    }
    sigset_t mask = static_cast<const ucontext_t*>(context)->uc_sigmask;
    sigorset(&mask, &mask, &previous.sa_mask);
    if ((previous.sa_flags & SA_NODEFER) == 0) {
        sigaddset(&mask, signal);
    }
    sigset_t own;
    ::pthread_sigmask(SIG_SETMASK, &mask, &own);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
    } else {
        previous.sa_handler(signal);
    }
    ::pthread_sigmask(SIG_SETMASK, &own, nullptr);
}

void OnSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    RemoveRegisteredFiles(signal);
    PassOn(signal, info, context);
    errno = savedErrno;
}

bool IsOnSignal(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &OnSignal;
}

// Under gMutex, once a handler is installed: the shared object this copy is in stays loaded for as
// long as the process lives, since a handler set over this one may call it whenever a signal comes
// (a module's dlclose would otherwise leave that handler calling into unmapped code). The main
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
        PinThisObject();
        disposition.mPrevious = current;
        struct sigaction handler {};
        handler.sa_sigaction = &OnSignal;
        // Interrupted calls behave as the handler in place had them behave, should it go on.
        handler.sa_flags = SA_SIGINFO | (current.sa_flags & (SA_RESTART | SA_ONSTACK));
        handler.sa_mask = SignalSet();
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
            slot.mProcess.store(::getpid(), std::memory_order_relaxed);
            slot.mFolder = folder;
            name.copy(slot.mName.data(), name.size());
            slot.mName[name.size()] = '\0';
            slot.mRemovedBy.store(0);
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
        return create();
    }
    Slot& slot = gSlots[static_cast<std::size_t>(mSlot)];
    const sigset_t signals = SignalSet();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    for (int registered = kRegistered;
         !slot.mState.compare_exchange_weak(registered, kCreating, std::memory_order_acq_rel);
         registered = kRegistered) {
        std::this_thread::yield();
    }
    const int result = create();
    const int error = errno;
    slot.mState.store(kRegistered, std::memory_order_release);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return result;
}

int RemoveOnSignal::RemovedBy() const
{
    return mSlot < 0 ? 0 : gSlots[static_cast<std::size_t>(mSlot)].mRemovedBy.load();
}

} // namespace ko
