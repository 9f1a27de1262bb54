/*
 * Tests the host-call layer. Error codes are turned into names, and a HostCallScope makes a call
 * frame current so that time queries and error reports reach it. Outside any scope, these
 * operations throw or only log. Scopes nest, each restoring the one it replaced.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>

#include "Support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace ko {
namespace {

using ::testing::HasSubstr;

class FakeHostCall : public HostCallFrame {
public:
    // A fixed time of 24, step 1 and scale 25, read back through GetCurrentTime.
    Time GetCurrentTime() const override { return {24, 1, 25}; }
    std::span<char> GetReturnMessage() override { return mMessage; }
    void AddOutFlags(uint32_t flags) override { mOutFlags |= flags; }

    std::array<char, 256> mMessage{};
    uint32_t mOutFlags = 0;
};

// Only 0, 4 and 512 to 518 have names; every other code, including negatives, comes back as its
// decimal number.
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

TEST(HostCallTest, OutsideHostCallsAccessFails)
{
    EXPECT_EQ(GetCurrentHostCall(), nullptr);
    try {
        // With no scope open this throws code 512, the damaged-struct code.
        GetCurrentTime();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        EXPECT_THAT(e.what(), HasSubstr("with message \"Accessing 'in data' from non AE thread\""));
    }
    test::LogCapture log;
    // Outside a call, reporting does not throw; the problem goes to the log instead.
    EXPECT_NO_THROW(ReportErrorToHost("lost"));
    EXPECT_THAT(log.Text(), HasSubstr("Accessing 'out data' from non AE thread"));
}

TEST(HostCallTest, ScopesNestAndGiveTheHostTime)
{
    FakeHostCall outer;
    HostCallScope outerScope(outer);
    {
        FakeHostCall inner;
        HostCallScope innerScope(inner);
        EXPECT_EQ(GetCurrentHostCall(), &inner);
    }
    // Leaving the inner scope restores the outer call.
    EXPECT_EQ(GetCurrentHostCall(), &outer);
    const Time time = GetCurrentTime();
    EXPECT_EQ(time.mTime, 24);
    EXPECT_EQ(time.mTimeStep, 1);
    EXPECT_EQ(time.mTimeScale, 25u);
}

TEST(HostCallTest, ReportErrorKeepsTheFirstMessageAndCutsAt255)
{
    FakeHostCall call;
    HostCallScope scope(call);
    const std::string longMessage(300, 'x');
    ReportErrorToHost(longMessage);
    // The 256-byte buffer holds 255 characters plus the terminator, and reporting sets the display
    // flag.
    EXPECT_EQ(std::string(call.mMessage.data()), std::string(255, 'x'));
    EXPECT_EQ(call.mOutFlags, kOutFlagDisplayErrorMessage);

    // A later report leaves the first message in place.
    ReportErrorToHost("second");
    EXPECT_EQ(std::string(call.mMessage.data()), std::string(255, 'x'));
}

} // namespace
} // namespace ko
