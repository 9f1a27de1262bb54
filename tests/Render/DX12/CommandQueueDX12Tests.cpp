/*
 * Tests the Direct3D 12 command queue: fence values per submission, completion events and their
 * pooled Win32 events, list finished callbacks, reuse of command allocators against the fence,
 * waiting on destruction and descriptor heap binding. Each test gets a fresh queue from the
 * fixture; some tests reach past the wrappers to the native fence, allocator and command list to
 * watch what the queue does. The last test sends a buffer and a texture through upload, default
 * and read-back memory.
 */
#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/EventDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Microsoft::WRL::ComPtr;
using render::BufferState;
using render::CommandListDX12;
using render::CommandQueueCompletionEventDX12;
using render::CommandQueueDX12;
using render::MemoryType;

// Bounds the raw Win32 wait so a fence that never arrives fails the test instead of hanging it.
constexpr DWORD kWaitLimitMilliseconds = 10000;

class CommandQueueDX12Test : public DX12Test {
protected:
    void SetUp() override
    {
        DX12Test::SetUp();
        // The base SetUp must run first so GetDevice has a device.
        mQueue = GetDevice().CreateCommandQueue("Queue");
    }

    void TearDown() override
    {
        // The queue goes before the base fixture tears down the device.
        mQueue.reset();
        DX12Test::TearDown();
    }

    // Gives access to the queue's fence, allocator pool and event pool, which the abstract
    // interface does not expose.
    CommandQueueDX12& Queue() { return dynamic_cast<CommandQueueDX12&>(*mQueue); }

    static CommandListDX12& Native(OwningPtr<render::CommandList>& list)
    {
        return dynamic_cast<CommandListDX12&>(*list);
    }

    // Copies enough memory that the software GPU is still busy when the test looks next. The GPU
    // cannot be held back here: vkd3d's queue waits only for values already signalled.
    OwningPtr<render::CommandQueueCompletionEvent> ExecuteSlowWork(OwningPtr<render::CommandList>& list)
    {
        // Four 16 MiB copies into one 64 MiB destination, each at its own offset.
        constexpr uint64_t kBytes = 16ull * 1024 * 1024;
        constexpr int kCopies = 4;
        // Both buffers are kept in members rather than locals, so they outlive this function while
        // the GPU may still be copying.
        mSource = GetDevice().CreateBuffer("SlowSource", kBytes, MemoryType::Upload, {}, BufferState::GenericRead,
                                           render::BufferFlags::None);
        mDestination = GetDevice().CreateBuffer("SlowDestination", kBytes * kCopies, MemoryType::GpuOnly, {},
                                                BufferState::CopyDest, render::BufferFlags::None);
        for (int i = 0; i < kCopies; ++i) {
            // Recorded straight on the native list, bypassing the encoders' checks.
            Native(list).GetNativeCommandList()->CopyBufferRegion(
                dynamic_cast<render::BufferDX12&>(*mDestination).GetNativeResource(), kBytes * i,
                dynamic_cast<render::BufferDX12&>(*mSource).GetNativeResource(), 0, kBytes);
        }
        return mQueue->Execute(list.get());
    }

    static std::wstring GetObjectName(ID3D12Object* object)
    {
        wchar_t name[64]{};
        // size counts bytes, not characters: 128 for 64 wide characters. GetPrivateData fails when
        // the stored name is larger, and the name comes back empty.
        UINT size = sizeof(name);
        if (FAILED(object->GetPrivateData(WKPDID_D3DDebugObjectNameW, &size, name))) {
            return {};
        }
        // Building again from c_str() cuts the string at the first null, so a stored terminating
        // null does not end up inside the compared string.
        return std::wstring(name, size / sizeof(wchar_t)).c_str();
    }

    OwningPtr<render::CommandQueue> mQueue;
    OwningPtr<render::Buffer> mSource;
    OwningPtr<render::Buffer> mDestination;
};

// Fence values start at 1 and grow by one per submission; mExecuteCount counts the executions.
TEST_F(CommandQueueDX12Test, SubmissionsSignalOneTwoAndComplete)
{
    auto list = mQueue->CreateCommandList("List");
    auto event = mQueue->Execute(list.get());
    EXPECT_EQ(dynamic_cast<CommandQueueCompletionEventDX12&>(*event).GetFenceValue(), 1u);
    event->Wait();
    EXPECT_TRUE(event->IsCompleted());
    EXPECT_EQ(mQueue->mExecuteCount, 1u);

    auto second = mQueue->CreateCommandList("Second");
    auto secondEvent = mQueue->Execute(second.get());
    EXPECT_EQ(dynamic_cast<CommandQueueCompletionEventDX12&>(*secondEvent).GetFenceValue(), 2u);
    secondEvent->Wait();
    EXPECT_EQ(mQueue->mExecuteCount, 2u);
}

