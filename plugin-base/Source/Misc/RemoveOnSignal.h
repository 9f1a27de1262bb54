#pragma once

#include <string_view>

namespace ko {

// While one of these lives, SIGINT, SIGTERM and SIGHUP remove the file it names before they take
// their course. The handlers are in place only while some file is registered, and never for a
// signal the process ignores. A signal left to its default ends the process as it would have; a
// handler found in place (the process's own, or that of another copy of this code in another
// module) runs after the removal, and the handler stays in the chain until it is again the one in
// place.
//
// The handler holds a fixed number of files; a file registered beyond them is not removed.
class RemoveOnSignal {
public:
    // name is a file in the folder open as folder, which must stay open while the registration
    // lives. Register the name before creating the file, so that no moment leaves it unprotected.
    RemoveOnSignal(int folder, std::string_view name);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    int mSlot = -1;
};

} // namespace ko
