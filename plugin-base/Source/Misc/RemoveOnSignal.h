#pragma once

#include <functional>
#include <string_view>

namespace ko {

// While one of these lives, every signal whose default action ends the process and that can be
// caught, the set careful command-line tools clean up after (SIGALRM, SIGHUP, SIGINT, SIGPIPE,
// SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ and SIGPOLL), removes the
// file it names before it ends the process as the default would have, provided the process left it
// at its default. A signal the process handles or ignores is left entirely to it: nothing is set
// over its disposition and nothing is removed (a process that ends itself from its own handler may
// leave the file behind, as SIGKILL or a power loss may). The handlers are in place only while some
// file is registered. Once one has begun to remove files, the process is ending, and no file is
// created through Create any more.
//
// When the last file is no longer registered and something else has been set over a handler (which
// may pass signals on to it), the handler is left in that chain and the shared object holding this
// code stays loaded for as long as the process lives; otherwise the dispositions are put back and
// the object unloads with its module.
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
    // the file. Returns what create returned, with errno as create left it; -1 with ECANCELED,
    // without running create, once a signal has begun to end the process.
    int Create(const std::function<int()>& create);

private:
    int mSlot = -1;
};

} // namespace ko
