#include <GlimmerholdCli/ProgressLine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace host::cli {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using namespace std::chrono_literals;

TEST(ProgressLineTest, AppearsAfterTheDelayAndEndsWithTheTimeTaken)
{
    std::ostringstream out;
    {
        ProgressLine line(out, true, 0ms);
        line.SetStage("rendering 64x64");
        std::this_thread::sleep_for(500ms);
        line.Finish();
    }
    EXPECT_THAT(out.str(), StartsWith("\rglimmerhold: rendering 64x64... "));
    EXPECT_THAT(out.str(), HasSubstr("\rglimmerhold: rendering 64x64: done in "));
    EXPECT_THAT(out.str(), EndsWith(" s\n"));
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
    std::ostringstream out;
    {
        ProgressLine line(out, true, 0ms);
        line.SetStage("setting up");
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_THAT(out.str(), Not(HasSubstr("done")));
    EXPECT_TRUE(out.str().empty() || out.str().ends_with('\n'));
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
        std::this_thread::sleep_for(50ms);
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