TEST_F(CommandQueueDX12Test, WaitRunsTheListsCallbacksOnceAndTakesNoEventWhenAlreadyReached)
{
    // Waits for the fence with its own Win32 event, so the value is already reached by the time
    // event->Wait() runs.
    auto list = mQueue->CreateCommandList("List");
    int finished = 0;
    list->AddFinishedFunction([&finished] { ++finished; });
    auto event = mQueue->Execute(list.get());
    const uint64_t value = dynamic_cast<CommandQueueCompletionEventDX12&>(*event).GetFenceValue();
    // Waited for here, past the queue's own events.
    render::EventDX12 reached = render::EventDX12::Create();
    ASSERT_EQ(Queue().GetFence()->SetEventOnCompletion(value, reached.Get()), S_OK);
    ASSERT_EQ(WaitForSingleObject(reached.Get(), kWaitLimitMilliseconds), WAIT_OBJECT_0);
    EXPECT_TRUE(event->IsCompleted());
    event->Wait();
    // The first Wait runs the list's callback once.
    EXPECT_EQ(finished, 1);
    // Since the fence had already passed the value, Wait took no event from the pool.
    EXPECT_EQ(Queue().GetPooledEventCount(), 0u);
    // Neither a second Wait nor destroying the list runs the callback again.
    event->Wait();
    list.reset();
    EXPECT_EQ(finished, 1);
}

// The fence reaches the awaited value only while the wait is under way: from the CPU, as the wait
// begins on the queue's event.
TEST_F(CommandQueueDX12Test, AWaitThatBlocksUsesAPooledEvent)
{
    // No submission will signal this value, so the wait can only return once the observer signals
    // it.
    const uint64_t awaited = Queue().GetNextFenceValue();
    ID3D12Fence* fence = Queue().GetFence();
    int waits = 0;
    // The observer runs as the wait begins on the event, and signals the fence from the CPU; the
    // previous observer is kept and put back afterwards.
    const platform::EventWaitObserver replaced = platform::SetEventWaitObserver([&](HANDLE) {
        ++waits;
        fence->Signal(awaited);
    });
    Queue().WaitForFenceValue(awaited);
    platform::SetEventWaitObserver(replaced);
    // Exactly one blocking wait happened, and its event went back to the pool.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(fence->GetCompletedValue(), awaited);
    EXPECT_EQ(Queue().GetPooledEventCount(), 1u);
}

TEST_F(CommandQueueDX12Test, ExecuteAndWaitLeavesTheCallbacksToTheListsDestruction)
{
    auto list = mQueue->CreateCommandList("List");
    int finished = 0;
    list->AddFinishedFunction([&finished] { ++finished; });
    // Submission took fence value 1, so the next value is 2.
    Queue().ExecuteAndWait(list.get());
    EXPECT_EQ(Queue().GetNextFenceValue(), 2u);
    // ExecuteAndWait runs no callbacks; they run only when the list is destroyed.
    EXPECT_EQ(finished, 0);
    list.reset();
    EXPECT_EQ(finished, 1);
}

TEST_F(CommandQueueDX12Test, AllocatorsComeBackLastInFirstOutWithTheQueuesName)
{
    auto first = mQueue->CreateCommandList("First");
    auto second = mQueue->CreateCommandList("Second");
    ID3D12CommandAllocator* firstAllocator = Native(first).GetCommandAllocator();
    ID3D12CommandAllocator* secondAllocator = Native(second).GetCommandAllocator();
    EXPECT_NE(firstAllocator, secondAllocator);
    // Allocators are named after the queue with a running index.
    EXPECT_EQ(GetObjectName(firstAllocator), L"Queue: 0");
    EXPECT_EQ(GetObjectName(secondAllocator), L"Queue: 1");
    // Never executed: both return at once.
    first.reset();
    second.reset();
    // The pool hands back the most recently returned allocator first: third gets second's, fourth
    // gets first's.
    auto third = mQueue->CreateCommandList("Third");
    EXPECT_EQ(Native(third).GetCommandAllocator(), secondAllocator);
    auto fourth = mQueue->CreateCommandList("Fourth");
    EXPECT_EQ(Native(fourth).GetCommandAllocator(), firstAllocator);
    // No new allocator was created for the last two lists.
    EXPECT_EQ(Queue().GetAllocatorCount(), 2u);
}

