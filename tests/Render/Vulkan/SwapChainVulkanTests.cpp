/*
 * Tests the Vulkan swap chain: it is refused without a window-presenting render, and frames
 * acquire, clear, read back and present. It also checks that a queue owns one swap chain at a
 * time, that resizing waits for the queue mutex, and that a suboptimal chain goes on presenting.
 * The fixture opens one X11 display per suite, makes a window for each test and a small
 * render-target heap. Asking for the current back buffer index acquires the image. Present throws
 * unless an image was acquired, and the helpers move that image to the Present state before
 * presenting.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"
#include "Render/Vulkan/X11TestDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace ko::test {
namespace {

using render::Format;
using render::SwapChainVulkan;
using render::TextureState;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using namespace std::chrono_literals;

// The plain fixture does not override GetPresentationMode, so its render is not made for windows
// and CreateSwapChain throws even with a valid buffer count.
TEST_F(VulkanTest, SwapChainsNeedARenderThatPresentsToWindows)
{
    render::SwapChainDescription description;
    description.bufferCount = 2;
    EXPECT_THAT([&] { GetQueue().CreateSwapChain(description); },
                ThrowsMessage<Exception>(HasSubstr("Swap chains need a Vulkan render made to present to windows")));
}

// Presentation into a window of an X11 server; skipped where the machine has neither a display nor
// Xvfb, failed where Xvfb does not start.
class SwapChainVulkanTest : public VulkanTest {
protected:
    // One display serves the whole suite, so an X server is started once rather than for each
    // test.
    static void SetUpTestSuite() { sDisplay = std::make_unique<X11TestDisplay>(); }
    static void TearDownTestSuite() { sDisplay.reset(); }

    // The base fixture reads this mode when it builds the render in VulkanTest::SetUp, which is
    // called later in SetUp below.
    int32_t GetPresentationMode() const override { return render::kPresentationWindows; }

    void SetUp() override
    {
        // The display is checked before the base fixture sets up, so a skipped test never builds a
        // device; being unavailable means a skip, failing to open means a failure.
        if (sDisplay->IsUnavailable()) {
            GTEST_SKIP() << sDisplay->GetProblem();
        }
        ASSERT_TRUE(sDisplay->IsOpen()) << sDisplay->GetProblem();
        VulkanTest::SetUp();
        // The window is 32 × 24; the swap chain takes this size, not the 1000 × 1000 asked for in
        // Describe.
        mWindow = sDisplay->CreateWindow(32, 24);
        // Four render-target descriptors; each ClearBackBuffer call takes a range of one from
        // them.
        mRenderTargets = GetDevice().CreateDescriptorHeap("RenderTargets", render::DescriptorHeapType::RenderTarget, 4);
    }

    void TearDown() override
    {
        // Released before the base fixture tears down, the reverse of the order SetUp made them
        // in.
        mRenderTargets.reset();
        VulkanTest::TearDown();
    }

    render::SwapChainDescription Describe(uint32_t bufferCount = 2) const
    {
        render::SwapChainDescription description;
        description.mPlatformDesc.mHWnd = mWindow;
        description.mPlatformDesc.mDisplay = sDisplay->GetDisplay();
        description.bufferCount = bufferCount;
        // The size and the 16-bit float format are requests that the window and surface override;
        // FramesAcquireClearAndPresent expects 32 × 24 and an eight-bit format.
        description.width = 1000;
        description.height = 1000;
        description.format = Format::RGBA16Float;
        return description;
    }

    // Throws std::bad_cast if the chain is not a SwapChainVulkan.
    static SwapChainVulkan& AsVulkan(render::SwapChain& swapChain) { return dynamic_cast<SwapChainVulkan&>(swapChain); }

    // Clears the acquired back buffer to the colour, copies it into the read-back buffer and leaves it
    // ready to present, in one submission; returns its completion event.
    OwningPtr<render::CommandQueueCompletionEvent>
    ClearBackBuffer(render::SwapChain& swapChain, const render::ClearColor& color, render::Buffer& readBack)
    {
        // Querying the index first acquires the image, so the back buffer fetched here is the one
        // the frame presents.
        render::Texture* backBuffer = swapChain.GetBackBuffer(swapChain.GetCurrentBackBufferIndex());
        render::RenderPassDescription description;
        description.colorAttachmentsCount = 1;
        // The pass clears the attachment on load and leaves it in CopySource, so the copy encoder
        // below can read it without another barrier.
        description.colorAttachments[0] = {backBuffer->mDescription.format, render::LoadAction::Clear,
                                           TextureState::Common, TextureState::CopySource, color};
        auto pass = GetDevice().CreateRenderPass("Clear", description);
        auto targets = mRenderTargets->GetDescriptorRange(1);
        GetDevice().CreateRenderTargetView(targets.get(), 0, backBuffer);
        auto list = GetQueue().CreateCommandList("Frame");
        {
            // Each encoder lives in its own scope and ends its encoding there, before the next
            // encoder is created on the same list.
            auto encoder = list->CreateGraphicsCommandEncoder(
                {pass.get(), swapChain.GetWidth(), swapChain.GetHeight(), targets.get()});
            encoder->EndEncoding();
        }
        {
            auto encoder = list->CreateCopyCommandEncoder();
            // An empty subresource means mip 0 of slice 0; the caller's read-back buffer of 32 ×
            // 24 × 4 bytes holds the whole 32 × 24 back buffer at four bytes a texel.
            encoder->CopyToBufferFromTexture(&readBack, 0, backBuffer, {});
            // The image must be in the Present state before Present is called.
            encoder->TextureTransitionBarrier(backBuffer, TextureState::Present);
            encoder->EndEncoding();
        }
        auto event = GetQueue().Execute(list.get());
        // Waiting here lets the caller map the read-back buffer straight away.
        event->Wait();
        return event;
    }

    // Acquires the frame's image and moves it into the presentation state.
    void PrepareFrame(render::SwapChain& swapChain)
    {
        render::Texture* backBuffer = swapChain.GetBackBuffer(swapChain.GetCurrentBackBufferIndex());
        auto list = GetQueue().CreateCommandList("Prepare");
        {
            auto encoder = list->CreateCopyCommandEncoder();
            // Nothing is drawn; the list only gives the acquired image the state that Present
            // requires.
            encoder->TextureTransitionBarrier(backBuffer, TextureState::Present);
            encoder->EndEncoding();
        }
        ExecuteAndWait(GetQueue(), *list);
    }

    static std::unique_ptr<X11TestDisplay> sDisplay;
    void* mWindow = nullptr;
    OwningPtr<render::DescriptorHeap> mRenderTargets;
};

// Out-of-class definition of the static display pointer.
std::unique_ptr<X11TestDisplay> SwapChainVulkanTest::sDisplay;

TEST_F(SwapChainVulkanTest, FramesAcquireClearAndPresent)
{
    auto swapChain = GetQueue().CreateSwapChain(Describe());
    SwapChainVulkan& vulkan = AsVulkan(*swapChain);
    // The window decides the size; the format falls back to the preferred eight-bit formats.
    EXPECT_EQ(swapChain->GetWidth(), 32u);
    EXPECT_EQ(swapChain->GetHeight(), 24u);
    const Format format = swapChain->GetBackBuffer(0)->mDescription.format;
    EXPECT_TRUE(format == Format::BGRA8Unorm || format == Format::BGRA8UnormSrgb || format == Format::RGBA8Unorm ||
                format == Format::RGBA8UnormSrgb);
    EXPECT_EQ(swapChain->GetBackBuffer(0)->GetName(), "BackBuffer");
    // An index past the image count throws std::out_of_range.
    EXPECT_THROW(swapChain->GetBackBuffer(99), std::out_of_range);
    EXPECT_FALSE(swapChain->IsOccluded());
    // These calls carry no expectations; the test only requires that they do not throw before the
    // frames run.
    swapChain->SetMaximumFrameLatency(1);
    swapChain->SetFullscreenState(true);

    auto readBack = GetDevice().CreateBuffer("ReadBack", 32 * 24 * 4, render::MemoryType::ReadBack, {},
                                             render::BufferState::CopyDest, render::BufferFlags::None);
    std::vector<uint32_t> slots;
    std::vector<uint32_t> expectedSlots;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        // Slots are expected to cycle with the image count; with 3 images the four frames give 0,
        // 1, 2, 0.
        expectedSlots.push_back(frame % vulkan.GetImageCount());
        // The slot is read before the index query, so it is the slot the coming frame uses.
        slots.push_back(vulkan.GetFrames().GetActiveSlot());
        const uint32_t index = swapChain->GetCurrentBackBufferIndex();
        // A second query in the same frame returns the same index and does not acquire another
        // image.
        EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), index);
        // A fresh acquisition leaves a pending wait that the frame's first submission has to take.
        EXPECT_TRUE(vulkan.GetFrames().NeedsImageWait());
        ClearBackBuffer(*swapChain, {0.0, 1.0, 0.0, 1.0}, *readBack);
        // The first submission of the frame waited for the image; a second one does not.
        EXPECT_TRUE(vulkan.GetFrames().IsImageWaited());
        // The wait semaphore is handed to one submission only; afterwards it reads as null.
        EXPECT_EQ(vulkan.GetImageWaitSemaphore(), VK_NULL_HANDLE);
        // An empty second submission shows that later submissions in the frame no longer wait for
        // the image.
        auto empty = GetQueue().CreateCommandList("Empty");
        ExecuteAndWait(GetQueue(), *empty);
        swapChain->Present(1)->Wait();
        // Present gives the image back, so the next frame must acquire again.
        EXPECT_FALSE(vulkan.GetFrames().IsImageAcquired());
    }
    EXPECT_EQ(slots, expectedSlots);
    EXPECT_FALSE(vulkan.IsSuboptimal());

    // Green in either channel order.
    std::vector<uint8_t> texels(16);
    // The first 16 bytes are the first four texels.
    std::memcpy(texels.data(), readBack->Map(0, 0), texels.size());
    readBack->Unmap();
    // Green is 0, 255, 0, 255 in both RGBA and BGRA order, because green and alpha sit in the same
    // positions in both, so either eight-bit format passes.
    EXPECT_THAT(texels, ::testing::ElementsAreArray({0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}));
}

TEST_F(SwapChainVulkanTest, PresentingNeedsAnAcquiredImage)
{
    auto swapChain = GetQueue().CreateSwapChain(Describe());
    // Nothing has been acquired yet, because the back buffer index was never queried.
    EXPECT_THAT([&] { swapChain->Present(1); },
                ThrowsMessage<Exception>(HasSubstr("\"Image not acquired before present\"")));
    PrepareFrame(*swapChain);
    swapChain->Present(0)->Wait();
    // One present advanced the active slot from 0 to 1.
    EXPECT_EQ(AsVulkan(*swapChain).GetFrames().GetActiveSlot(), 1u);
}

TEST_F(SwapChainVulkanTest, AQueueOwnsOneSwapChainAtATime)
{
    auto first = GetQueue().CreateSwapChain(Describe());
    void* otherWindow = sDisplay->CreateWindow(16, 16);
    render::SwapChainDescription other = Describe();
    other.mPlatformDesc.mHWnd = otherWindow;
    // The queue already owns the first chain, so a chain for a second window is refused.
    EXPECT_THAT([&] { GetQueue().CreateSwapChain(other); },
                ThrowsMessage<Exception>(HasSubstr("\"Only one swap chain can be owned by a command queue.\"")));
    PrepareFrame(*first);
    first->Present(1);
    // Destroying the first chain frees the queue, so the next creation succeeds.
    first.reset();
    auto second = GetQueue().CreateSwapChain(other);
    // The new chain takes the 16 × 16 size of the other window.
    EXPECT_EQ(second->GetWidth(), 16u);
}

TEST_F(SwapChainVulkanTest, ResizingRecreatesAtTheWindowSizeUnderTheQueueMutex)
{
    auto swapChain = GetQueue().CreateSwapChain(Describe(3));
    PrepareFrame(*swapChain);
    swapChain->Present(1);
    sDisplay->ResizeWindow(mWindow, 40, 20);
    // Holding the queue mutex on this thread must stall the resize on the other thread.
    std::unique_lock lock(GetDevice().GetQueueMutex());
    std::promise<void> started;
    auto resized = std::async(std::launch::async, [&] {
        // The promise ensures the thread has started before the timeout check, so the 200 ms
        // timeout measures blocking, not a thread that was slow to start.
        started.set_value();
        swapChain->DoResizeBuffers(false);
    });
    started.get_future().wait();
    EXPECT_EQ(resized.wait_for(200ms), std::future_status::timeout);
    // Releasing the lock lets the resize finish; get rethrows anything it threw.
    lock.unlock();
    resized.get();
    EXPECT_EQ(swapChain->GetWidth(), 40u);
    EXPECT_EQ(swapChain->GetHeight(), 20u);
    EXPECT_EQ(swapChain->GetBackBuffer(0)->mDescription.width, 40);
    // Recreating the chain resets the active slot to 0.
    EXPECT_EQ(AsVulkan(*swapChain).GetFrames().GetActiveSlot(), 0u);
    EXPECT_FALSE(AsVulkan(*swapChain).IsSuboptimal());
    PrepareFrame(*swapChain);
    swapChain->Present(1)->Wait();
}

TEST_F(SwapChainVulkanTest, ASuboptimalSwapChainKeepsPresentingAndSaysSo)
{
    auto swapChain = GetQueue().CreateSwapChain(Describe(3));
    PrepareFrame(*swapChain);
    swapChain->Present(1)->Wait();
    EXPECT_FALSE(AsVulkan(*swapChain).IsSuboptimal());
    // The window no longer matches: the driver calls the swap chain suboptimal, but the frames go on.
    sDisplay->ResizeWindow(mWindow, 40, 20);
    // The window is now 40 × 20 while the chain is still 32 × 24; both frames must still present
    // and give their image back.
    for (int frame = 0; frame < 2; ++frame) {
        PrepareFrame(*swapChain);
        swapChain->Present(1)->Wait();
        EXPECT_FALSE(AsVulkan(*swapChain).GetFrames().IsImageAcquired());
    }
    EXPECT_TRUE(AsVulkan(*swapChain).IsSuboptimal());
    // Recreating the chain at the window size clears the suboptimal flag.
    swapChain->DoResizeBuffers(false);
    EXPECT_FALSE(AsVulkan(*swapChain).IsSuboptimal());
    EXPECT_EQ(swapChain->GetWidth(), 40u);
}

} // namespace
} // namespace ko::test
