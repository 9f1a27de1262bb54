/*
 * Checks what the plug-in's thread-context accessors give on a thread with no host call in
 * progress, and inside commands sent through the host fixture. The first test runs every accessor
 * on a fresh thread and expects each to throw an Exception with code 512, while the pointer
 * getters answer null and error reporting only logs. ThreadContextHostTest wraps each test between
 * GLOBAL_SETUP and GLOBAL_SETDOWN and sets the downsample to 1/2 across and 1/3 down, so the
 * scales read during a command show which factor that command applies. OffsetTime is checked on
 * its own, with no host involved.
 */
#include "AE/HostFixture.h"

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/PluginBase.h>

#include "Support/LogCapture.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <thread>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::ThrowsMessage;

TEST(ThreadContextTest, AccessorsFailOnAThreadWithoutAHostCall)
{
    // Each accessor with the message its exception must carry. GetCurrentTime and GetPluginBase
    // report the 'in data' message rather than one of their own.
    const struct {
        std::function<void()> access;
        const char* message;
    } cases[] = {
        {[] { InData(); }, "Accessing 'in data' from non AE thread"},
        {[] { OutData(); }, "Accessing 'out data' from non AE thread"},
        {[] { SmartRenderExtra(); }, "Accessing 'smart render extra' from non AE thread"},
        {[] { AEGPSuites(); }, "Accessing AEGP suites from non AE thread"},
        {[] { AEGetDVecParamInvScale(); }, "Accessing 'AEGetDVecParamScale' from non AE thread"},
        {[] { GetCurrentTime(); }, "Accessing 'in data' from non AE thread"},
        {[] { GetPluginBase(); }, "Accessing 'in data' from non AE thread"},
    };
    // A thread of its own, so that no frame of another test can be current.
    std::thread([&] {
        LogCapture log;
        for (const auto& entry : cases) {
            try {
                entry.access();
                // Reached only if the accessor returned instead of throwing; the message names
                // which accessor it was.
                ADD_FAILURE() << entry.message;
            } catch (const Exception& e) {
                EXPECT_EQ(e.mCode, 512);
                EXPECT_THAT(e.what(), HasSubstr(std::string("with message \"") + entry.message + "\""));
            }
        }
        // These two getters answer null instead of throwing. ReportErrorToHost swallows its own
        // failure, and the captured log shows that it tried to reach the out data.
        EXPECT_EQ(GetParamsArray(), nullptr);
        EXPECT_EQ(GetRenderOutput(), nullptr);
        EXPECT_NO_THROW(ReportErrorToHost("lost"));
        EXPECT_THAT(log.Text(), HasSubstr("Accessing 'out data' from non AE thread"));
    }).join();
}

class ThreadContextHostTest : public HostFixture {
protected:
    ThreadContextHostTest()
    {
        // The downsample is set after GLOBAL_SETUP, so every later command sees 1/2 across and 1/3
        // down.
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
        mHost.InData().downsample_x = {1, 2};
        mHost.InData().downsample_y = {1, 3};
    }
    ~ThreadContextHostTest() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        // Any entry that Audit returns fails the test.
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // The spatial scale seen by the plug-in during cmd.
    std::pair<double, double> ScaleDuring(PF_Cmd cmd, const std::string& operation, void* extra = nullptr)
    {
        // Stays (0, 0) if the operation never ran.
        std::pair<double, double> scale{};
        EXPECT_EQ(SendRunning(cmd, operation, [&] { scale = AEGetDVecParamInvScale(); }, extra), PF_Err_NONE);
        return scale;
    }
};

TEST_F(ThreadContextHostTest, SmartRenderAndRenderEachSeeOnlyTheirOwnRecord)
{
    LogCapture log;
    PF_SmartRenderExtra smartExtra{};
    EXPECT_EQ(SendRunning(PF_Cmd_SMART_RENDER, "SmartRender",
                          [&] {
                              // During SMART_RENDER the extra is the one sent with the command,
                              // and there is no render output.
                              EXPECT_EQ(SmartRenderExtra(), &smartExtra);
                              EXPECT_EQ(GetRenderOutput(), nullptr);
                          },
                          &smartExtra),
              PF_Err_NONE);

    PF_LayerDef output{};
    Script().mOperations["Render"] = [&] {
        EXPECT_EQ(GetRenderOutput(), &output);
        // Throws on a RENDER, and the host receives error 512 with the accessor's message, as the
        // two checks below show.
        SmartRenderExtra();
    };
    EXPECT_EQ(mHost.Send(PF_Cmd_RENDER, nullptr, nullptr, &output), 512);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Accessing 'smart render extra' from non AE thread"));
}