TEST_F(CommandQueueDX12Test, AnAllocatorIsReusedOnlyOnceTheFencePassedItsLastSubmission)
{
    // The next fence value has not been signalled yet, so an allocator returned with it is still
    // in use.
    const uint64_t pending = Queue().GetNextFenceValue();
    ComPtr<ID3D12CommandAllocator> inFlight = Queue().GetAllocatorFromCache();
    Queue().ReturnAllocatorToCache(inFlight, pending);
    // The pending allocator cannot be handed out, so the pool creates a second one.
    ComPtr<ID3D12CommandAllocator> other = Queue().GetAllocatorFromCache();
    EXPECT_NE(other.Get(), inFlight.Get());
    EXPECT_EQ(Queue().GetAllocatorCount(), 2u);

    // The list takes the other allocator; its submission signals the pending value.
    Queue().ReturnAllocatorToCache(other, 0);
    auto list = mQueue->CreateCommandList("Passes");
    EXPECT_EQ(Native(list).GetCommandAllocator(), other.Get());
    // The first submission signals value 1, the value the in-flight allocator was waiting for.
    mQueue->Execute(list.get())->Wait();
    auto next = mQueue->CreateCommandList("Next");
    // The list still holds the other allocator, so the released one comes back without a third
    // being made.
    EXPECT_EQ(Native(next).GetCommandAllocator(), inFlight.Get());
    EXPECT_EQ(Queue().GetAllocatorCount(), 2u);
}

TEST_F(CommandQueueDX12Test, DestroyingTheQueueWaitsForItsWork)
{
    auto list = mQueue->CreateCommandList("InFlight");
    auto event = ExecuteSlowWork(list);
    const uint64_t submitted = dynamic_cast<CommandQueueCompletionEventDX12&>(*event).GetFenceValue();
    // Only the list now refers to the work in flight.
    event.reset();
    // Destroyed in flight: its allocator waits in the pool for the fence.
    list.reset();
    // The ComPtr keeps the fence alive after the queue is gone, so its completed value can still
    // be read.
    ComPtr<ID3D12Fence> fence = Queue().GetFence();
    mQueue.reset();
    // The fence is at least one value past the submission once the queue's destruction returns.
    EXPECT_GE(fence->GetCompletedValue(), submitted + 1);
}

TEST_F(CommandQueueDX12Test, ListsNeverExecutedReturnTheirAllocatorAndExecutedOnesCannotBeExecutedAgain)
{
    auto list = mQueue->CreateCommandList("List");
    // A new list is open and recording; Execute closes it.
    EXPECT_TRUE(Native(list).IsOpen());
    EXPECT_TRUE(list->SupportsBlockingSubmission());
    mQueue->Execute(list.get())->Wait();
    EXPECT_FALSE(Native(list).IsOpen());
    // Executing a closed list again fails when the queue tries to close it once more.
    EXPECT_THAT([&] { mQueue->Execute(list.get()); },
                ThrowsMessage<RenderException>(HasSubstr("mCommandList->Close()")));
    // A null list fails the conversion to the DX12 type.
    EXPECT_THAT([&] { mQueue->Execute(nullptr); },
                ThrowsMessage<Exception>(HasSubstr(
                    "Failed to convert \"commandList\" of type \"CommandList\" to type \"CommandListDX12\".")));
}

TEST_F(CommandQueueDX12Test, DescriptorHeapsAreCheckedAndBoundOneOrTwo)
{
    auto resources = GetDevice().CreateDescriptorHeap("Resources", render::DescriptorHeapType::CbvSrvUav, 8);
    auto samplers = GetDevice().CreateDescriptorHeap("Samplers", render::DescriptorHeapType::Sampler, 8);
    auto list = mQueue->CreateCommandList("List");
    // The resource heap may be bound alone or with a sampler heap, but a null resource heap is
    // refused.
    list->SetDescriptorHeaps(resources.get(), nullptr);
    list->SetDescriptorHeaps(resources.get(), samplers.get());
    EXPECT_THAT([&] { list->SetDescriptorHeaps(nullptr, samplers.get()); },
                ThrowsMessage<Exception>(HasSubstr(
                    "Failed to convert \"heap\" of type \"DescriptorHeap\" to type \"DescriptorHeapDX12\".")));
    int finished = 0;
    list->AddFinishedFunction([&finished] { ++finished; });
    // ExecuteAndWaitAndContinue leaves the list open and runs no callback; the callback waits for
    // the later plain Execute and Wait.
    list->ExecuteAndWaitAndContinue();
    EXPECT_TRUE(Native(list).IsOpen());
    EXPECT_EQ(finished, 0);
    mQueue->Execute(list.get())->Wait();
    EXPECT_EQ(finished, 1);
}

