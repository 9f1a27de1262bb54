#include <GlimmerholdCli/ProgressLine.h>

#include <fmt/format.h>

namespace host::cli {
namespace {

constexpr std::chrono::milliseconds kRefresh(250);

} // namespace

ProgressLine::ProgressLine(std::ostream& out, bool enabled, std::chrono::milliseconds delay)
    : mOut(out)
    , mDelay(delay)
    , mEnabled(enabled)
{
    if (enabled) {
        mThread = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
}

ProgressLine::~ProgressLine()
{
    Stop();
    std::lock_guard lock(mMutex);
    if (!mFinished && mPrinted > 0) {
        mOut << '\n';
        mOut.flush();
    }
}

void ProgressLine::SetStage(std::string stage)
{
    std::lock_guard lock(mMutex);
    mStage = std::move(stage);
}

void ProgressLine::Message(const std::string& line)
{
    std::lock_guard lock(mMutex);
    const bool shown = mPrinted > 0 && !mFinished;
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
    if (!mFinished && (mPrinted > 0 || (mEnabled && std::chrono::steady_clock::now() - mStart >= mDelay))) {
        Print(true);
    }
    mFinished = true;
}

void ProgressLine::Run(std::stop_token stop)
{
    const auto stopped = [&stop] { return stop.stop_requested(); };
    std::unique_lock lock(mMutex);
    if (mWake.wait_for(lock, stop, mDelay, stopped)) {
        return;
    }
    do {
        Print(false);
    } while (!mWake.wait_for(lock, stop, kRefresh, stopped));
}

void ProgressLine::Print(bool final)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    const std::string line = final ? fmt::format("glimmerhold: {}: done in {:.1f} s", mStage, seconds)
                                   : fmt::format("glimmerhold: {}... {:.1f} s", mStage, seconds);
    const std::size_t blank = mPrinted > line.size() ? mPrinted - line.size() : 0;
    mOut << '\r' << line << std::string(blank, ' ');
    if (final) {
        mOut << '\n';
    }
    mOut.flush();
    mPrinted = line.size();
}

} // namespace host::cli
