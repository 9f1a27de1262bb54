/*
 * Drives the effect entry point through the host harness and checks three things: how commands are
 * dispatched, how thrown exceptions become the host's result code and message, and how the plug-in
 * object's global handle is managed. EffectMainTest runs global setup before each test and setdown
 * after it. It then requires an empty handle audit and no live plug-in object. EffectMainSetupTest
 * starts without setup and requires that no global data remains at the end. Tests replace
 * operations through the shared script, whose mCalls list records which operation each command
 * reached.
 */
#include "AE/HostFixture.h"

#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>

#include "Support/LogCapture.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Fixture where every test starts with a created plug-in object, and teardown checks that nothing
// leaked.
class EffectMainTest : public HostFixture {
protected:
    // ASSERT_EQ in SetUp stops the test if setup fails, so the tests never run against a missing
    // object.
    void SetUp() override { ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE); }

    void TearDown() override
    {
        // Setdown is sent only while the host still holds global data, so a test that already tore
        // the object down does not send it twice.
        if (mHost.GetGlobalData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        }
        // Both checks run after setdown: the audit must list no handle left locked or unfreed, and
        // the script must count zero live objects.
        EXPECT_THAT(mHost.Audit(), IsEmpty());
        EXPECT_EQ(Script().mLiveObjects, 0);
    }

    // Sends ABOUT with body as the plug-in's About.
    PF_Err About(std::function<void()> body) { return SendRunning(PF_Cmd_ABOUT, "About", std::move(body)); }
};

// Setup starts with no global data in in_data and must hand a new handle back through out_data,
// which the host then keeps.
TEST_F(EffectMainTest, GlobalSetupLeavesTheObjectInAnUnlockedHandleTheHostKeeps)
{
    EXPECT_EQ(mHost.LastInData().global_data, nullptr);
    const PF_Handle global = mHost.LastOutData().global_data;
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(mHost.GetGlobalData(), global);
    const auto info = mHost.Handles().Find(global);
    ASSERT_TRUE(info);
    // Zero locks means the handle was unlocked before returning, so the host is free to move it
    // between calls.
    EXPECT_EQ(info->mLocks, 0);
    EXPECT_EQ(info->mSize, sizeof(PluginGlobalData) + 8);
    // The handle's contents are read as PluginGlobalData, whose mObject must point at the created
    // plug-in object.
    EXPECT_NE(static_cast<PluginGlobalData*>(*global)->mObject, nullptr);
    EXPECT_THAT(Script().mCalls, ElementsAre("GlobalSetup"));
    EXPECT_EQ(Script().mLiveObjects, 1);
}

// Maps each served command to the single operation name it must reach. Clearing mCalls per entry
// makes ElementsAre prove that exactly one operation ran.
TEST_F(EffectMainTest, EachServedCommandCallsItsOneOperation)
{
    const struct {
        PF_Cmd cmd;
        const char* operation;
    } cases[] = {
        {PF_Cmd_ABOUT, "About"},
        {PF_Cmd_PARAMS_SETUP, "ParamsSetup"},
        {PF_Cmd_SEQUENCE_SETUP, "SequenceSetup"},
        {PF_Cmd_SEQUENCE_RESETUP, "SequenceResetup"},
        {PF_Cmd_SEQUENCE_FLATTEN, "SequenceFlatten"},
        {PF_Cmd_SEQUENCE_SETDOWN, "SequenceSetdown"},
        {PF_Cmd_RENDER, "Render"},
        {PF_Cmd_USER_CHANGED_PARAM, "UserChangedParam"},
        {PF_Cmd_UPDATE_PARAMS_UI, "UpdateParametersUI"},
        {PF_Cmd_EVENT, "HandleEvent"},
        {PF_Cmd_ARBITRARY_CALLBACK, "ArbitraryCallback"},
        {PF_Cmd_SMART_PRE_RENDER, "PreRender"},
        {PF_Cmd_SMART_RENDER, "SmartRender"},
        {PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, "GetFlattenedSequenceData"},
    };
    for (const auto& entry : cases) {
        Script().mCalls.clear();
        EXPECT_EQ(mHost.Send(entry.cmd), PF_Err_NONE) << entry.operation;
        EXPECT_THAT(Script().mCalls, ElementsAre(entry.operation));
    }
}

