/*
 * Loads the plug-in module built for tests and runs one instance's life, kCycle, through
 * EffectHost, with relocation of unlocked handles both on and off. A clean cycle must succeed at
 * every command with no message, and leave no global data and nothing in Audit; a second cycle
 * must do the same. The second test records how often each host function is called. It then
 * repeats the cycle once for each such call with that call alone failing, and requires the books
 * to balance and a refusable failure to reach a failed command with a message.
 */
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace host {
namespace {

using ::testing::Each;
using ::testing::Eq;
using ::testing::IsEmpty;

// The commands in the order one instance receives them.
constexpr PF_Cmd kCycle[] = {
    PF_Cmd_GLOBAL_SETUP,     PF_Cmd_PARAMS_SETUP,     PF_Cmd_SEQUENCE_SETUP,   PF_Cmd_ABOUT,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_SEQUENCE_RESETUP, PF_Cmd_SEQUENCE_SETDOWN,
    PF_Cmd_GLOBAL_SETDOWN,
};

struct CycleResult {
    std::vector<PF_Err> mResults;
    std::vector<std::string> mMessages;
};

// The commands of one instance's life; after a failed GLOBAL_SETUP the host sends nothing more.
CycleResult RunCycle(EffectHost& host)
{
    CycleResult cycle;
    for (const PF_Cmd cmd : kCycle) {
        // Without global data, as after a failed GLOBAL_SETUP, no other command is sent.
        if (cmd != PF_Cmd_GLOBAL_SETUP && !host.GetGlobalData()) {
            break;
        }
        cycle.mResults.push_back(host.Send(cmd));
        cycle.mMessages.push_back(host.LastMessage());
    }
    return cycle;
}

class ModuleCycleTest : public ::testing::TestWithParam<bool> {
protected:
    ko::test::TempDir mConfig;
    // Points the configuration folder at a fresh temporary one for as long as the test runs.
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    Module mModule = Module::Load(GLIMMERHOLD_TEST_MODULE_PATH);
};

TEST_P(ModuleCycleTest, ASetupToSetdownCycleBalancesTheBooks)
{
    EffectHost host(mModule, {.mRelocate = GetParam()});
    const CycleResult cycle = RunCycle(host);
    EXPECT_EQ(cycle.mResults.size(), std::size(kCycle));
    EXPECT_THAT(cycle.mResults, Each(Eq(PF_Err_NONE)));
    EXPECT_THAT(cycle.mMessages, Each(Eq("")));
    // GLOBAL_SETDOWN leaves no global data.
    EXPECT_EQ(host.GetGlobalData(), nullptr);
    EXPECT_THAT(host.Audit(), IsEmpty());

    // A second set-up in the same process starts clean.
    EXPECT_THAT(RunCycle(host).mResults, Each(Eq(PF_Err_NONE)));
    EXPECT_THAT(host.Audit(), IsEmpty());
}

TEST_P(ModuleCycleTest, EveryInjectedFailureOfAHostCallFailsCleanly)
{
    std::map<std::string, int> calls;
    {
        EffectHost recording(mModule, {.mRelocate = GetParam()});
        RunCycle(recording);
        // Each host function, with the number of times one cycle calls it.
        calls = recording.GetFaults().Calls();
    }
    ASSERT_FALSE(calls.empty());
    // The calls whose answer can say no; the others have nothing to fail with.
    const std::set<std::string> refusable = {"SPBasicSuite.AcquireSuite", "PF Handle Suite.host_new_handle",
                                             "PF Handle Suite.host_lock_handle"};
    for (const auto& [function, count] : calls) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(function + " call " + std::to_string(n));
            EffectHost host(mModule, {.mRelocate = GetParam()});
            // Fails only call n of function, with error 77.
            host.GetFaults().FailCall(function, n, 77);
            const CycleResult cycle = RunCycle(host);
            // When global data survived the cycle it is set down again, and sequence data is
            // discarded, so that Audit finds only what the module itself left.
            if (host.GetGlobalData()) {
                host.Send(PF_Cmd_GLOBAL_SETDOWN);
            }
            host.DiscardSequenceData();
            EXPECT_THAT(host.Audit(), IsEmpty());
            // A refusable call's failure must fail some command, and every failing command must
            // say why.
            if (refusable.contains(function)) {
                std::size_t failed = 0;
                for (std::size_t i = 0; i < cycle.mResults.size(); ++i) {
                    if (cycle.mResults[i] != PF_Err_NONE) {
                        ++failed;
                        EXPECT_NE(cycle.mMessages[i], "");
                    }
                }
                EXPECT_GT(failed, 0u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Relocation, ModuleCycleTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Moving" : "InPlace"; });

} // namespace
} // namespace host
