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

} // namespace
} // namespace host::cli
