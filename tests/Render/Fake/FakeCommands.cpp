/*
 * Simulates command submission without a GPU. The queue numbers each executed list from 1 and
 * keeps it pending until CompleteUpTo, CompleteAll or a completion event's Wait finishes it.
 * Finishing a list runs its queued GPU work and then its finished callbacks, in submission order.
 * The queue stores raw list pointers, so each list's destructor calls Forget to drop its pending
 * entry. Encoders write their text lines into their list through Record.
 */
#include "Render/Fake/FakeCommands.h"

#include "Render/Fake/FakeEncoders.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/SwapChain.h>

#include <algorithm>

namespace ko::test {
namespace {

class FakeCompletionEvent : public render::CommandQueueCompletionEvent {
public:
    FakeCompletionEvent(FakeCommandQueue& queue, uint64_t submission)
        : mQueue(queue)
        , mSubmission(submission)
    {
    }

    bool IsCompleted() override { return mQueue.GetCompletedCount() >= mSubmission; }
    // Waiting also finishes every earlier submission, because CompleteUpTo works through the
    // pending entries in order.
    void Wait() override { mQueue.CompleteUpTo(mSubmission); }

private:
    FakeCommandQueue& mQueue;
    const uint64_t mSubmission;
};

} // namespace

OwningPtr<render::CommandList> FakeCommandQueue::CreateCommandList(const std::string& name)
{
    return MakeOwningAs<render::CommandList, FakeCommandList>(name, *this);
}

OwningPtr<render::SwapChain> FakeCommandQueue::CreateSwapChain(const render::SwapChainDescription&)
{
    KO_FAIL("Swap chains are not available in the fake back end");
}

OwningPtr<render::CommandQueueCompletionEvent> FakeCommandQueue::Execute(render::CommandList* commandList)
{
    FakeCommandList& list = *KO_CHECKED_CAST(FakeCommandList, CommandList, commandList);
    // A list may be executed only once; a second Execute throws with the list's name.
    if (list.mExecuted) {
        KO_FAIL("Command list \"{}\" was executed before", list.GetName());
    }
    // The hook sees the list before it is marked executed and before it gets a submission number.
    if (mOnExecute) {
        mOnExecute(list);
    }
    list.mExecuted = true;
    ++mExecuteCount;
    // Pre-increment makes the first submission 1, which matches CompleteUpTo's numbering; the
    // event keeps that number.
    mPending.emplace_back(++mSubmitted, &list);
    return MakeOwningAs<render::CommandQueueCompletionEvent, FakeCompletionEvent>(*this, mSubmitted);
}

void FakeCommandQueue::CompleteUpTo(uint64_t submission)
{
    while (!mPending.empty() && mPending.front().first <= submission) {
        FakeCommandList* list = mPending.front().second;
        // The entry is removed before its work runs, so a callback that calls CompleteUpTo again
        // cannot find this list at the front and run it twice.
        mPending.erase(mPending.begin());
        list->RunGpuWork();
        list->RunFinishedCallbacks();
    }
    // The count never goes down and never passes the submitted count: with 3 submitted,
    // CompleteUpTo(5) sets 3, and a later CompleteUpTo(2) leaves 3.
    mCompleted = std::max(mCompleted, std::min(submission, mSubmitted));
}

void FakeCommandQueue::Forget(FakeCommandList* list)
{
    std::erase_if(mPending, [list](const auto& entry) { return entry.second == list; });
}

FakeCommandList::FakeCommandList(std::string name, FakeCommandQueue& queue)
    : CommandList(std::move(name))
    , mQueue(queue)
{
}

FakeCommandList::~FakeCommandList()
{
    // Without this, the queue could later run work on a destroyed list.
    mQueue.Forget(this);
}

OwningPtr<render::GraphicsCommandEncoder>
FakeCommandList::CreateGraphicsCommandEncoder(const render::GraphicsCommandEncoderDescription& description)
{
    return MakeOwningAs<render::GraphicsCommandEncoder, FakeGraphicsCommandEncoder>(*this, description);
}

OwningPtr<render::ComputeCommandEncoder> FakeCommandList::CreateComputeCommandEncoder()
{
    Record("BeginCompute");
    return MakeOwningAs<render::ComputeCommandEncoder, FakeComputeCommandEncoder>(*this);
}

OwningPtr<render::CopyCommandEncoder> FakeCommandList::CreateCopyCommandEncoder()
{
    Record("BeginCopy");
    return MakeOwningAs<render::CopyCommandEncoder, FakeCopyCommandEncoder>(*this);
}

void FakeCommandList::SetDescriptorHeaps(render::DescriptorHeap* resourceHeap, render::DescriptorHeap* samplerHeap)
{
    mResourceHeap = resourceHeap;
    mSamplerHeap = samplerHeap;
    Record("SetDescriptorHeaps {} {}", resourceHeap ? resourceHeap->GetName() : "null",
           samplerHeap ? samplerHeap->GetName() : "null");
}

void FakeCommandList::ExecuteAndWaitAndContinue()
{
    Record("ExecuteAndWaitAndContinue");
    ++mQueue.mExecuteCount;
    // The work runs at once, without a submission number, and the finished callbacks wait until
    // the queue completes the list.
    RunGpuWork();
}

void FakeCommandList::PushDebugMarker(const std::string& name)
{
    Record("PushDebugMarker {}", name);
}

void FakeCommandList::PopDebugMarker()
{
    Record("PopDebugMarker");
}

void FakeCommandList::RunGpuWork()
{
    // Taking the work out first means each item runs once, and work added while it runs waits for
    // the next run.
    for (auto& work : std::exchange(mGpuWork, {})) {
        work();
    }
}

} // namespace ko::test
