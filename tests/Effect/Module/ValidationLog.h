#pragma once

#include "Support/OwnedDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace glimmerhold::test {

// The messages the validation layer writes to its log file. The layer opens the file afresh,
// truncating it, on every instance it is loaded into, so one name holds one instance's log after
// another, each of its own length. The reader keeps each log it has begun open and takes its name
// away, so that the layer of the next instance makes a new file instead of cutting this one short:
// every log is read whole, from its start, and the next only once the one before is read to its end.
class ValidationLog {
public:
    explicit ValidationLog(std::filesystem::path path);

    // The error messages of the logs written since the last call, one line each.
    std::vector<std::string> TakeErrors();
    // The latest log taken holds the message with which the layer announces itself.
    bool Started() const;

private:
    // Reads what the held log has gained, and scans its lines that are whole.
    void ReadHeld(std::vector<std::string>& errors);
    // Takes up the file the name now leads to, once the log held is scanned to its end, when it is
    // another file; false when there is none.
    bool TakeUpNamedLog(std::vector<std::string>& errors);
    // Scans the held log's text from mScanned up to end, line by line.
    void Scan(std::size_t end, std::vector<std::string>& errors);

    std::filesystem::path mPath;
    ko::test::OwnedDescriptor mHeld;
    // The held log as read so far, and how much of it has been scanned: its whole lines.
    std::string mText;
    std::size_t mScanned = 0;
};

} // namespace glimmerhold::test
