/*
 * Tests the work a CommandList runs once it has finished. Functions run first, then callbacks in
 * the order they were added, then the callbacks are destroyed, whether RunFinishedCallbacks or the
 * destructor triggers it. Running early leaves no work behind, and a throwing function or callback
 * is logged while the rest still run. PlainCommandList implements the required methods with
 * nothing, so only the base class behaviour is seen, including its default blocking submission and
 * debug markers.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>

#include "Support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ko::render {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A list of a back end that overrides nothing optional.
class PlainCommandList : public CommandList {
public:
    using CommandList::CommandList;
    // No test records, so every encoder is null.
    OwningPtr<GraphicsCommandEncoder> CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription&) override
    {
        return nullptr;
    }
    OwningPtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override { return nullptr; }
    OwningPtr<CopyCommandEncoder> CreateCopyCommandEncoder() override { return nullptr; }
    void SetDescriptorHeaps(DescriptorHeap*, DescriptorHeap*) override { }
};

// Logs both running and destruction into one vector, which is held by reference and so must
// outlive the callback.
class RecordingCallback : public CommandListFinishedCallback {
public:
    RecordingCallback(std::vector<std::string>& log, std::string name)
        : mLog(log)
        , mName(std::move(name))
    {
    }
    ~RecordingCallback() override { mLog.push_back("destroy " + mName); }
    void OnCommandListFinished() override { mLog.push_back("run " + mName); }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

class ThrowingCallback : public CommandListFinishedCallback {
public:
    void OnCommandListFinished() override { throw std::runtime_error("descriptor pool lost"); }
};

TEST(CommandListTest, DestroyingAnUnexecutedListRunsFunctionsBeforeCallbacksOnce)
{
    std::vector<std::string> log;
    {
        PlainCommandList list("List");
        list.AddFinishedCallback(MakeOwningAs<CommandListFinishedCallback, RecordingCallback>(log, "A"));
        list.AddFinishedFunction([&] { log.push_back("function 1"); });
        list.AddFinishedCallback(MakeOwningAs<CommandListFinishedCallback, RecordingCallback>(log, "B"));
        list.AddFinishedFunction([&] { log.push_back("function 2"); });
    }
    // Although callback A was added before function 1, both functions run before either callback,
    // and no callback is destroyed until all have run.
    EXPECT_THAT(log, ElementsAre("function 1", "function 2", "run A", "run B", "destroy A", "destroy B"));
}

TEST(CommandListTest, RunningEarlyLeavesNothingForTheDestructor)
{
    std::vector<std::string> log;
    {
        PlainCommandList list("List");
        list.AddFinishedFunction([&] { log.push_back("function"); });
        list.AddFinishedCallback(MakeOwningAs<CommandListFinishedCallback, RecordingCallback>(log, "A"));
        list.RunFinishedCallbacks();
        EXPECT_THAT(log, ElementsAre("function", "run A", "destroy A"));
        // A second run finds nothing left; a function added afterwards is kept and runs when the
        // list is destroyed, so "later" comes last.
        list.RunFinishedCallbacks();
        list.AddFinishedFunction([&] { log.push_back("later"); });
    }
    EXPECT_THAT(log, ElementsAre("function", "run A", "destroy A", "later"));
}

TEST(CommandListTest, AThrowingCallbackIsLoggedAndTheOthersStillRun)
{
    // The capture is made before the list, so it still exists when the list's destructor logs the
    // throws.
    test::LogCapture capture;
    std::vector<std::string> log;
    {
        PlainCommandList list("List");
        list.AddFinishedFunction([] { throw std::runtime_error("staging buffer lost"); });
        list.AddFinishedFunction([&] { log.push_back("function"); });
        list.AddFinishedCallback(MakeOwning<ThrowingCallback>());
        list.AddFinishedCallback(MakeOwningAs<CommandListFinishedCallback, RecordingCallback>(log, "A"));
        // KO_FAIL throws the framework's Exception, so both standard and framework exceptions must
        // be logged.
        list.AddFinishedFunction([] { KO_FAIL("constant slot lost"); });
    }
    EXPECT_THAT(log, ElementsAre("function", "run A", "destroy A"));
    EXPECT_THAT(capture.Text(), HasSubstr("staging buffer lost"));
    EXPECT_THAT(capture.Text(), HasSubstr("descriptor pool lost"));
    EXPECT_THAT(capture.Text(), HasSubstr("constant slot lost"));
}

TEST(CommandListTest, BlockingSubmissionIsUnsupportedByDefault)
{
    PlainCommandList list("List");
    EXPECT_FALSE(list.SupportsBlockingSubmission());
    // Handlers are tried in order, so a framework Exception is caught and failed here before the
    // std::runtime_error handler could match it.
    try {
        list.ExecuteAndWaitAndContinue();
        FAIL() << "expected a runtime error";
    } catch (const Exception&) {
        FAIL() << "expected a standard runtime error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Blocking GPU submission is unsupported by this backend");
    }
    // By default the markers do nothing and must not throw.
    EXPECT_NO_THROW(list.PushDebugMarker("Pass"));
    EXPECT_NO_THROW(list.PopDebugMarker());
}

TEST(CommandListTest, ReleaseObjectCallbackReleasesWhenTheListHasFinished)
{
    std::vector<std::string> log;
    PlainCommandList list("List");
    // The release callback owns held and, when run, only destroys it, so the log shows "destroy
    // range" and never "run range".
    auto held = MakeOwningAs<CommandListFinishedCallback, RecordingCallback>(log, "range");
    list.AddFinishedCallback(
        MakeOwning<CommandListFinishedReleaseObjectCallback<CommandListFinishedCallback>>(std::move(held)));
    EXPECT_TRUE(log.empty());
    list.RunFinishedCallbacks();
    EXPECT_THAT(log, ElementsAre("destroy range"));
}

} // namespace
} // namespace ko::render
