#pragma once

#include <functional>
#include <string_view>

namespace ko {

// While one of these lives, every signal whose default action ends the process and that can be
// caught, the set careful command-line tools clean up after (SIGALRM, SIGHUP, SIGINT, SIGPIPE,
// SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ and SIGPOLL), removes the
// file it names before it takes its course. The handlers are in place only while some file is
// registered, and never for a signal the process ignores. A signal left to its default ends the
// process as it would have; a handler found in place (the process's own, or that of another copy of
// this code in another module) runs after the removal, called as the kernel would have called it
// (with its sa_mask, SA_NODEFER and SA_RESETHAND), and this handler stays in the chain until it is
// again the one in place. Should that handler return, the process goes on without the file, and
// RemovedBy tells the owner so.
//
// Once a handler of this copy has been installed, the shared object that holds the copy is never
// unloaded: a handler set over it may pass signals on to it for as long as the process lives.
//
// The handler holds a fixed number of files; a file registered beyond them is not removed.
class RemoveOnSignal {
public:
    // name is a file in the folder open as folder, which must stay open while the registration
    // lives. Register the name before creating the file, and create it through Create.
    RemoveOnSignal(int folder, std::string_view name);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

    // Runs create, which makes the file and returns a descriptor (-1 and errno on failure), so that
    // no signal finds the file made but not yet known to be there: the signals are blocked on this
    // thread meanwhile, and a handler on another thread waits for the call to end before it removes
    // the file. Returns what create returned, with errno as create left it.
    int Create(const std::function<int()>& create);

    // The last signal that removed the file since it was registered; 0 when none did.
    int RemovedBy() const;

private:
    int mSlot = -1;
};

} // namespace ko
