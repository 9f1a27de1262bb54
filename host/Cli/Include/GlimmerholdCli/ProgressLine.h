#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>

namespace host::cli {

// How the progress of long work is shown.
enum class ProgressDisplay {
    None,
    // One line rewritten in place, for a terminal.
    Line,
    // Whole lines at a calm rate and at each stage, for a log or a pipe.
    Log,
};

// The time a progress line reads and waits for.
class ProgressClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ProgressClock() = default;
    virtual TimePoint Now() = 0;
    // Waits until the clock reaches deadline; false when stop was requested first.
    virtual bool WaitUntil(TimePoint deadline, std::stop_token stop) = 0;

    // The machine's steady clock.
    static ProgressClock& Steady();
};

// What a long render is doing and for how long, on standard error: it appears once the work has
// taken longer than a delay, follows the work's stages while it goes on and ends with the time taken
// once the work is done. On a terminal it is one line rewritten in place; in a log, a line at each
// stage and every few seconds. ProgressDisplay::None prints nothing.
class ProgressLine {
public:
    // stage: what is done first.
    ProgressLine(std::ostream& out, ProgressDisplay display, std::string stage,
                 std::chrono::milliseconds delay = std::chrono::seconds(1),
                 ProgressClock& clock = ProgressClock::Steady());
    // Ends the line where it stands, if it is on screen and Finish did not end it: the work failed.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // What is being done now; shown at once when the progress has appeared.
    void SetStage(std::string stage);
    // Prints a line of its own, above the progress line when that is on screen.
    void Message(const std::string& line);
    // Ends with the total time when the work took longer than the delay.
    void Finish();

private:
    using TimePoint = ProgressClock::TimePoint;

    void Stop();
    void Run(std::stop_token stop);
    void Print(bool final);
    std::chrono::milliseconds Interval() const;

    std::ostream& mOut;
    ProgressDisplay mDisplay;
    std::chrono::milliseconds mDelay;
    ProgressClock& mClock;
    TimePoint mStart;
    std::mutex mMutex;
    std::string mStage;
    std::optional<TimePoint> mLastPrint; // none until the progress appears
    std::size_t mPrinted = 0;            // characters of the line on screen
    bool mFinished = false;
    std::jthread mThread;
};

} // namespace host::cli
