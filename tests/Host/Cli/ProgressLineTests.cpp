/*
 * Tests ProgressLine, which shows a stage and its running time after a delay: rewritten in place
 * behind carriage returns (Line), as whole log lines at each stage and every few seconds (Log), or
 * not at all (None), with messages on lines of their own. The line prints from a thread of its
 * own, so WatchedOutput gathers the text under a mutex and lets a test block until a wanted text
 * appears. ManualClock hands time to the Log tests, so the test sets each wake of that thread and
 * reads its deadline. Tests drive SetStage, Message and Finish, let the destructor end the line,
 * then check what was written.
 */
#include <GlimmerholdCli/ProgressLine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace host::cli {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using namespace std::chrono_literals;

// What the line writes, from its own thread or the caller's, kept whole; every flush (the line
// flushes after each print) wakes whoever waits for a text.
class WatchedOutput : public std::streambuf {
public:
    // Waits until the text written so far satisfies seen; false when it does not within a time no
    // print takes.
    bool WaitFor(const std::function<bool(const std::string&)>& seen)
    {
        std::unique_lock lock(mMutex);
        // The predicate is tried before any wait, so text already written returns at once, and
        // again on each flush; the mutex is let go while waiting, so the writers can append.
        return mFlushed.wait_for(lock, 10s, [&] { return seen(mText); });
    }

    bool WaitForText(const std::string& text)
    {
        // Looks anywhere in all the text so far, so a text printed earlier already satisfies it;
        // tests wait for the line's newest form.
        return WaitFor([&](const std::string& written) { return written.find(text) != std::string::npos; });
    }

    std::string Text() const
    {
        // A copy taken under the lock, since the line's thread may still be writing.
        std::lock_guard lock(mMutex);
        return mText;
    }

protected:
    int_type overflow(int_type c) override
    {
        // No put area is ever set, so single characters come here; EOF is no character and is not
        // kept.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            std::lock_guard lock(mMutex);
            mText.push_back(traits_type::to_char_type(c));
        }
        // not_eof turns even EOF into a non-EOF value, which the stream takes as success.
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        // Takes a whole run of characters under one lock; returning count tells the stream that
        // all of it was written.
        std::lock_guard lock(mMutex);
        mText.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override
    {
        // The text was appended under the mutex before the flush, so a waiter woken here finds it;
        // returning 0 keeps the flush from failing the stream.
        mFlushed.notify_all();
        return 0;
    }

private:
    // Mutable so that the const Text can lock it.
    mutable std::mutex mMutex;
    std::condition_variable mFlushed;
    std::string mText;
};

// A clock that moves only when the test moves it, and tells the test when the line's thread waits.
class ManualClock final : public ProgressClock {
public:
    TimePoint Now() override
    {
        std::lock_guard lock(mMutex);
        return mNow;
    }

    bool WaitUntil(TimePoint deadline, std::stop_token stop) override
    {
        std::unique_lock lock(mMutex);
        // Publishing the deadline lets NextWake see that the thread now waits.
        mWaitingUntil = deadline;
        mChanged.notify_all();
        // The stop_token overload of condition_variable_any also wakes on a stop request; the
        // result is then false unless the time was reached.
        const bool reached = mChanged.wait(lock, stop, [&] { return mNow >= deadline; });
        // Cleared so that a deadline already met is not taken for the thread's next wait.
        mWaitingUntil.reset();
        return reached;
    }

    void Advance(std::chrono::milliseconds time)
    {
        std::lock_guard lock(mMutex);
        mNow += time;
        // Wakes both the line's thread, whose deadline may now be reached, and NextWake.
        mChanged.notify_all();
    }

