#include <GlimmerholdCli/ProgressLine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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
        return mFlushed.wait_for(lock, 10s, [&] { return seen(mText); });
    }

    bool WaitForText(const std::string& text)
    {
        return WaitFor([&](const std::string& written) { return written.find(text) != std::string::npos; });
    }

    std::string Text() const
    {
        std::lock_guard lock(mMutex);
        return mText;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            std::lock_guard lock(mMutex);
            mText.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        std::lock_guard lock(mMutex);
        mText.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override
    {
        mFlushed.notify_all();
        return 0;
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mFlushed;
    std::string mText;
};

// The line as it stands on screen: what follows the last carriage return.
std::string LastLine(const std::string& written)
{
    return written.substr(written.rfind('\r') + 1);
}

TEST(ProgressLineTest, AppearsAfterTheDelayAndEndsWithTheTimeTaken)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    {
        ProgressLine line(out, true, 0ms);
        line.SetStage("rendering 64x64");
        ASSERT_TRUE(watched.WaitForText("\rglimmerhold: rendering 64x64... ")) << watched.Text();
        line.Finish();
    }
    EXPECT_THAT(watched.Text(), StartsWith("\rglimmerhold: "));
    EXPECT_THAT(watched.Text(), HasSubstr("\rglimmerhold: rendering 64x64: done in "));
    EXPECT_THAT(watched.Text(), EndsWith(" s\n"));
}

TEST(ProgressLineTest, IsRewrittenInPlaceWithTheStageAndBlanksWhatAShorterLineLeaves)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    ProgressLine line(out, true, 0ms);
    line.SetStage("setting up the effect");
    ASSERT_TRUE(watched.WaitForText("\rglimmerhold: setting up the effect... ")) << watched.Text();
    const std::size_t longer = LastLine(watched.Text()).size();
    line.SetStage("writing");
    ASSERT_TRUE(watched.WaitForText("\rglimmerhold: writing... ")) << watched.Text();
    const std::string shorter = LastLine(watched.Text());
    EXPECT_GE(shorter.size(), longer);
    EXPECT_THAT(shorter, EndsWith("   "));
    EXPECT_THAT(watched.Text(), Not(HasSubstr("\n")));
}

TEST(ProgressLineTest, LongWorkEndsWithTheTimeTakenEvenBeforeTheLineAppeared)
{
    std::ostringstream out;
    {
        ProgressLine line(out, true, 0ms);
        line.SetStage("rendering");
        line.Finish();
    }
    EXPECT_THAT(out.str(), HasSubstr("glimmerhold: rendering: done in "));
}

TEST(ProgressLineTest, WorkThatFailsEndsTheLineWithoutDone)
{
    WatchedOutput watched;
    std::ostream out(&watched);
    {
        ProgressLine line(out, true, 0ms);
        line.SetStage("setting up");
        ASSERT_TRUE(watched.WaitForText("\rglimmerhold: setting up... ")) << watched.Text();
    }
    EXPECT_THAT(watched.Text(), Not(HasSubstr("done")));
    EXPECT_THAT(watched.Text(), EndsWith(" s\n"));
}

TEST(ProgressLineTest, ShortOrDisabledWorkPrintsNothing)
{
    std::ostringstream out;
    {
        ProgressLine quick(out, true, 10s);
        quick.SetStage("rendering");
        quick.Finish();
    }
    {
        ProgressLine disabled(out, false, 0ms);
        disabled.SetStage("rendering");
        disabled.Finish();
    }
    EXPECT_THAT(out.str(), IsEmpty());
}

TEST(ProgressLineTest, MessagesHaveLinesOfTheirOwn)
{
    std::ostringstream out;
    {
        ProgressLine hidden(out, false, 0ms);
        hidden.SetStage("rendering");
        hidden.Message("glimmerhold: warning: one");
        hidden.Finish();
    }
    EXPECT_EQ(out.str(), "glimmerhold: warning: one\n");

    out.str("");
    {
        ProgressLine shown(out, true, 0ms);
        shown.SetStage("rendering a picture at length");
        shown.Message("glimmerhold: warning: two");
        shown.Finish();
    }
    // Whether or not the progress line was on screen, the message stands alone on its line, and the
    // progress line ends the output.
    std::vector<std::string> lines;
    std::istringstream stream(out.str());
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1));
    }
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_THAT(lines[0], StartsWith("glimmerhold: warning: two"));
    EXPECT_EQ(lines[0].find_last_not_of(' '), std::string("glimmerhold: warning: two").size() - 1);
    EXPECT_THAT(lines[1], StartsWith("glimmerhold: rendering a picture at length: done in "));
}

} // namespace
} // namespace host::cli