TEST_F(EffectMainTest, OtherCommandsCallNothingAndAnswerZeroWithAnEmptyMessage)
{
    // DO_DIALOG and QUERY_DYNAMIC_FLAGS are real commands that are not served; 2, 99 and -1 are
    // arbitrary values. All of them must pass through with no operation, no message and no flags.
    for (const PF_Cmd cmd : std::initializer_list<PF_Cmd>{PF_Cmd_DO_DIALOG, PF_Cmd_QUERY_DYNAMIC_FLAGS, 2, 99, -1}) {
        Script().mCalls.clear();
        EXPECT_EQ(mHost.Send(cmd), PF_Err_NONE) << cmd;
        EXPECT_THAT(Script().mCalls, IsEmpty());
        EXPECT_EQ(mHost.LastMessage(), "");
        EXPECT_EQ(mHost.LastOutData().out_flags, 0);
    }
}

// Each case throws a different kind of value from About. Framework exceptions keep their code (7).
// A std::exception or an unknown type gives 512 (PF_Err_INTERNAL_STRUCT_DAMAGED by the naming test
// below). Integers become the code, shown by name when one exists (513) and as digits otherwise
// (9).
TEST_F(EffectMainTest, ExceptionsBecomeTheHostsResultAndMessage)
{
    const struct {
        const char* name;
        std::function<void()> body;
        PF_Err result;
        std::string message;
    } cases[] = {
        {"framework exception", [] { KO_THROW(7, "broken {}", 1); }, 7, "with message \"broken 1\" and code 7"},
        {"std::exception", [] { throw std::runtime_error("bad input"); }, 512,
         "Unexpected exception with message \"bad input\""},
        {"integer with a name", [] { throw 513; }, 513, "Unexpected exception with code PF_Err_INVALID_INDEX"},
        {"integer without a name", [] { throw 9; }, 9, "Unexpected exception with code 9"},
        {"anything else", [] { throw 1.5; }, 512, "Unexpected exception"},
    };
    for (const auto& entry : cases) {
        // A fresh LogCapture per case keeps each failure's log output out of the test output.
        LogCapture log;
        EXPECT_EQ(About(entry.body), entry.result) << entry.name;
        EXPECT_THAT(mHost.LastMessage(), HasSubstr(entry.message)) << entry.name;
        // Every failing case must also set the flag that makes the host display the message.
        EXPECT_EQ(mHost.LastOutData().out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE) << entry.name;
    }
}

// Cancellation keeps its code 517 (PF_Interrupt_CANCEL) as the result, but unlike other errors it
// sets neither a message nor the display flag.
TEST_F(EffectMainTest, CancelAnswers517WithoutMessageOrFlag)
{
    LogCapture log;
    EXPECT_EQ(About([] { KO_THROW(PF_Interrupt_CANCEL, "cancelled"); }), PF_Interrupt_CANCEL);
    EXPECT_EQ(mHost.LastMessage(), "");
    EXPECT_EQ(mHost.LastOutData().out_flags, 0);
}

// ReportErrorToHost sets the message. The later KO_FAIL still decides the result (512) but must
// not overwrite the message.
TEST_F(EffectMainTest, TheFirstMessageOfACallWins)
{
    LogCapture log;
    EXPECT_EQ(About([] {
                  ReportErrorToHost("first");
                  KO_FAIL("second");
              }),
              512);
    EXPECT_EQ(mHost.LastMessage(), "first");
    EXPECT_EQ(mHost.LastOutData().out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
}

// The message is prefix + 219 'x' = 254 bytes, so the two-byte character would occupy bytes 255
// and 256. The cut drops it whole and leaves 254 bytes rather than 255.
TEST_F(EffectMainTest, LongMessagesAreCutAt255BytesOnACharacterBoundary)
{
    LogCapture log;
    const std::string prefix = "Unexpected exception with message \"";
    // "é" is two bytes; placed across byte 255 it must not be split.
    const std::string text = std::string(255 - prefix.size() - 1, 'x') + "\xC3\xA9" + std::string(40, 'y');
    EXPECT_EQ(About([&] { throw std::runtime_error(text); }), 512);
    EXPECT_EQ(mHost.LastMessage(), prefix + std::string(255 - prefix.size() - 1, 'x'));

    // Plain ASCII has no boundary to respect: 35 prefix bytes + 300 'z' are cut to exactly the
    // first 255 bytes, so the closing quote is lost.
    const std::string ascii(300, 'z');
    EXPECT_EQ(About([&] { throw std::runtime_error(ascii); }), 512);
    EXPECT_EQ(mHost.LastMessage(), (prefix + ascii).substr(0, 255));
    // Problems must stay empty, so a truncated message does not count as a malformed one.
    EXPECT_THAT(mHost.Problems(), IsEmpty());
}

// During About, a nested PARAMS_SETUP call must get its own InData. When it returns, the outer
// call must see its own InData again, so frames behave as a stack.
TEST_F(EffectMainTest, NestedCallsSeeTheirOwnFrame)
{
    PF_InData* outerInData = nullptr;
    PF_InData* innerInData = nullptr;
    PF_InData* outerAfterInner = nullptr;
    Script().mOperations["ParamsSetup"] = [&] { innerInData = InData(); };
    EXPECT_EQ(About([&] {
                  outerInData = InData();
                  EXPECT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
                  outerAfterInner = InData();
                  // The outer failure after the inner call checks that the nested call's success
                  // left the outer error reporting intact.
                  KO_FAIL("outer failure");
              }),
              512);
    EXPECT_NE(innerInData, nullptr);
    EXPECT_NE(innerInData, outerInData);
    EXPECT_EQ(outerAfterInner, outerInData);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("outer failure"));
}

