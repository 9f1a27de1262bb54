/*
 * Runs DX12 direct command lists on one native queue and tracks their completion with one fence
 * whose value rises by one per signal. Execute closes a list, submits it, signals the next value
 * and returns a completion event tied to that value. Waits return at once when
 * IsFenceValueCompleted reports the value reached; otherwise they block on a Win32 event taken
 * from a pool. Allocators that lists give back are pooled with the fence value of their last use
 * and handed out only once the fence has reached it. The allocator and event pools each have their
 * own mutex. The destructor signals one last value and waits for it.
 */
#include <PluginBase/Render/DX12/CommandQueueDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/SwapChainDX12.h>
#include <PluginBase/Render/SwapChain.h>

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace ko::render {

using Microsoft::WRL::ComPtr;

CommandQueueCompletionEventDX12::CommandQueueCompletionEventDX12(CommandQueueDX12& queue, CommandListDX12* commandList,
                                                                 uint64_t fenceValue)
    : mQueue(queue)
    , mCommandList(commandList)
    , mFenceValue(fenceValue)
{
}

bool CommandQueueCompletionEventDX12::IsCompleted()
{
    return mQueue.IsFenceValueCompleted(mFenceValue);
}

void CommandQueueCompletionEventDX12::Wait()
{
    mQueue.WaitForFenceValue(mFenceValue);
    // The list pointer is cleared before its callbacks run, so a second Wait on the same event
    // only waits.
    if (CommandListDX12* commandList = std::exchange(mCommandList, nullptr)) {
        commandList->RunFinishedCallbacks();
    }
}

CommandQueueDX12::CommandQueueDX12(DeviceDX12& device, const std::string& name)
    : CommandQueue(name)
    , mDevice(device)
{
    Init();
}

CommandQueueDX12::~CommandQueueDX12()
{
    Cleanup();
}

void CommandQueueDX12::Init()
{
    ID3D12Device* device = mDevice.GetNativeDevice();
    D3D12_COMMAND_QUEUE_DESC queueDesc{};
    queueDesc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    KO_CHECK_DX12(device, device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(mCommandQueue.ReleaseAndGetAddressOf())),
                  "mDevice.GetNativeDevice()->CreateCommandQueue( &queueDesc, "
                  "IID_PPV_ARGS(mCommandQueue.ReleaseAndGetAddressOf()))");
    const std::wstring name = Utf8ToWide(GetName());
    platform::SetDebugName(mCommandQueue.Get(), name.c_str());
    KO_CHECK_DX12(device,
                  device->CreateFence(mNextFenceValue, D3D12_FENCE_FLAG_NONE,
                                      IID_PPV_ARGS(mFence.ReleaseAndGetAddressOf())),
                  "mDevice.GetNativeDevice()->CreateFence( mNextFenceValue, D3D12_FENCE_FLAG_NONE, "
                  "IID_PPV_ARGS(mFence.ReleaseAndGetAddressOf()))");
    // From here, the first Execute signals 1 and each later one signals the next integer.
    mNextFenceValue = 1;
    platform::SetDebugName(mFence.Get(), name.c_str());
}

void CommandQueueDX12::Cleanup() noexcept
{
    // With three submissions behind it, mNextFenceValue is 4: Cleanup signals 4 and waits for it,
    // and if that fails, it waits for 3, the last value Execute signalled.
    const uint64_t fence = mNextFenceValue;
    try {
        KO_CHECK_DX12(mDevice.GetNativeDevice(), mCommandQueue->Signal(mFence.Get(), fence),
                      "mCommandQueue->Signal(mFence.Get(), fence)");
        ++mNextFenceValue;
        WaitForFenceValue(fence);
        return;
    } catch (...) {
        LogCurrentException(true);
    }
    // Without the final signal the last submission's own value still tells when the GPU is done.
    try {
        WaitForFenceValue(fence - 1);
    } catch (...) {
        LogCurrentException(true);
    }
}

OwningPtr<CommandList> CommandQueueDX12::CreateCommandList(const std::string& name)
{
    return MakeOwningAs<CommandList, CommandListDX12>(mDevice, *this, name);
}

OwningPtr<SwapChain> CommandQueueDX12::CreateSwapChain(const SwapChainDescription& description)
{
    return MakeOwningAs<SwapChain, SwapChainDX12>(mDevice, *this, description);
}

OwningPtr<CommandQueueCompletionEvent> CommandQueueDX12::Execute(CommandList* commandList)
{
    // Counted before anything can throw, so a failed submission still counts.
    ++mExecuteCount;
    CommandListDX12* list = KO_CHECKED_CAST(CommandListDX12, CommandList, commandList);
    // D3D12 executes only closed lists; a close failure throws before anything is submitted.
    list->Close();
    ID3D12CommandList* const lists[] = {list->GetNativeCommandList()};
    mCommandQueue->ExecuteCommandLists(1, lists);
    const uint64_t fenceValue = mNextFenceValue;
    // Recorded before the signal: should it fail, the next signal of the same value still follows
    // the list's work, so its allocator is never reused early.
    list->OnSubmitted(fenceValue);
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mCommandQueue->Signal(mFence.Get(), fenceValue),
                  "mCommandQueue->Signal(mFence.Get(), fenceValue)");
    ++mNextFenceValue;
    // The event keeps a raw pointer to the list, which Wait uses to run the list's finish
    // callbacks.
    return MakeOwningAs<CommandQueueCompletionEvent, CommandQueueCompletionEventDX12>(*this, list, fenceValue);
}

