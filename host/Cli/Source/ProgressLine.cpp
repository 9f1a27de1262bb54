/*
 * Shows how long a stage has been running, either as one terminal line redrawn in place with
 * carriage returns or as a log line every few seconds. Unless the display is None, the constructor
 * starts a thread that first wakes once the delay has passed and then prints each interval.
 * SetStage, Message and Finish print from the caller's thread, and all output is serialised by
 * mMutex. Finish joins the thread before writing the "done" line. mPrinted holds the width of the
 * last in-place line so that a shorter line is padded with spaces to cover it.
 */
#include <GlimmerholdCli/ProgressLine.h>

#include <fmt/format.h>

#include <condition_variable>

namespace host::cli {
namespace {

// A terminal's line follows the clock; a log gets a line now and then, so that it stays readable.
constexpr std::chrono::milliseconds kLineRefresh(250);
constexpr std::chrono::milliseconds kLogInterval(5000);

class SteadyClock final : public ProgressClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    bool WaitUntil(TimePoint deadline, std::stop_token stop) override
    {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The local mutex and condition variable only make a sleep that a stop request can cut
        // short; the negated predicate answers true when the deadline passes and false once a stop
        // is requested.
        return !wake.wait_until(lock, stop, deadline, [&stop] { return stop.stop_requested(); });
    }
};

} // namespace

ProgressClock& ProgressClock::Steady()
{
    static SteadyClock clock;
    return clock;
}

ProgressLine::ProgressLine(std::ostream& out, ProgressDisplay display, std::string stage,
                           std::chrono::milliseconds delay, ProgressClock& clock)
    : mOut(out)
    , mDisplay(display)
    , mDelay(delay)
    , mClock(clock)
    , mStart(clock.Now())
    , mStage(std::move(stage))
{
    if (display != ProgressDisplay::None) {
        // The thread uses this object, so it must be joined before any member is destroyed; the
        // destructor and Finish both call Stop first.
        mThread = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
}

ProgressLine::~ProgressLine()
{
    Stop();
    std::lock_guard lock(mMutex);
    if (mDisplay == ProgressDisplay::Line && !mFinished && mLastPrint) {
        mOut << '\n';
        mOut.flush();
    }
}

void ProgressLine::SetStage(std::string stage)
{
    std::lock_guard lock(mMutex);
    mStage = std::move(stage);
    // Redraws at once only when a line is already showing, so the delay before the first line
    // still holds.
    if (mLastPrint && !mFinished) {
        Print(false);
    }
}

void ProgressLine::Message(const std::string& line)
{
    std::lock_guard lock(mMutex);
    const bool shown = mDisplay == ProgressDisplay::Line && mLastPrint && !mFinished;
    // A message overwrites the progress line: with 40 characters shown and a 25-character message,
    // 15 spaces erase the rest before the newline, and the progress line is then redrawn below it.
    const std::size_t blank = shown && mPrinted > line.size() ? mPrinted - line.size() : 0;
    mOut << (shown ? "\r" : "") << line << std::string(blank, ' ') << '\n';
    mPrinted = 0;
    if (shown) {
        Print(false);
    }
    mOut.flush();
}

void ProgressLine::Stop()
{
    if (mThread.joinable()) {
        mThread.request_stop();
        mThread.join();
    }
}

void ProgressLine::Finish()
{
    Stop();
    std::lock_guard lock(mMutex);
    // A stage that ended before the delay and never printed gets no "done" line.
    if (!mFinished && (mLastPrint || (mDisplay != ProgressDisplay::None && mClock.Now() - mStart >= mDelay))) {
        Print(true);
    }
    mFinished = true;
}

std::chrono::milliseconds ProgressLine::Interval() const
{
    return mDisplay == ProgressDisplay::Log ? kLogInterval : kLineRefresh;
}

void ProgressLine::Run(std::stop_token stop)
{
    TimePoint next = mStart + mDelay;
    while (mClock.WaitUntil(next, stop)) {
        std::lock_guard lock(mMutex);
        // A stage that began meanwhile printed a line of its own.
        if (!mLastPrint || mClock.Now() >= *mLastPrint + Interval()) {
            Print(false);
        }
        // After the check above, mLastPrint is always set here.
        next = *mLastPrint + Interval();
    }
}

void ProgressLine::Print(bool final)
{
    const TimePoint now = mClock.Now();
    const double seconds = std::chrono::duration<double>(now - mStart).count();
    const std::string line = final ? fmt::format("glimmerhold: {}: done in {:.1f} s", mStage, seconds)
                                   : fmt::format("glimmerhold: {}... {:.1f} s", mStage, seconds);
    if (mDisplay == ProgressDisplay::Log) {
        mOut << line << '\n';
    } else {
        // In-place example: 30 characters shown before and 26 now gives 4 trailing spaces.
        const std::size_t blank = mPrinted > line.size() ? mPrinted - line.size() : 0;
        mOut << '\r' << line << std::string(blank, ' ') << (final ? "\n" : "");
        mPrinted = line.size();
    }
    mOut.flush();
    mLastPrint = now;
}

} // namespace host::cli
