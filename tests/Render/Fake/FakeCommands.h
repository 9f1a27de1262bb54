#pragma once

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ko::test {

class FakeCommandList;

// A queue whose GPU finishes a submission when a test says so, or when its event is waited on.
// Finishing a submission runs the list's finished functions and callbacks, as a back end does once
// the GPU is done. Its lists must be destroyed before it.
class FakeCommandQueue : public render::CommandQueue {
public:
    // onExecute, when given, sees every list the queue executes, before the list is submitted.
    explicit FakeCommandQueue(std::string name, std::function<void(const FakeCommandList&)> onExecute = {})
        : CommandQueue(std::move(name))
        , mOnExecute(std::move(onExecute))
    {
    }

    OwningPtr<render::CommandList> CreateCommandList(const std::string& name) override;
    // Swap chains need a window, which the fake back end does not have: throws.
    OwningPtr<render::SwapChain> CreateSwapChain(const render::SwapChainDescription& description) override;
    OwningPtr<render::CommandQueueCompletionEvent> Execute(render::CommandList* commandList) override;

    // The GPU finishes every submission up to the given one (1 is the first), in order.
    void CompleteUpTo(uint64_t submission);
    void CompleteAll() { CompleteUpTo(mSubmitted); }
    uint64_t GetSubmittedCount() const { return mSubmitted; }
    uint64_t GetCompletedCount() const { return mCompleted; }

private:
    friend class FakeCommandList;
    void Forget(FakeCommandList* list);

    std::function<void(const FakeCommandList&)> mOnExecute;
    uint64_t mSubmitted = 0;
    uint64_t mCompleted = 0;
    std::vector<std::pair<uint64_t, FakeCommandList*>> mPending; // in submission order
};

// Records every encoder call as one line of text in Commands(), with objects by name ("null" for
// none), enumerations by number and software descriptor ranges by their records. Barriers and ended
// render passes update the resources' states at once; buffer copies move the bytes when the GPU
// finishes the submission.
class FakeCommandList : public render::CommandList {
public:
    FakeCommandList(std::string name, FakeCommandQueue& queue);
    ~FakeCommandList() override;

    OwningPtr<render::GraphicsCommandEncoder>
    CreateGraphicsCommandEncoder(const render::GraphicsCommandEncoderDescription& description) override;
    OwningPtr<render::ComputeCommandEncoder> CreateComputeCommandEncoder() override;
    OwningPtr<render::CopyCommandEncoder> CreateCopyCommandEncoder() override;
    void SetDescriptorHeaps(render::DescriptorHeap* resourceHeap, render::DescriptorHeap* samplerHeap) override;
    bool SupportsBlockingSubmission() const override { return true; }
    // Counts as one execution of the queue; the finished functions and callbacks stay pending.
    void ExecuteAndWaitAndContinue() override;
    void PushDebugMarker(const std::string& name) override;
    void PopDebugMarker() override;

    const std::vector<std::string>& Commands() const { return mCommands; }
    // Work that the GPU does when the submission finishes, before the finished callbacks.
    void AddGpuWork(std::function<void()> work) { mGpuWork.push_back(std::move(work)); }
    bool IsExecuted() const { return mExecuted; }
    render::DescriptorHeap* GetResourceHeap() const { return mResourceHeap; }
    render::DescriptorHeap* GetSamplerHeap() const { return mSamplerHeap; }

    template <typename... Args>
    void Record(fmt::format_string<Args...> format, Args&&... args)
    {
        mCommands.push_back(fmt::format(format, std::forward<Args>(args)...));
    }

private:
    friend class FakeCommandQueue;

    void RunGpuWork();

    FakeCommandQueue& mQueue;
    std::vector<std::string> mCommands;
    std::vector<std::function<void()>> mGpuWork;
    bool mExecuted = false;
    render::DescriptorHeap* mResourceHeap = nullptr;
    render::DescriptorHeap* mSamplerHeap = nullptr;
};

} // namespace ko::test
