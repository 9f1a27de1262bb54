#include "Effect/StrictHost/StrictHostEffect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace glimmerhold::test {
namespace {

using ::testing::IsEmpty;

constexpr int kThreads = 4;
constexpr int kRounds = 20;

// Four render threads at once, as a host renders frames of one instance: each reads the parameters
// through the host's getters and the composition through the AEGP suites while the others do, and
// each picture is the one a single thread renders, bit for bit. Between rounds the books stand as
// they stood after the single frame.
TEST(HostThreadsTest, FourThreadsRenderThePictureOfOne)
{
    StrictHostEffect effect;
    for (const PF_Cmd cmd : {PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP, PF_Cmd_SEQUENCE_SETUP}) {
        const CommandOutcome outcome = effect.Send(cmd);
        ASSERT_EQ(outcome.mResult, PF_Err_NONE) << outcome.mName << ": " << outcome.mMessage;
    }
    const FrameOutcome single = effect.RenderFrame();
    ASSERT_TRUE(single.Succeeded()) << single.mCommands.back().mMessage;
    ASSERT_FALSE(single.mPixels.empty());
    const std::vector<std::string> books = effect.Audit();

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::array<FrameOutcome, kThreads> frames;
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                frames[i] = effect.RenderFrame();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_TRUE(frames[i].Succeeded()) << "thread " << i << ": " << frames[i].mCommands.back().mMessage;
            EXPECT_TRUE(frames[i].mPixels == single.mPixels) << "thread " << i;
            EXPECT_THAT(frames[i].mProblems, IsEmpty()) << "thread " << i;
        }
        ASSERT_EQ(effect.Audit(), books);
    }

    for (const PF_Cmd cmd : {PF_Cmd_SEQUENCE_SETDOWN, PF_Cmd_GLOBAL_SETDOWN}) {
        const CommandOutcome outcome = effect.Send(cmd);
        EXPECT_EQ(outcome.mResult, PF_Err_NONE) << outcome.mName << ": " << outcome.mMessage;
    }
    EXPECT_THAT(effect.Audit(), IsEmpty());
}

} // namespace
} // namespace glimmerhold::test