void CommandQueueDX12::ExecuteAndWait(CommandList* commandList)
{
    OwningPtr<CommandQueueCompletionEvent> event = Execute(commandList);
    // Execute always builds a CommandQueueCompletionEventDX12, so this cast holds.
    auto& completion = static_cast<CommandQueueCompletionEventDX12&>(*event);
    completion.DetachCommandList();
    completion.Wait();
}

void CommandQueueDX12::WaitForFenceValue(uint64_t fenceValue)
{
    // A value already reached needs no event from the pool.
    if (IsFenceValueCompleted(fenceValue)) {
        return;
    }
    EventDX12 fenceEvent = GetEventFromCache();
    KO_CHECK_DX12(mDevice.GetNativeDevice(), mFence->SetEventOnCompletion(fenceValue, fenceEvent.Get()),
                  "mCommandQueue.mFence->SetEventOnCompletion(mFenceValue, fenceEvent.Get())");
    // Blocks without a time limit and without an alertable wait.
    const DWORD result = WaitForSingleObjectEx(fenceEvent.Get(), INFINITE, FALSE);
    // A failed wait's event may still be signalled later: it is closed, not pooled.
    KO_CHECK_DX12(mDevice.GetNativeDevice(), GetWaitResultDX12(result),
                  "result == WAIT_OBJECT_0 ? S_OK : HRESULT_FROM_WIN32(GetLastError())");
    ReturnEventToCache(std::move(fenceEvent));
}

ComPtr<ID3D12CommandAllocator> CommandQueueDX12::GetAllocatorFromCache()
{
    // Read once before taking the lock; an allocator counts as free when its recorded value is at
    // most this.
    const uint64_t completed = mFence->GetCompletedValue();
    uint32_t number = 0;
    {
        std::lock_guard lock(mAllocatorsMutex);
        // Searches from the newest entry: with 5 completed and a pool holding values 3, 7 and 5,
        // the entry with 5 is taken.
        const auto reusable = std::find_if(mAllocators.rbegin(), mAllocators.rend(), [completed](const auto& pooled) {
            return pooled.fenceValue <= completed;
        });
        if (reusable != mAllocators.rend()) {
            ComPtr<ID3D12CommandAllocator> allocator = std::move(reusable->allocator);
            // std::next(reusable).base() is the forward iterator to the same element, which erase
            // needs.
            mAllocators.erase(std::next(reusable).base());
            return allocator;
        }
        // The number is drawn under the lock so concurrent creators get distinct names; the
        // allocator itself is created outside the lock.
        number = mAllocatorNameCounter++;
    }
    return CreateAllocator(number);
}

ComPtr<ID3D12CommandAllocator> CommandQueueDX12::CreateAllocator(uint32_t number)
{
    ID3D12Device* device = mDevice.GetNativeDevice();
    ComPtr<ID3D12CommandAllocator> commandAllocator;
    KO_CHECK_DX12(device,
                  device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT,
                                                 IID_PPV_ARGS(commandAllocator.ReleaseAndGetAddressOf())),
                  "mDevice.GetNativeDevice()->CreateCommandAllocator( D3D12_COMMAND_LIST_TYPE_DIRECT, "
                  "IID_PPV_ARGS(commandAllocator.ReleaseAndGetAddressOf()))");
    platform::SetDebugName(commandAllocator.Get(), Utf8ToWide(fmt::format("{}: {}", GetName(), number)).c_str());
    return commandAllocator;
}

void CommandQueueDX12::ReturnAllocatorToCache(ComPtr<ID3D12CommandAllocator> allocator, uint64_t fenceValue)
{
    std::lock_guard lock(mAllocatorsMutex);
    // No fence check happens here; GetAllocatorFromCache decides when the allocator is reusable.
    mAllocators.push_back({std::move(allocator), fenceValue});
}

EventDX12 CommandQueueDX12::GetEventFromCache()
{
    {
        std::lock_guard lock(mEventsMutex);
        if (!mEvents.empty()) {
            EventDX12 event = std::move(mEvents.back());
            mEvents.pop_back();
            return event;
        }
    }
    // An empty pool creates a new event.
    return EventDX12::Create();
}

void CommandQueueDX12::ReturnEventToCache(EventDX12 event)
{
    std::lock_guard lock(mEventsMutex);
    mEvents.push_back(std::move(event));
}

uint32_t CommandQueueDX12::GetAllocatorCount()
{
    std::lock_guard lock(mAllocatorsMutex);
    // This is the counter that numbers new allocators, so it counts creations, not pooled entries.
    return mAllocatorNameCounter;
}

std::size_t CommandQueueDX12::GetPooledEventCount()
{
    std::lock_guard lock(mEventsMutex);
    return mEvents.size();
}

} // namespace ko::render
