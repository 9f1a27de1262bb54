/*
 * Tests the DX12 swap chain made by a command queue, with DXGI behaviour driven by a global state
 * set through platform::SetDXGISwapChainState. SetUp installs a default state and keeps the one it
 * replaced, then creates a queue and from it a three-buffer 64x32 BGRA8 swap chain. TearDown
 * destroys the swap chain before the queue and then puts the saved state back. Tests read that
 * state to see present counts and resize formats, and change it to make the window occluded or to
 * leave out the frame-latency object.
 */
#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/SwapChainDX12.h>
#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::Format;
using render::TextureState;

// The DXGI stand-in's swap chains: buffers of the device, presentation answered as the test sets.
class SwapChainDX12Test : public DX12Test {
protected:
    void SetUp() override
    {
        DX12Test::SetUp();
        // The setter returns the previous state, which is kept in mReplaced so TearDown can
        // restore it.
        mReplaced = platform::SetDXGISwapChainState({});
        mQueue = GetDevice().CreateCommandQueue("Queue");
        render::SwapChainDescription description;
        // A fixed nonzero window handle. The test only passes it through.
        description.mPlatformDesc.mHWnd = reinterpret_cast<void*>(uintptr_t{0x1234});
        description.bufferCount = 3;
        description.width = 64;
        description.height = 32;
        description.format = Format::BGRA8Unorm;
        mSwapChain = mQueue->CreateSwapChain(description);
    }

    void TearDown() override
    {
        // The swap chain is released before the queue that created it, and both go before the
        // global state is restored.
        mSwapChain.reset();
        mQueue.reset();
        platform::SetDXGISwapChainState(mReplaced);
        DX12Test::TearDown();
    }

    // Reads, changes and writes back the whole state, so other fields such as presentCount keep
    // their values.
    static void SetOccluded(bool occluded)
    {
        platform::DXGISwapChainStandInState state = platform::GetDXGISwapChainState();
        state.occluded = occluded;
        platform::SetDXGISwapChainState(state);
    }

    platform::DXGISwapChainStandInState mReplaced;
    OwningPtr<render::CommandQueue> mQueue;
    OwningPtr<render::SwapChain> mSwapChain;
};

TEST_F(SwapChainDX12Test, BackBuffersAreTexturesInThePresentState)
{
    ASSERT_EQ(mSwapChain->GetBufferCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        render::Texture* buffer = mSwapChain->GetBackBuffer(i);
        EXPECT_EQ(buffer->GetName(), "BackBuffer");
        EXPECT_EQ(buffer->mDescription.width, 64);
        EXPECT_EQ(buffer->mDescription.height, 32);
        EXPECT_EQ(buffer->mDescription.format, Format::BGRA8Unorm);
        EXPECT_EQ(buffer->mCurrentState, TextureState::Present);
    }
    // Index 3 is one past the last of three buffers.
    EXPECT_THROW(mSwapChain->GetBackBuffer(3), std::out_of_range);
    EXPECT_EQ(mSwapChain->GetCurrentBackBufferIndex(), 0u);
    // These calls only have to return without throwing.
    mSwapChain->SetMaximumFrameLatency(2);
    mSwapChain->SetFullscreenState(false);
}

TEST_F(SwapChainDX12Test, PresentationMovesToTheNextBufferAndWaitsForTheFrameLatency)
{
    // One present followed by its wait moves the back buffer index from 0 to 1 and raises the
    // present count to 1.
    mSwapChain->Present(1)->Wait();
    EXPECT_EQ(mSwapChain->GetCurrentBackBufferIndex(), 1u);
    EXPECT_FALSE(mSwapChain->IsOccluded());
    EXPECT_EQ(platform::GetDXGISwapChainState().presentCount, 1u);
}

TEST_F(SwapChainDX12Test, AFailedFrameLatencyWaitThrows)
{
    platform::DXGISwapChainStandInState state = platform::GetDXGISwapChainState();
    // A swap chain created after this point has no frame-latency handle, so waiting on its
    // presentation fails.
    state.withoutFrameLatencyObject = true;
    platform::SetDXGISwapChainState(state);
    render::SwapChainDescription description;
    description.bufferCount = 2;
    description.width = 16;
    description.height = 16;
    description.format = Format::RGBA8Unorm;
    auto swapChain = mQueue->CreateSwapChain(description);
    auto waitable = swapChain->Present(0);
    // The exception quotes the WaitForMultipleObjects call that failed.
    EXPECT_THAT([&] { waitable->Wait(); },
                ThrowsMessage<RenderException>(HasSubstr("): WaitForMultipleObjects(1, &handle, TRUE, INFINITE)")));
}

TEST_F(SwapChainDX12Test, AnOccludedWindowStaysOccludedUntilATestPresentationIsNot)
{
    // Occlusion is set before presenting, so the presentation is answered as occluded.
    SetOccluded(true);
    auto waitable = mSwapChain->Present(1);
    // Occluded waits return at once, without the frame-latency event.
    waitable->Wait();
    waitable->Wait();
    // Repeated IsOccluded calls keep answering true while the state says occluded.
    EXPECT_TRUE(mSwapChain->IsOccluded());
    EXPECT_TRUE(mSwapChain->IsOccluded());
    SetOccluded(false);
    EXPECT_FALSE(mSwapChain->IsOccluded());
    // The count stays at one, so the IsOccluded checks are not counted as presents.
    EXPECT_EQ(platform::GetDXGISwapChainState().presentCount, 1u);
}

TEST_F(SwapChainDX12Test, ResizingKeepsOrPassesTheFormat)
{
    // Without a format change the resize passes DXGI_FORMAT_UNKNOWN, which DXGI takes as keeping
    // the current format. With a change it passes the swap chain's own format.
    mSwapChain->DoResizeBuffers(false);
    EXPECT_EQ(platform::GetDXGISwapChainState().lastResizeFormat, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(mSwapChain->GetBackBuffer(0)->mDescription.format, Format::BGRA8Unorm);
    mSwapChain->DoResizeBuffers(true);
    EXPECT_EQ(platform::GetDXGISwapChainState().lastResizeFormat, DXGI_FORMAT_B8G8R8A8_UNORM);
    // Resizing keeps the buffer count at three and the back buffers available.
    EXPECT_EQ(mSwapChain->GetBufferCount(), 3u);
    EXPECT_NE(mSwapChain->GetBackBuffer(2), nullptr);
}

TEST_F(SwapChainDX12Test, DestructionWaitsForTheQueue)
{
    auto list = mQueue->CreateCommandList("Work");
    // The fence value of this submission is what destruction must wait for.
    auto event = mQueue->Execute(list.get());
    const uint64_t submitted = dynamic_cast<render::CommandQueueCompletionEventDX12&>(*event).GetFenceValue();
    mSwapChain.reset();
    EXPECT_TRUE(event->IsCompleted());
    // After the reset the queue's fence has reached at least one past the submitted value, so the
    // work finished before the swap chain was gone.
    EXPECT_GE(dynamic_cast<render::CommandQueueDX12&>(*mQueue).GetFence()->GetCompletedValue(), submitted + 1);
    event->Wait();
}

} // namespace
} // namespace ko::test
