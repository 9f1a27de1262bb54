#include "Effect/StrictHost/StrictHostEffect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace glimmerhold::test {
namespace {

using ::testing::IsEmpty;

// What every injected failure answers; functions that answer a pointer give null instead.
constexpr int32_t kFailure = PF_Err_OUT_OF_MEMORY;

// Host functions whose failure the effect lets pass, as the host binding's rules say: what gives a
// suite, a handle, parameters, pixels or a host object back ignores the host's answer, and so does
// the registration of the custom UI. A handle's size has no way to say no.
const std::set<std::string> kTolerated = {
    "PF Handle Suite.host_get_handle_size",
    "SPBasicSuite.ReleaseSuite",
    "PF Handle Suite.host_unlock_handle",
    "PF Handle Suite.host_dispose_handle",
    "AEGP Effect Suite.AEGP_DisposeEffect",
    "AEGP Stream Suite.AEGP_DisposeStream",
    "AEGP Stream Suite.AEGP_DisposeStreamValue",
    "AEGP Memory Suite.AEGP_UnlockMemHandle",
    "AEGP Memory Suite.AEGP_FreeMemHandle",
    "cb.checkin_layer_pixels",
    "inter.checkin_param",
    "inter.register_ui",
};

// The calls made between two readings of the host's call counts.
std::map<std::string, int> CallsBetween(const std::map<std::string, int>& before,
                                        const std::map<std::string, int>& after)
{
    std::map<std::string, int> made;
    for (const auto& [function, count] : after) {
        const auto earlier = before.find(function);
        const int difference = count - (earlier == before.end() ? 0 : earlier->second);
        if (difference > 0) {
            made[function] = difference;
        }
    }
    return made;
}

int CallCount(StrictHostEffect& effect, const std::string& function)
{
    const std::map<std::string, int> calls = effect.Calls();
    const auto found = calls.find(function);
    return found == calls.end() ? 0 : found->second;
}

// Every command that failed said why, and a failure the effect must notice failed a command.
void ExpectFailuresWithMessages(const std::vector<CommandOutcome>& commands, const std::string& function)
{
    bool failed = false;
    for (const CommandOutcome& command : commands) {
        if (command.mResult != PF_Err_NONE) {
            failed = true;
            EXPECT_NE(command.mMessage, "") << command.mName << " failed with " << command.mResult
                                            << " and no message";
        }
    }
    if (!kTolerated.contains(function)) {
        EXPECT_TRUE(failed) << "Every command succeeded";
    }
}

void SetUpInstance(StrictHostEffect& effect)
{
    for (const PF_Cmd cmd : {PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP, PF_Cmd_SEQUENCE_SETUP}) {
        const CommandOutcome outcome = effect.Send(cmd);
        ASSERT_EQ(outcome.mResult, PF_Err_NONE) << outcome.mName << ": " << outcome.mMessage;
    }
}

void SetDownInstance(StrictHostEffect& effect)
{
    for (const PF_Cmd cmd : {PF_Cmd_SEQUENCE_SETDOWN, PF_Cmd_GLOBAL_SETDOWN}) {
        const CommandOutcome outcome = effect.Send(cmd);
        EXPECT_EQ(outcome.mResult, PF_Err_NONE) << outcome.mName << ": " << outcome.mMessage;
    }
}

// Every host call of one frame fails in turn, each in a frame of its own on one instance: the frame
// fails with a message unless the failure is one to let pass, the frame gives back everything it
// took, and the books stand as they stood before it. The instance renders its picture again
// afterwards.
TEST(HostFaultSweepTest, EveryHostCallOfAFrameFailsInTurnAndLeavesNothingOut)
{
    StrictHostEffect effect;
    ASSERT_NO_FATAL_FAILURE(SetUpInstance(effect));
    const FrameOutcome first = effect.RenderFrame();
    ASSERT_TRUE(first.Succeeded()) << first.mCommands.back().mMessage;
    // Between frames the host holds the instance's global and sequence data, and nothing else.
    const std::vector<std::string> books = effect.Audit();

    const std::map<std::string, int> before = effect.Calls();
    const FrameOutcome clean = effect.RenderFrame();
    ASSERT_TRUE(clean.Succeeded()) << clean.mCommands.back().mMessage;
    EXPECT_EQ(clean.mPixels, first.mPixels);
    const std::map<std::string, int> frameCalls = CallsBetween(before, effect.Calls());
    ASSERT_FALSE(frameCalls.empty());

    for (const auto& [function, count] : frameCalls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(function + ", call " + std::to_string(n) + " of the frame");
            const int call = CallCount(effect, function) + n;
            effect.Host().GetFaults().FailCall(function, call, kFailure);
            const FrameOutcome frame = effect.RenderFrame();
            ASSERT_GE(CallCount(effect, function), call) << "The frame never made the call";
            ExpectFailuresWithMessages(frame.mCommands, function);
            EXPECT_THAT(frame.mProblems, IsEmpty());
            EXPECT_EQ(effect.Audit(), books);
        }
    }

    const FrameOutcome after = effect.RenderFrame();
    ASSERT_TRUE(after.Succeeded()) << after.mCommands.back().mMessage;
    EXPECT_EQ(after.mPixels, first.mPixels);
    SetDownInstance(effect);
    EXPECT_THAT(effect.Audit(), IsEmpty());
}

// Every host call of an instance's whole life fails in turn, each in a life of its own: the command
// that made the call fails with a message unless the failure is one to let pass, and once the host
// has set down what was set up, the books balance.
TEST(HostFaultSweepTest, EveryHostCallOfAnInstanceLifeFailsInTurnAndTheBooksBalance)
{
    std::map<std::string, int> lifeCalls;
    {
        StrictHostEffect effect;
        const LifeOutcome life = effect.RunLife();
        for (const CommandOutcome& command : life.mCommands) {
            ASSERT_EQ(command.mResult, PF_Err_NONE) << command.mName << ": " << command.mMessage;
        }
        ASSERT_THAT(life.mProblems, IsEmpty());
        ASSERT_THAT(effect.Audit(), IsEmpty());
        lifeCalls = effect.Calls();
    }
    ASSERT_FALSE(lifeCalls.empty());

    for (const auto& [function, count] : lifeCalls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(function + ", call " + std::to_string(n) + " of the life");
            StrictHostEffect effect;
            effect.Host().GetFaults().FailCall(function, n, kFailure);
            const LifeOutcome life = effect.RunLife();
            ASSERT_GE(CallCount(effect, function), n) << "The life never made the call";
            ExpectFailuresWithMessages(life.mCommands, function);
            EXPECT_THAT(life.mProblems, IsEmpty());
            EXPECT_THAT(effect.Audit(), IsEmpty());
        }
    }
}

} // namespace
} // namespace glimmerhold::test
