/*
 * Renders whole frames of the effect through its After Effects entry point on a fake Vulkan-style
 * device and checks the debug markers pushed by the command lists the device executes. SetUp
 * places the effect on a 16x16 layer, sets up the sequence and installs an execute hook that
 * records each marker name and counts the pops. TearDown removes the hook and then closes the
 * session, which must report no problems. Members are built in declaration order, so the config
 * directory and its environment override exist before the fake render and the session are created.
 */
#include "Render/Fake/FakeCommands.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>

#include <GlimmerholdCli/EffectSession.h>
#include <GlimmerholdCli/FrameRender.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmerhold::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Whole frames of the effect through EffectMain on the fake back end, with the debug markers of
// every list the device executed.
class EffectMarkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSession.PlaceOnLayer("Glow", 16, 16);
        mSession.SetUpSequence();
        // The device pointer is set only by the fake render's callback, and the hook below cannot
        // be installed without it.
        ASSERT_NE(mDevice, nullptr);
        mDevice->SetExecuteHook([this](const ko::test::FakeCommandList& list) {
            for (const std::string& command : list.Commands()) {
                if (command.starts_with("PushDebugMarker ")) {
                    // Keeps only the text after the prefix, so "PushDebugMarker Seeds" is recorded
                    // as "Seeds".
                    mMarkers.push_back(command.substr(std::string("PushDebugMarker ").size()));
                } else if (command == "PopDebugMarker") {
                    ++mPops;
                }
            }
        });
    }

    void TearDown() override
    {
        // The hook is cleared before Close, so lists executed while the session closes no longer
        // call into this fixture.
        mDevice->SetExecuteHook({});
        EXPECT_THAT(mSession.Close(), IsEmpty());
    }

    void RenderFrame()
    {
        host::cli::FrameRequest request;
        request.mInput = host::Image::Filled(16, 16, {1.0f, 1.0f, 0.5f, 0.0f});
        EXPECT_THAT(host::cli::RenderFrame(mSession, request).mProblems, IsEmpty());
    }

    ko::test::TempDir mConfig;
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    // Declared before mFakeRender, so this nullptr initializer runs first and does not overwrite
    // the pointer the callback stores.
    ko::test::FakeDevice* mDevice = nullptr;
    ko::test::FakeRenderAsVulkan mFakeRender{
        [this](ko::test::FakeRender& render) { mDevice = &render.GetFakeDevice(); }};
    host::cli::EffectSession mSession{host::Module::FromEntryPoints(&ko::EffectMainAE)};
    std::vector<std::string> mMarkers;
    int mPops = 0;
};

TEST_F(EffectMarkersTest, AFrameRecordsOnlyTheEffectsOneMarker)
{
    RenderFrame();
    EXPECT_THAT(mMarkers, ElementsAre("Glimmerhold"));
    EXPECT_EQ(mPops, 1);
}

// The benchmark reads its per-pass times from these markers.
TEST_F(EffectMarkersTest, WhileMarkersAreTimedEveryPassHasOneOfItsOwn)
{
    mDevice->SetMarkerTimingEnabled(true);
    RenderFrame();
    // Timing is switched off again, and the second frame below checks that the per-pass markers
    // disappear.
    mDevice->SetMarkerTimingEnabled(false);
    ASSERT_THAT(mMarkers, Not(IsEmpty()));
    EXPECT_EQ(mMarkers.front(), "Glimmerhold");
    for (const char* pass : {"Seeds", "Jump flood", "Cascade level 0", "Composite", "Output copy"}) {
        EXPECT_THAT(mMarkers, Contains(pass));
    }
    // Each pushed marker must have exactly one matching pop.
    EXPECT_EQ(mPops, static_cast<int>(mMarkers.size()));

    mMarkers.clear();
    mPops = 0;
    RenderFrame();
    EXPECT_THAT(mMarkers, ElementsAre("Glimmerhold"));
}

} // namespace
} // namespace glimmerhold::test