    // Once the line's thread waits for a time still to come: that time, from the clock's start.
    std::chrono::milliseconds NextWake()
    {
        std::unique_lock lock(mMutex);
        // The deadline must lie after now: right after Advance, the old deadline, already reached,
        // may still be set until the thread clears it.
        if (!mChanged.wait_for(lock, 10s, [&] { return mWaitingUntil && *mWaitingUntil > mNow; })) {
            ADD_FAILURE() << "The line's thread does not wait";
            return {};
        }
        // mNow starts at the default TimePoint, the epoch, so time since the epoch is time since
        // the clock's start.
        return std::chrono::duration_cast<std::chrono::milliseconds>(mWaitingUntil->time_since_epoch());
    }

private:
    std::mutex mMutex;
    std::condition_variable_any mChanged;
    // Default-constructed to the epoch, so Now reads zero until the first Advance.
    TimePoint mNow;
    std::optional<TimePoint> mWaitingUntil;
};

// The line as it stands on screen: what follows the last carriage return.
std::string LastLine(const std::string& written)
{
    // With no carriage return rfind yields npos, and npos + 1 wraps to 0, so the whole text is the
    // line.
    return written.substr(written.rfind('\r') + 1);
}

TEST(ProgressLineTest, AppearsAfterTheDelayAndEndsWithTheTimeTaken)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    {
        ProgressLine line(out, ProgressDisplay::Line, "rendering 64x64", 0ms);
        // A delay of 0 ms shows the line at once; waiting for it means Finish rewrites a line
        // already on screen.
        ASSERT_TRUE(watched.WaitForText("\rglimmerhold: rendering 64x64... ")) << watched.Text();
        line.Finish();
    }
    // Even the first print begins with a carriage return.
    EXPECT_THAT(watched.Text(), StartsWith("\rglimmerhold: "));
    EXPECT_THAT(watched.Text(), HasSubstr("\rglimmerhold: rendering 64x64: done in "));
    EXPECT_THAT(watched.Text(), EndsWith(" s\n"));
}

TEST(ProgressLineTest, IsRewrittenInPlaceWithTheStageAndBlanksWhatAShorterLineLeaves)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    ProgressLine line(out, ProgressDisplay::Line, "setting up the effect", 0ms);
    ASSERT_TRUE(watched.WaitForText("\rglimmerhold: setting up the effect... ")) << watched.Text();
    // The first line's width, padding included; the shorter stage must be padded to at least this,
    // with spaces at the end, so nothing of the longer text stays visible.
    const std::size_t longer = LastLine(watched.Text()).size();
    line.SetStage("writing");
    ASSERT_TRUE(watched.WaitForText("\rglimmerhold: writing... ")) << watched.Text();
    const std::string shorter = LastLine(watched.Text());
    EXPECT_GE(shorter.size(), longer);
    EXPECT_THAT(shorter, EndsWith("   "));
    // Rewrites in place add no newline while the line is unfinished.
    EXPECT_THAT(watched.Text(), Not(HasSubstr("\n")));
}

TEST(ProgressLineTest, LongWorkEndsWithTheTimeTakenEvenBeforeTheLineAppeared)
{
    std::ostringstream out;
    {
        // There is no wait here, so Finish may come before the thread's first print; the done line
        // must still appear, since the delay of 0 ms has passed.
        ProgressLine line(out, ProgressDisplay::Line, "rendering", 0ms);
        line.Finish();
    }
    // No leading carriage return is asked for, because whether the line was on screen first
    // varies.
    EXPECT_THAT(out.str(), HasSubstr("glimmerhold: rendering: done in "));
}

TEST(ProgressLineTest, WorkThatFailsEndsTheLineWithoutDone)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    {
        ProgressLine line(out, ProgressDisplay::Line, "setting up", 0ms);
        ASSERT_TRUE(watched.WaitForText("\rglimmerhold: setting up... ")) << watched.Text();
    }
    // Leaving scope without Finish still ends the line with its time and a newline, but not as
    // done.
    EXPECT_THAT(watched.Text(), Not(HasSubstr("done")));
    EXPECT_THAT(watched.Text(), EndsWith(" s\n"));
}