// Fixture without automatic setup, for tests where setup fails or never happens; teardown demands
// that no global data is left.
class EffectMainSetupTest : public HostFixture {
protected:
    void TearDown() override
    {
        EXPECT_EQ(mHost.GetGlobalData(), nullptr);
        EXPECT_THAT(mHost.Audit(), IsEmpty());
        EXPECT_EQ(Script().mLiveObjects, 0);
    }
};

// Two failure points in setup: the factory throwing before an object exists (512), then the
// object's GlobalSetup throwing PF_Err_OUT_OF_MEMORY, which keeps its code. Neither may publish a
// handle.
TEST_F(EffectMainSetupTest, AFailedGlobalSetupLeavesNothingBehind)
{
    LogCapture log;
    Script().mFactory = [] { throw std::runtime_error("no object"); };
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), 512);
    EXPECT_EQ(mHost.LastOutData().global_data, nullptr);

    Script().mFactory = nullptr;
    Script().mOperations["GlobalSetup"] = [] { KO_THROW(PF_Err_OUT_OF_MEMORY, "no memory"); };
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(mHost.LastOutData().global_data, nullptr);
    // One handle was made per attempt. With the empty audit in teardown, this shows each was freed
    // even though setup failed.
    EXPECT_EQ(mHost.Handles().MadeSizes().size(), 2u);
}

// Without the handle suite, setup fails with the host's PF_Err_BAD_CALLBACK_PARAM, shown by name
// in the message, and no object stays alive.
TEST_F(EffectMainSetupTest, AMissingHandleSuiteFailsSetupWithTheHostsCode)
{
    LogCapture log;
    mHost.GetFaults().RemoveSuite(host::kPFHandleSuite2);
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(mHost.LastMessage(), "Unexpected exception with code PF_Err_BAD_CALLBACK_PARAM");
    EXPECT_EQ(Script().mLiveObjects, 0);
}

// With no setup ever sent, both ordinary commands and GLOBAL_SETDOWN are refused with 512 before
// any operation runs.
TEST_F(EffectMainSetupTest, CommandsWithoutGlobalDataAreRefused)
{
    LogCapture log;
    for (const PF_Cmd cmd : std::initializer_list<PF_Cmd>{PF_Cmd_ABOUT, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_GLOBAL_SETDOWN}) {
        EXPECT_EQ(mHost.Send(cmd), 512) << cmd;
        EXPECT_THAT(mHost.LastMessage(), HasSubstr("The current host call carries no plug-in object"));
    }
    EXPECT_THAT(Script().mCalls, IsEmpty());
}

// The first setdown's operation throws 3, and 3 becomes the result. The next setup must still
// succeed, and teardown's empty audit proves the first handle was freed despite the failure.
TEST_F(EffectMainSetupTest, SetdownDestroysTheObjectAndFreesItsHandleAlsoWhenItFails)
{
    LogCapture log;
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    Script().mOperations["GlobalSetdown"] = [] { throw 3; };
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), 3);

    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    // Clearing the operations restores normal behaviour, so the second setdown succeeds; mCalls
    // still lists all four operations.
    Script().mOperations.clear();
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_THAT(Script().mCalls, ElementsAre("GlobalSetup", "GlobalSetdown", "GlobalSetup", "GlobalSetdown"));
}

// Codes 0, 4 and 512 through 518 map to their SDK names; any other value, negative ones included,
// is written as decimal digits.
TEST(ErrorCodeNameTest, NamesTheSdkCodesAndNumbersTheRest)
{
    const std::pair<int, const char*> cases[] = {
        {0, "PF_Err_NONE"},
        {4, "PF_Err_OUT_OF_MEMORY"},
        {512, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
        {513, "PF_Err_INVALID_INDEX"},
        {514, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
        {515, "PF_Err_INVALID_CALLBACK"},
        {516, "PF_Err_BAD_CALLBACK_PARAM"},
        {517, "PF_Interrupt_CANCEL"},
        {518, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
        {1, "1"},
        {519, "519"},
        {-1, "-1"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(GetErrorCodeName(code), name);
    }
}

} // namespace
} // namespace ko::test
