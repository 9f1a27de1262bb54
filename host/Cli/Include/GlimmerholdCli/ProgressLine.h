#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace host::cli {

// One line on standard error that shows what a long render is doing and for how long: it appears
// once the work has taken longer than a delay, is rewritten in place while the work goes on and
// ends with the time taken once the work is done. A disabled line prints nothing.
class ProgressLine {
public:
    ProgressLine(std::ostream& out, bool enabled, std::chrono::milliseconds delay = std::chrono::seconds(1));
    // Ends the line where it stands, if it appeared and Finish did not end it: the work failed.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // What is being done now.
    void SetStage(std::string stage);
    // Prints a line of its own, above the progress line when that is on screen.
    void Message(const std::string& line);
    // Ends the line with the total time when the work took longer than the delay.
    void Finish();

private:
    void Stop();
    void Run(std::stop_token stop);
    void Print(bool final);

    std::ostream& mOut;
    std::chrono::milliseconds mDelay;
    bool mEnabled;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::mutex mMutex;
    std::condition_variable_any mWake;
    std::string mStage;
    std::size_t mPrinted = 0; // characters of the line on screen
    bool mFinished = false;
    std::jthread mThread;
};

} // namespace host::cli