TEST(ProgressLineTest, ALogGetsWholeLinesAtEachStageAndEveryFewSeconds)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    ManualClock clock;
    {
        ProgressLine line(out, ProgressDisplay::Log, "setting up the effect", 1s, clock);
        // The first print is due once the delay of 1 s has passed.
        EXPECT_EQ(clock.NextWake(), 1s);
        clock.Advance(1s);
        // After the print at 1 s, the next is due 5 s later.
        EXPECT_EQ(clock.NextWake(), 6s);
        clock.Advance(1s);
        // At 2 s a new stage prints its own line at once and restarts the 5 s period; the message
        // follows as a line of its own.
        line.SetStage("rendering 8x8");
        line.Message("glimmerhold: warning: one");
        clock.Advance(4s);
        // The stage's own line was at 2 s: the next is due at 7 s.
        EXPECT_EQ(clock.NextWake(), 7s);
        clock.Advance(1s);
        EXPECT_EQ(clock.NextWake(), 12s);
        // At 8.5 s Finish prints the done line with the time taken.
        clock.Advance(1500ms);
        line.Finish();
    }
    EXPECT_EQ(watched.Text(), "glimmerhold: setting up the effect... 1.0 s\n"
                              "glimmerhold: rendering 8x8... 2.0 s\n"
                              "glimmerhold: warning: one\n"
                              "glimmerhold: rendering 8x8... 7.0 s\n"
                              "glimmerhold: rendering 8x8: done in 8.5 s\n");
}

TEST(ProgressLineTest, ALogOfWorkThatFailsHoldsOnlyWholeLines)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    ManualClock clock;
    {
        ProgressLine line(out, ProgressDisplay::Log, "rendering", 1s, clock);
        clock.Advance(1s);
        EXPECT_EQ(clock.NextWake(), 6s);
    }
    // Ended without Finish, a log keeps only the lines already printed, with nothing partial after
    // them.
    EXPECT_EQ(watched.Text(), "glimmerhold: rendering... 1.0 s\n");
}

TEST(ProgressLineTest, ShortOrDisabledWorkPrintsNothing)
{
    std::ostringstream out;
    for (const ProgressDisplay display : {ProgressDisplay::Line, ProgressDisplay::Log}) {
        // A delay of 10 s outlasts work finished at once, so neither display prints.
        ProgressLine quick(out, display, "rendering", 10s);
        quick.Finish();
    }
    {
        // None prints no progress, even with no delay.
        ProgressLine disabled(out, ProgressDisplay::None, "rendering", 0ms);
        disabled.Finish();
    }
    EXPECT_THAT(out.str(), IsEmpty());
}

TEST(ProgressLineTest, MessagesHaveLinesOfTheirOwn)
{
    std::ostringstream out;
    {
        ProgressLine hidden(out, ProgressDisplay::None, "rendering", 0ms);
        // Messages print even when progress is hidden.
        hidden.Message("glimmerhold: warning: one");
        hidden.Finish();
    }
    EXPECT_EQ(out.str(), "glimmerhold: warning: one\n");

    out.str("");
    {
        ProgressLine shown(out, ProgressDisplay::Line, "rendering a picture at length", 0ms);
        shown.Message("glimmerhold: warning: two");
        shown.Finish();
    }
    // Whether or not the progress line was on screen, the message stands alone on its line, and the
    // progress line ends the output.
    std::vector<std::string> lines;
    std::istringstream stream(out.str());
    for (std::string line; std::getline(stream, line);) {
        // Keeps what follows each line's last carriage return, the text left visible on screen.
        lines.push_back(line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1));
    }
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_THAT(lines[0], StartsWith("glimmerhold: warning: two"));
    // After the message come only spaces, which blank the longer progress text it replaced.
    EXPECT_EQ(lines[0].find_last_not_of(' '), std::string("glimmerhold: warning: two").size() - 1);
    EXPECT_THAT(lines[1], StartsWith("glimmerhold: rendering a picture at length: done in "));
}

} // namespace
} // namespace host::cli