// A buffer and a texture, each filled through an upload buffer, copied on the GPU into default
// memory and back into a read-back buffer, with the list reopened in between.
TEST_F(CommandQueueDX12Test, ResourcesGoUploadToDefaultToReadBack)
{
    render::DeviceDX12& device = GetDevice();
    constexpr uint32_t kBytes = 256 * 16;
    auto upload = device.CreateBuffer("Upload", kBytes, MemoryType::Upload, {}, BufferState::GenericRead,
                                      render::BufferFlags::None);
    auto gpu = device.CreateBuffer("Gpu", kBytes, MemoryType::GpuOnly, {}, BufferState::CopyDest,
                                   render::BufferFlags::None);
    auto readBack = device.CreateBuffer("ReadBack", kBytes, MemoryType::ReadBack, {}, BufferState::CopyDest,
                                        render::BufferFlags::None);
    std::vector<uint8_t> bytes(kBytes);
    for (uint32_t i = 0; i < kBytes; ++i) {
        // i / 256 adds one per 256 bytes, so each 256-byte row of the texture stage gets different
        // bytes.
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    std::memcpy(upload->Map(0, 0), bytes.data(), kBytes);
    upload->Unmap();
    // Gets the native resource so copies and barriers can be recorded directly.
    auto resource = [](const OwningPtr<render::Buffer>& buffer) {
        return dynamic_cast<render::BufferDX12&>(*buffer).GetNativeResource();
    };

    auto list = mQueue->CreateCommandList("Copies");
    ID3D12GraphicsCommandList* native = Native(list).GetNativeCommandList();
    native->CopyBufferRegion(resource(gpu), 0, resource(upload), 0, kBytes);
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Transition.pResource = resource(gpu);
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_COPY_DEST;
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_COPY_SOURCE;
    // The default buffer moves from copy destination to copy source between the two copies.
    native->ResourceBarrier(1, &barrier);
    native->CopyBufferRegion(resource(readBack), 0, resource(gpu), 0, kBytes);
    // Running the list proves the buffer round trip and leaves the list open for the texture
    // copies.
    list->ExecuteAndWaitAndContinue();
    const auto* read = static_cast<const uint8_t*>(readBack->Map(0, 0));
    EXPECT_EQ(std::vector<uint8_t>(read, read + kBytes), bytes);
    readBack->Unmap();

    // 16 rows of 64 RGBA8 texels: each row's 256 bytes of the upload buffer.
    render::TextureDescription description;
    // 64 RGBA8 texels are 256 bytes, which already meets Direct3D 12's 256-byte row pitch
    // alignment, so 16 rows fill kBytes with no padding and the buffer data lines up with the
    // rows.
    description.format = render::Format::RGBA8Unorm;
    description.width = 64;
    description.height = 16;
    auto texture = device.CreateTexture("Texture", description, MemoryType::GpuOnly, render::TextureState::CopyDest);
    const render::Footprint footprint = texture->GetFootprint({});
    ASSERT_EQ(footprint.rowPitch, 256u);
    ASSERT_EQ(footprint.totalBytes, kBytes);
    ID3D12Resource* textureResource = dynamic_cast<render::TextureDX12&>(*texture).GetNativeResource();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT placed{};
    // Format, width 64, height 16, depth 1 and row pitch 256, at offset 0 of the buffer.
    placed.Footprint = {DXGI_FORMAT_R8G8B8A8_UNORM, 64, 16, 1, 256};
    D3D12_TEXTURE_COPY_LOCATION textureLocation{};
    textureLocation.pResource = textureResource;
    textureLocation.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION uploadLocation{};
    uploadLocation.pResource = resource(upload);
    uploadLocation.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    uploadLocation.PlacedFootprint = placed;
    // Read-back uses the same footprint, so its bytes line up with the upload buffer's.
    D3D12_TEXTURE_COPY_LOCATION readBackLocation = uploadLocation;
    readBackLocation.pResource = resource(readBack);
    native->CopyTextureRegion(&textureLocation, 0, 0, 0, &uploadLocation, nullptr);
    // The same barrier moves the texture from copy destination to copy source, the state it was
    // created in.
    barrier.Transition.pResource = textureResource;
    native->ResourceBarrier(1, &barrier);
    // Recording goes on through the same native list pointer after the list was reopened.
    native->CopyTextureRegion(&readBackLocation, 0, 0, 0, &textureLocation, nullptr);
    // The read-back buffer is zeroed, so the second comparison cannot pass on bytes left from the
    // buffer copy.
    std::memset(readBack->Map(0, 0), 0, kBytes);
    readBack->Unmap();
    mQueue->Execute(list.get())->Wait();
    read = static_cast<const uint8_t*>(readBack->Map(0, 0));
    EXPECT_EQ(std::vector<uint8_t>(read, read + kBytes), bytes);
    readBack->Unmap();
}

} // namespace
} // namespace ko::test