TEST_F(ThreadContextHostTest, PointsScaleByTheHorizontalDownsampleExceptWhileEditing)
{
    PF_Context effectPanel{PF_Window_EFFECT, 0, {}};
    PF_Context* effectPanelPointer = &effectPanel;
    PF_EventExtra effectEvent{};
    effectEvent.contextH = &effectPanelPointer;
    PF_Context composition{PF_Window_COMP, 0, {}};
    PF_Context* compositionPointer = &composition;
    PF_EventExtra compositionEvent{};
    compositionEvent.contextH = &compositionPointer;
    PF_Context layer{PF_Window_LAYER, 0, {}};
    PF_Context* layerPointer = &layer;
    PF_EventExtra layerEvent{};
    layerEvent.contextH = &layerPointer;
    PF_SmartRenderExtra smartExtra{};

    // Both components are the inverse of the horizontal factor 1/2 and never of the vertical 1/3.
    // The result is 2 where the plug-in scales, and 1 during a parameter change and in composition
    // or layer window events.
    EXPECT_THAT(ScaleDuring(PF_Cmd_SMART_RENDER, "SmartRender", &smartExtra), Pair(2.0, 2.0));
    EXPECT_THAT(ScaleDuring(PF_Cmd_USER_CHANGED_PARAM, "UserChangedParam"), Pair(1.0, 1.0));
    // Only events from the effect panel are scaled; the composition and layer windows get 1.
    EXPECT_THAT(ScaleDuring(PF_Cmd_EVENT, "HandleEvent", &effectEvent), Pair(2.0, 2.0));
    EXPECT_THAT(ScaleDuring(PF_Cmd_EVENT, "HandleEvent", &compositionEvent), Pair(1.0, 1.0));
    EXPECT_THAT(ScaleDuring(PF_Cmd_EVENT, "HandleEvent", &layerEvent), Pair(1.0, 1.0));
    EXPECT_THAT(ScaleDuring(PF_Cmd_UPDATE_PARAMS_UI, "UpdateParametersUI"), Pair(2.0, 2.0));
}

// A downsample factor of 0, or without a denominator, would turn into infinities that the host's
// fixed-point values cannot hold.
TEST_F(ThreadContextHostTest, AZeroDownsampleIsRefusedInsteadOfDividedBy)
{
    const std::function<void()> readers[] = {[] { AEGetDVecParamInvScale(); },
                                             [] { GetPluginBase().GetDownsample(); }};
    // {0, 1} has a zero numerator and {1, 0} a zero denominator. The factor is set before every
    // read, and the message quotes it, e.g. "Invalid downsample factors 1/0".
    for (const PF_RationalScale zero : {PF_RationalScale{0, 1}, PF_RationalScale{1, 0}}) {
        for (const std::function<void()>& read : readers) {
            mHost.InData().downsample_x = zero;
            EXPECT_EQ(SendRunning(PF_Cmd_UPDATE_PARAMS_UI, "UpdateParametersUI", read), PF_Err_INTERNAL_STRUCT_DAMAGED);
            EXPECT_THAT(mHost.LastMessage(), HasSubstr(fmt::format("Invalid downsample factors {}/{}", zero.num,
                                                                   zero.den)));
        }
    }
}

TEST_F(ThreadContextHostTest, TimesComeFromInData)
{
    mHost.InData().current_time = 36;
    mHost.InData().time_step = 2;
    mHost.InData().time_scale = 24;
    Time time{};
    double seconds = 0;
    EXPECT_EQ(SendRunning(PF_Cmd_ABOUT, "About",
                          [&] {
                              time = GetCurrentTime();
                              seconds = GetCurrentTimeSeconds();
                          }),
              PF_Err_NONE);
    EXPECT_EQ(time.mTime, 36);
    EXPECT_EQ(time.mTimeStep, 2);
    EXPECT_EQ(time.mTimeScale, 24u);
    // 36 / 24 = 1.5 seconds; the time step plays no part in the seconds.
    EXPECT_EQ(seconds, 1.5);
}

TEST(OffsetTimeTest, MovesByRoundedTimeSteps)
{
    const struct {
        double steps;
        int32_t time;
    } cases[] = {{0.5, 102}, {-0.5, 98}, {0.0, 100}, {2.0, 106}, {0.1, 100}, {-1.0 / 3.0, 99}};
    for (const auto& entry : cases) {
        const Time moved = OffsetTime({100, 3, 30}, entry.steps);
        EXPECT_EQ(moved.mTime, entry.time) << entry.steps;
        EXPECT_EQ(moved.mTimeStep, 3);
        EXPECT_EQ(moved.mTimeScale, 30u);
    }
}

} // namespace
} // namespace ko::test
