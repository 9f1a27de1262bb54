#pragma once

#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <cstdint>
#include <vector>

namespace ko::render {

class CommandQueue;
class CommandQueueVulkan;
class DeviceVulkan;

// The surface format for a wanted format: that format when the surface leaves the choice open (one
// UNDEFINED entry) or lists it, else the first of BGRA8 sRGB, BGRA8, RGBA8 sRGB and RGBA8 the surface
// lists, else its first format. Formats compare without their colour space; the list is not empty.
VkSurfaceFormatKHR ChooseSurfaceFormatVulkan(const std::vector<VkSurfaceFormatKHR>& formats, VkFormat wanted);
// The surface's current extent, or, where the surface lets the swap chain choose, the wanted size
// limited to the surface's range (at least 1 × 1).
VkExtent2D ChooseSwapChainExtentVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height);
// The buffer count within the surface's minimum and maximum (a maximum of 0 sets no limit).
uint32_t ChooseSwapChainImageCountVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t bufferCount);
// The first of opaque, premultiplied, postmultiplied and inherited the surface supports; opaque without any.
VkCompositeAlphaFlagBitsKHR ChooseCompositeAlphaVulkan(VkCompositeAlphaFlagsKHR supported);
// The supported usage among transfer source, transfer destination and colour attachment. Throws
// "SwapChainVulkan: surface does not support COLOR_ATTACHMENT usage" without colour attachment.
VkImageUsageFlags ChooseSwapChainUsageVulkan(VkImageUsageFlags supported);

// The frame state of a swap chain: the frame slot whose pair of semaphores the current frame uses,
// cycling over the slots whatever images the driver hands out, and whether the acquired image has
// been acquired and already waited for by a submission.
class SwapChainFramesVulkan {
public:
    // Idle in slot 0.
    void Reset(uint32_t slotCount);
    void OnImageAcquired(uint32_t imageIndex);
    // The first submission after an acquire waits for the image, later ones of the frame do not.
    bool NeedsImageWait() const { return mImageAcquired && !mImageWaited; }
    void OnImageWaited() { mImageWaited = true; }
    // Idle again, in the next slot.
    void OnPresented();

    bool IsImageAcquired() const { return mImageAcquired; }
    bool IsImageWaited() const { return mImageWaited; }
    uint32_t GetImageIndex() const { return mImageIndex; }
    uint32_t GetActiveSlot() const { return mActiveSlot; }

private:
    uint32_t mSlotCount = 1;
    uint32_t mActiveSlot = 0;
    uint32_t mImageIndex = 0;
    bool mImageAcquired = false;
    bool mImageWaited = false;
};

class SwapChainWaitableObjectVulkan : public SwapChainWaitableObject {
public:
    // Presentation is paced by the acquire: nothing to wait for.
    void Wait() override;
};

// Presents into a window in first-in first-out mode (vertical sync) through a surface of the
// platform's window system (an X11 window on Linux). Each image is wrapped as a texture named
// "BackBuffer". The first submission of a frame on the queue waits for the acquired image; Present
// signals after everything submitted before it and presents, both under the device's queue mutex.
// A suboptimal swap chain still acquires and presents: the result is success and IsSuboptimal turns
// true until DoResizeBuffers. Needs a render made for presentation to windows.
class SwapChainVulkan : public SwapChain {
public:
    SwapChainVulkan(DeviceVulkan& device, CommandQueue* commandQueue, const SwapChainDescription& description);
    // Waits until the device is idle before anything is destroyed and detaches from its queue; never throws.
    ~SwapChainVulkan() override;

    // Throws "Image not acquired before present" without an acquired image.
    OwningPtr<SwapChainWaitableObject> Present(int32_t syncInterval) override;
    bool IsOccluded() override;
    void SetMaximumFrameLatency(int32_t frames) override;
    // Acquires once per frame; later calls of the frame return the same index.
    uint32_t GetCurrentBackBufferIndex() override;
    Texture* GetBackBuffer(uint32_t index) override;
    void SetFullscreenState(bool fullscreen) override;
    // New swap chain, back buffers and semaphores at the surface's size; any acquired image is dropped.
    void DoResizeBuffers(bool changeFormat) override;

    // The image-available semaphore the next submission of the queue must wait for, or null.
    VkSemaphore GetImageWaitSemaphore() const;
    void OnImageWaited() { mFrames.OnImageWaited(); }

    bool IsSuboptimal() const { return mSuboptimal; }
    // The images the driver made, which may be more than the description's buffer count.
    uint32_t GetImageCount() const { return static_cast<uint32_t>(mBackBuffers.size()); }
    const SwapChainFramesVulkan& GetFrames() const { return mFrames; }

private:
    void Init();
    void CreateSwapChain();
    void CreateRenderTargets();
    void DestroyRenderTargets();
    void WaitIdle() const;

    DeviceVulkan& mDevice;
    CommandQueueVulkan& mCommandQueue;
    UniqueSurface mSurface;
    UniqueDeviceChild<VkSwapchainKHR> mSwapChain;
    VkSurfaceFormatKHR mSurfaceFormat{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    std::vector<OwningPtr<Texture>> mBackBuffers;
    std::vector<UniqueDeviceChild<VkSemaphore>> mImageAvailableSemaphores;
    std::vector<UniqueDeviceChild<VkSemaphore>> mRenderFinishedSemaphores;
    SwapChainFramesVulkan mFrames;
    bool mSuboptimal = false;
};

} // namespace ko::render
