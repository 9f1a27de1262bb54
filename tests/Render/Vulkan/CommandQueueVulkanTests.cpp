/*
 * Tests the Vulkan command queue and its command lists against the fixture's device. Each queue
 * numbers its submissions on its own timeline starting at 1, and command buffers of released lists
 * are handed out again last in first out. Executed lists refuse further recording, blocking
 * submissions reopen a list, and marker timings appear only after a list is destroyed. Two scoped
 * helpers swap loaded Vulkan entry points for failing ones. They check that failures throw with
 * the failing call's text and that a failed submission uses up a timeline value without blocking
 * the destructor. Further tests check that submissions hold the device's queue mutex and that two
 * threads on separate queues submit concurrently.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>

#include "Render/Fake/FakeCommands.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace ko::test {
namespace {

using render::BufferFlags;
using render::BufferState;
using render::CommandListVulkan;
using render::CommandQueueCompletionEventVulkan;
using render::CommandQueueVulkan;
using render::MemoryType;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using namespace std::chrono_literals;

// The dynamic_cast on a reference throws std::bad_cast if the event belongs to another back end,
// so a wrong type fails the test instead of reading a bogus value.
uint64_t ValueOf(const OwningPtr<render::CommandQueueCompletionEvent>& event)
{
    return dynamic_cast<CommandQueueCompletionEventVulkan&>(*event).GetValue();
}

// Exposes which VkCommandBuffer a list received, so tests can follow how the queue recycles
// buffers between lists.
VkCommandBuffer BufferOf(const OwningPtr<render::CommandList>& list)
{
    return dynamic_cast<CommandListVulkan&>(*list).GetCommandBuffer();
}

// Runs the destruction on another thread and ends the test program if it blocks, so that a queue
// waiting for a value nobody signals fails instead of hanging the run.
template <typename T>
void DestroyWithin(OwningPtr<T>& object, std::chrono::seconds limit)
{
    // The lambda holds the caller's pointer by reference; the caller's object outlives this call
    // because the function either waits for the future or ends the process.
    auto done = std::async(std::launch::async, [&object] { object.reset(); });
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "destruction blocked for %lld s\n", static_cast<long long>(limit.count()));
        // _Exit skips destructors, which matters here: returning would destroy the std::async
        // future, whose destructor waits for the blocked thread and would hang anyway.
        std::_Exit(EXIT_FAILURE);
    }
}

// Replaces the loaded vkQueueSubmit while it lives.
class FailingSubmissions {
public:
    // The current pointer is saved before it is overwritten so the destructor can put it back.
    FailingSubmissions()
        : mOriginal(vkQueueSubmit)
    {
        // A captureless lambda converts to PFN_vkQueueSubmit; every submit through the global
        // pointer then fails without reaching the driver.
        vkQueueSubmit = [](VkQueue, uint32_t, const VkSubmitInfo*, VkFence) { return VK_ERROR_OUT_OF_HOST_MEMORY; };
    }
    // Restoring in the destructor limits the fault to a scope; tests put the object in a block so
    // later submissions use the real function.
    ~FailingSubmissions() { vkQueueSubmit = mOriginal; }
    // Copying is deleted so only one object restores the saved pointer when its scope ends.
    FailingSubmissions(const FailingSubmissions&) = delete;
    FailingSubmissions& operator=(const FailingSubmissions&) = delete;

private:
    PFN_vkQueueSubmit mOriginal;
};

// Makes the loaded vkGetSemaphoreCounterValue fail as on a lost device while it lives.
class LostCounterQueries {
public:
    LostCounterQueries()
        : mOriginal(vkGetSemaphoreCounterValue)
    {
        // Every counter query through the global pointer reports a lost device while this object
        // lives, whatever semaphore it is given.
        vkGetSemaphoreCounterValue = [](VkDevice, VkSemaphore, uint64_t*) { return VK_ERROR_DEVICE_LOST; };
    }
    ~LostCounterQueries() { vkGetSemaphoreCounterValue = mOriginal; }
    LostCounterQueries(const LostCounterQueries&) = delete;
    LostCounterQueries& operator=(const LostCounterQueries&) = delete;

private:
    PFN_vkGetSemaphoreCounterValue mOriginal;
};

class CommandQueueVulkanTest : public VulkanTest {
protected:
    // A fresh queue per test starts its own timeline, independent of the fixture's GetQueue().
    OwningPtr<render::CommandQueue> MakeQueue(const std::string& name) { return GetDevice().CreateCommandQueue(name); }
};

TEST_F(CommandQueueVulkanTest, EachQueueCountsItsSubmissionsOnItsTimeline)
{
    auto first = MakeQueue("Context 0");
    auto second = MakeQueue("Context 1");
    EXPECT_EQ(first->GetName(), "Context 0");
    std::vector<uint64_t> values;
    std::vector<OwningPtr<render::CommandQueueCompletionEvent>> events;
    for (int i = 0; i < 3; ++i) {
        auto list = first->CreateCommandList("List");
        events.push_back(first->Execute(list.get()));
        values.push_back(ValueOf(events.back()));
        // Waiting inside the loop finishes each submission before the next list is created.
        events.back()->Wait();
    }
    // Values start at 1 and rise by one per Execute, so three submissions give 1, 2, 3 and leave 4
    // as the next value.
    EXPECT_EQ(values, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(first->mExecuteCount.load(), 3u);
    EXPECT_EQ(dynamic_cast<CommandQueueVulkan&>(*first).GetNextSemaphoreValue(), 4u);
    for (auto& event : events) {
        EXPECT_TRUE(event->IsCompleted());
    }

    auto list = second->CreateCommandList("List");
    auto event = second->Execute(list.get());
    // The second queue keeps its own timeline, so its first value is 1 even though the first queue
    // reached 3.
    EXPECT_EQ(ValueOf(event), 1u);
    event->Wait();
    EXPECT_TRUE(event->IsCompleted());
}

TEST_F(CommandQueueVulkanTest, AQueueThatNeverSubmittedIsDestroyedAtOnce)
{
    auto queue = MakeQueue("Idle");
    // Next value 1 means nothing was submitted, so destruction has nothing to wait for and must
    // finish within the limit.
    EXPECT_EQ(dynamic_cast<CommandQueueVulkan&>(*queue).GetNextSemaphoreValue(), 1u);
    DestroyWithin(queue, 30s);
}

TEST_F(CommandQueueVulkanTest, CommandBuffersComeBackLastInFirstOut)
{
    auto queue = MakeQueue("Queue");
    auto a = queue->CreateCommandList("A");
    auto b = queue->CreateCommandList("B");
    const VkCommandBuffer bufferA = BufferOf(a);
    const VkCommandBuffer bufferB = BufferOf(b);
    EXPECT_NE(bufferA, bufferB);
    a.reset();
    b.reset();
    auto next = queue->CreateCommandList("Next");
    auto after = queue->CreateCommandList("After");
    // Buffers come back last in first out: b was released last, so "Next" gets bufferB and "After"
    // gets bufferA.
    EXPECT_EQ(BufferOf(next), bufferB);
    EXPECT_EQ(BufferOf(after), bufferA);
    // A list given back without being submitted is reset and records normally.
    ExecuteAndWait(*queue, *next);
    ExecuteAndWait(*queue, *after);
}

TEST_F(CommandQueueVulkanTest, ExecutedListsNoLongerRecord)
{
    auto queue = MakeQueue("Queue");
    auto list = queue->CreateCommandList("Once");
    ExecuteAndWait(*queue, *list);
    EXPECT_THAT([&] { queue->Execute(list.get()); },
                ThrowsMessage<Exception>(HasSubstr("\"Command list \"Once\" is not recording\"")));
    EXPECT_THAT([&] { list->CreateCopyCommandEncoder(); }, ThrowsMessage<Exception>(HasSubstr("is not recording")));
    // One ExecuteAndWait plus the refused Execute give 2, so the counter also counts calls that
    // throw.
    EXPECT_EQ(queue->mExecuteCount.load(), 2u);
}

TEST_F(CommandQueueVulkanTest, ExecuteAndWaitAndContinueSubmitsAndReopens)
{
    auto queue = MakeQueue("Queue");
    const std::vector<uint32_t> first{1, 2, 3, 4};
    const std::vector<uint32_t> second{5, 6, 7, 8};
    auto upload =
        GetDevice().CreateBuffer("Upload", 32, MemoryType::Upload, {}, BufferState::GenericRead, BufferFlags::None);
    std::memcpy(upload->Map(0, 0), first.data(), 16);
    std::memcpy(static_cast<std::byte*>(upload->Map(0, 0)) + 16, second.data(), 16);
    // Both Map calls above are matched by an Unmap each.
    upload->Unmap();
    upload->Unmap();
    auto target =
        GetDevice().CreateBuffer("Target", 16, MemoryType::ReadBack, {}, BufferState::CopyDest, BufferFlags::None);

    auto list = queue->CreateCommandList("Twice");
    EXPECT_TRUE(list->SupportsBlockingSubmission());
    bool finished = false;
    list->AddFinishedFunction([&finished] { finished = true; });
    // Markers and heaps have nothing to record on Vulkan.
    list->PushDebugMarker("Copy");
    list->SetDescriptorHeaps(nullptr, nullptr);
    list->PopDebugMarker();
    auto record = [&](int32_t offset) {
        auto encoder = list->CreateCopyCommandEncoder();
        encoder->CopyBufferRegion(target.get(), 0, upload.get(), offset, 16);
        encoder->EndEncoding();
    };
    record(0);
    // The list is submitted and waited for, yet finished functions do not run and the list keeps
    // recording for the next copy.
    list->ExecuteAndWaitAndContinue();
    EXPECT_FALSE(finished);
    EXPECT_EQ(std::memcmp(target->Map(0, 0), first.data(), 16), 0);
    target->Unmap();
    EXPECT_TRUE(dynamic_cast<CommandListVulkan&>(*list).IsRecording());

    // The second copy reads offset 16 into the same target, so a matching readback proves the
    // reopened list really ran.
    record(16);
    ExecuteAndWait(*queue, *list);
    EXPECT_EQ(std::memcmp(target->Map(0, 0), second.data(), 16), 0);
    target->Unmap();
    // The blocking submission and the final ExecuteAndWait count as two Execute calls.
    EXPECT_EQ(queue->mExecuteCount.load(), 2u);
    list.reset();
    // Finished functions run only once the list is destroyed, not after either submission.
    EXPECT_TRUE(finished);
}

// With marker timing on, each region closed in a submitted list is timed, also across a blocking
// submission, and the device hands the times out once the list is destroyed. Regions of a list that
// never ran are not waited for.
TEST_F(CommandQueueVulkanTest, DebugMarkerRegionsAreTimedOnceTheirListIsDone)
{
    auto queue = MakeQueue("Queue");
    auto upload =
        GetDevice().CreateBuffer("Upload", 16, MemoryType::Upload, {}, BufferState::GenericRead, BufferFlags::None);
    auto target =
        GetDevice().CreateBuffer("Target", 16, MemoryType::ReadBack, {}, BufferState::CopyDest, BufferFlags::None);
    // Timing stays on until it is switched off near the end, so every list created in between is
    // timed.
    GetDevice().SetMarkerTimingEnabled(true);

    auto list = queue->CreateCommandList("Timed");
    auto copy = [&] {
        auto encoder = list->CreateCopyCommandEncoder();
        encoder->CopyBufferRegion(target.get(), 0, upload.get(), 0, 16);
        encoder->EndEncoding();
    };
    list->PushDebugMarker("Whole");
    list->PushDebugMarker("First");
    copy();
    list->PopDebugMarker();
    // "First" is closed before this blocking submission, while "Whole" stays open across it.
    list->ExecuteAndWaitAndContinue();
    list->PushDebugMarker("Second");
    copy();
    list->PopDebugMarker();
    list->PopDebugMarker();
    list->PopDebugMarker();
    ExecuteAndWait(*queue, *list);
    // Timings stay with the list until it is destroyed, so the device has none to hand out yet.
    EXPECT_TRUE(GetDevice().TakeMarkerTimings().empty());
    list.reset();

    const std::vector<render::MarkerTiming> timings = GetDevice().TakeMarkerTimings();
    // Entries follow the order regions were closed: "First", then "Second", then the enclosing
    // "Whole".
    ASSERT_EQ(timings.size(), 3u);
    EXPECT_EQ(timings[0].name, "First");
    EXPECT_EQ(timings[1].name, "Second");
    EXPECT_EQ(timings[2].name, "Whole");
    EXPECT_GE(timings[0].seconds, 0.0);
    EXPECT_GE(timings[1].seconds, 0.0);
    // "Whole" encloses both copies, so its time is at least the sum of the two inner regions.
    EXPECT_GE(timings[2].seconds, timings[0].seconds + timings[1].seconds);
    // Taking the timings empties the device's store, so a second take returns nothing.
    EXPECT_TRUE(GetDevice().TakeMarkerTimings().empty());

    auto unsubmitted = queue->CreateCommandList("Unsubmitted");
    unsubmitted->PushDebugMarker("Never run");
    unsubmitted->PopDebugMarker();
    // This list was never executed, so destroying it must drop its region instead of waiting for
    // it.
    unsubmitted.reset();
    GetDevice().SetMarkerTimingEnabled(false);
    auto untimed = queue->CreateCommandList("Untimed");
    untimed->PushDebugMarker("Not timed");
    untimed->PopDebugMarker();
    ExecuteAndWait(*queue, *untimed);
    untimed.reset();
    // Neither the unsubmitted region nor the one recorded with timing off yields an entry.
    EXPECT_TRUE(GetDevice().TakeMarkerTimings().empty());
}

TEST_F(CommandQueueVulkanTest, ListsOfAnotherBackEndAreRefused)
{
    FakeCommandQueue fakeQueue("Fake");
    // The fake queue's list is not a CommandListVulkan, which the Vulkan queue must reject with a
    // conversion error.
    auto foreign = fakeQueue.CreateCommandList("Foreign");
    EXPECT_THAT([&] { GetQueue().Execute(foreign.get()); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Failed to convert \"commandList\" of type \"CommandList\" to type \"CommandListVulkan\".\"")));
    EXPECT_THAT([&] { GetQueue().Execute(nullptr); }, ThrowsMessage<Exception>(HasSubstr("\"commandList\"")));
    // Both refused calls are counted, so the fixture's queue shows 2 without ever submitting work.
    EXPECT_EQ(GetQueue().mExecuteCount.load(), 2u);
}

TEST_F(CommandQueueVulkanTest, AFailedSubmissionUsesUpItsValueButNeverBlocksTheDestructor)
{
    auto queue = MakeQueue("Queue");
    auto list = queue->CreateCommandList("First");
    ExecuteAndWait(*queue, *list);
    auto failing = queue->CreateCommandList("Failing");
    {
        const FailingSubmissions failure;
        EXPECT_THAT([&] { queue->Execute(failing.get()); },
                    ThrowsMessage<RenderException>(HasSubstr(
                        "Failed to call Vulkan function (VK_ERROR_OUT_OF_HOST_MEMORY: A host memory allocation has "
                        "failed): vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE)")));
    }
    // The first list took value 1 and the failed submission used up 2, so the next value is 3.
    EXPECT_EQ(dynamic_cast<CommandQueueVulkan&>(*queue).GetNextSemaphoreValue(), 3u);
    failing.reset();
    list.reset();
    // Value 2 is never signalled; the destructor waits only for what reached the queue.
    DestroyWithin(queue, 30s);

    // A second queue checks that the value burnt by a failure is skipped by the next real
    // submission.
    auto again = MakeQueue("Again");
    auto first = again->CreateCommandList("First");
    ExecuteAndWait(*again, *first);
    auto second = again->CreateCommandList("Failing");
    {
        const FailingSubmissions failure;
        EXPECT_THROW(again->Execute(second.get()), RenderException);
    }
    auto third = again->CreateCommandList("Third");
    auto event = again->Execute(third.get());
    // The third list gets 3, not 2, because the failed submission kept value 2.
    EXPECT_EQ(ValueOf(event), 3u);
    event->Wait();
}

// The validation layer counts a command buffer as pending until the program has seen its submission
// finish: resetting it for the next list before that is an error it reports.
TEST_F(CommandQueueVulkanTest, AListDestroyedRightAfterItsSubmissionWaitsForIt)
{
    auto queue = MakeQueue("Queue");
    // A 4 MiB copy between GPU-only buffers keeps the device busy, so the list is probably still
    // running when it is reset.
    constexpr uint64_t kBytes = 4 << 20;
    auto source = GetDevice().CreateBuffer("Source", kBytes, MemoryType::GpuOnly, {}, BufferState::CopySource,
                                           BufferFlags::None);
    auto target = GetDevice().CreateBuffer("Target", kBytes, MemoryType::GpuOnly, {}, BufferState::CopyDest,
                                           BufferFlags::None);
    auto list = queue->CreateCommandList("Busy");
    {
        auto encoder = list->CreateCopyCommandEncoder();
        encoder->CopyBufferRegion(target.get(), 0, source.get(), 0, kBytes);
        encoder->EndEncoding();
    }
    const VkCommandBuffer buffer = BufferOf(list);
    auto event = queue->Execute(list.get());
    bool finishedBeforeCallbacks = false;
    // The callback is added after Execute and records whether the submission had completed by the
    // time destruction ran callbacks.
    list->AddFinishedFunction([&] { finishedBeforeCallbacks = event->IsCompleted(); });
    list.reset();
    EXPECT_TRUE(finishedBeforeCallbacks);

    auto next = queue->CreateCommandList("Next");
    // The same buffer goes to the next list, which is only valid because destruction waited for
    // the earlier submission.
    EXPECT_EQ(BufferOf(next), buffer);
    ExecuteAndWait(*queue, *next);
}

TEST_F(CommandQueueVulkanTest, AnEventOutlivesItsQueue)
{
    auto queue = MakeQueue("Queue");
    auto list = queue->CreateCommandList("List");
    auto event = queue->Execute(list.get());
    list.reset();
    queue.reset();
    // Destroying the queue waited for what it submitted, so the event reports completion without
    // its queue.
    EXPECT_TRUE(event->IsCompleted());
    event->Wait();
}

TEST_F(CommandQueueVulkanTest, AFailedCounterQueryIsAnError)
{
    auto queue = MakeQueue("Queue");
    auto list = queue->CreateCommandList("List");
    auto event = queue->Execute(list.get());
    event->Wait();
    // The event is waited for before the fault is installed, so the only failing call is the query
    // inside IsCompleted, which throws rather than returning false.
    const LostCounterQueries lost;
    EXPECT_THAT([&] { event->IsCompleted(); },
                ThrowsMessage<RenderException>(HasSubstr(
                    "Failed to call Vulkan function (VK_ERROR_DEVICE_LOST: The logical or physical device has been "
                    "lost): vkGetSemaphoreCounterValue(mDevice, mSemaphore, &counter)")));
}

TEST_F(CommandQueueVulkanTest, SubmissionsTakeTheQueueMutex)
{
    auto queue = MakeQueue("Queue");
    auto list = queue->CreateCommandList("Blocked");
    // The test thread holds the device's queue mutex so the submitting thread has to wait for it.
    std::unique_lock lock(GetDevice().GetQueueMutex());
    std::promise<void> started;
    auto submitted = std::async(std::launch::async, [&] {
        started.set_value();
        return queue->Execute(list.get());
    });
    // Once the thread runs, Execute is the only thing between it and the mutex.
    started.get_future().wait();
    // Still pending after 200 ms shows Execute blocked on the mutex rather than finishing.
    EXPECT_EQ(submitted.wait_for(200ms), std::future_status::timeout);
    lock.unlock();
    // Once the mutex is released the submission goes through and its event can be waited on.
    submitted.get()->Wait();
}

TEST_F(CommandQueueVulkanTest, TwoThreadsSubmitAtOnce)
{
    constexpr int kRounds = 12;
    constexpr uint32_t kWords = 256;
    // Each thread creates its own queue and buffers; only the device is shared.
    auto run = [this](uint32_t seed) {
        auto queue = GetDevice().CreateCommandQueue(fmt::format("Context {}", seed));
        auto upload = GetDevice().CreateBuffer("Upload", kWords * 4, MemoryType::Upload, {}, BufferState::GenericRead,
                                               BufferFlags::None);
        auto gpu = GetDevice().CreateBuffer("GPU", kWords * 4, MemoryType::GpuOnly, {}, BufferState::Common,
                                            BufferFlags::None);
        auto readBack = GetDevice().CreateBuffer("Readback", kWords * 4, MemoryType::ReadBack, {},
                                                 BufferState::CopyDest, BufferFlags::None);
        int matches = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<uint32_t> words(kWords);
            for (uint32_t i = 0; i < kWords; ++i) {
                // Words are unique per seed, round and index; seed 2, round 3, index 5 gives
                // 200000 + 3000 + 5 = 203005.
                words[i] = seed * 100000 + static_cast<uint32_t>(round) * 1000 + i;
            }
            std::memcpy(upload->Map(0, 0), words.data(), kWords * 4);
            upload->Unmap();
            auto list = queue->CreateCommandList("Round");
            {
                auto encoder = list->CreateCopyCommandEncoder();
                // The GPU buffer becomes a copy destination for the upload, then a copy source
                // before it is read back.
                encoder->BufferTransitionBarrier(gpu.get(), BufferState::CopyDest, render::PipelineStage::Transfer,
                                                 render::PipelineStage::Transfer);
                encoder->CopyBuffer(gpu.get(), upload.get());
                encoder->BufferTransitionBarrier(gpu.get(), BufferState::CopySource, render::PipelineStage::Transfer,
                                                 render::PipelineStage::Transfer);
                encoder->CopyBuffer(readBack.get(), gpu.get());
                encoder->EndEncoding();
            }
            ExecuteAndWait(*queue, *list);
            // Rounds whose readback matches are counted so the main thread can compare the total
            // with kRounds.
            matches += std::memcmp(readBack->Map(0, 0), words.data(), kWords * 4) == 0 ? 1 : 0;
            readBack->Unmap();
        }
        return matches;
    };
    auto first = std::async(std::launch::async, run, 1u);
    auto second = std::async(std::launch::async, run, 2u);
    EXPECT_EQ(first.get(), kRounds);
    EXPECT_EQ(second.get(), kRounds);
}

} // namespace
} // namespace ko::test
