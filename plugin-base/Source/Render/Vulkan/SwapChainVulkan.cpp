/*
 * Presents rendered frames to a platform window through a Vulkan swap chain. Init checks that the
 * render and device can present, makes the window surface, and then CreateSwapChain picks format,
 * extent, image count, usage and alpha from the surface's capabilities. CreateRenderTargets wraps
 * each image as a back-buffer texture and gives it a pair of semaphores. Each frame,
 * GetCurrentBackBufferIndex acquires an image once, and Present submits an empty batch that waits
 * on the acquire and signals render-finished, then presents. SwapChainFramesVulkan tracks the
 * acquired image and rotates the semaphore slot, and the command queue's mutex guards submission,
 * presentation and device waits.
 */
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include "Render/Vulkan/SurfaceVulkan.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace ko::render {
namespace {

// Vulkan reports this width in currentExtent when the window's size follows the swap chain's
// extent, which leaves the size to the caller.
constexpr uint32_t kExtentChosenBySwapChain = 0xFFFFFFFF;

// Fallback order when the wanted format is absent: 8-bit BGRA before RGBA, and sRGB before linear
// within each.
constexpr std::array<VkFormat, 4> kPreferredFormats{VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_UNORM,
                                                    VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_UNORM};

// The first supported mode in this order wins, so opaque is taken whenever the surface allows it.
constexpr std::array<VkCompositeAlphaFlagBitsKHR, 4> kCompositeAlphaPreference{
    VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
    VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR};

// Only these usages are requested, and only as far as the surface supports them.
constexpr VkImageUsageFlags kSwapChainUsages =
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

const VkSurfaceFormatKHR* FindFormat(const std::vector<VkSurfaceFormatKHR>& formats, VkFormat format)
{
    const auto found = std::find_if(formats.begin(), formats.end(),
                                    [format](const VkSurfaceFormatKHR& entry) { return entry.format == format; });
    return found != formats.end() ? &*found : nullptr;
}

// Clamps a wanted side to the surface's range, treating 0 as 1. The minimum applies last, so it
// wins if it exceeds the maximum. For example, wanted 5000 with a range of 1 to 4096 gives 4096,
// and wanted 0 gives 1.
uint32_t ChooseSide(uint32_t wanted, uint32_t minimum, uint32_t maximum)
{
    return std::max(std::min(std::max(wanted, 1u), maximum), minimum);
}

// callText is handed to KO_CHECK_VULKAN with the result to name the call that failed.
VkSemaphore CreateBinarySemaphore(VkDevice device, const char* callText)
{
    const VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore semaphore = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateSemaphore(device, &semaphoreInfo, nullptr, &semaphore), callText);
    return semaphore;
}

} // namespace

// Order of choice: free choice, exact match, kPreferredFormats order, then the surface's first
// entry. formats must not be empty, since front() is read. For example, wanted R16G16B16A16_SFLOAT
// absent from a list of R8G8B8A8_UNORM and B8G8R8A8_UNORM gives B8G8R8A8_UNORM, as it comes
// earlier in the preference.
VkSurfaceFormatKHR ChooseSurfaceFormatVulkan(const std::vector<VkSurfaceFormatKHR>& formats, VkFormat wanted)
{
    // A single undefined entry means the surface accepts any format, so the wanted one is used
    // with the sRGB nonlinear color space.
    if (formats.size() == 1 && formats.front().format == VK_FORMAT_UNDEFINED) {
        return {wanted, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    }
    if (const VkSurfaceFormatKHR* exact = FindFormat(formats, wanted)) {
        return *exact;
    }
    for (VkFormat preferred : kPreferredFormats) {
        if (const VkSurfaceFormatKHR* found = FindFormat(formats, preferred)) {
            return *found;
        }
    }
    return formats.front();
}

VkExtent2D ChooseSwapChainExtentVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height)
{
    // When the surface fixes its extent, the requested width and height are ignored.
    if (capabilities.currentExtent.width != kExtentChosenBySwapChain) {
        return capabilities.currentExtent;
    }
    return {ChooseSide(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
            ChooseSide(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height)};
}

// A maxImageCount of 0 means there is no upper limit. For example, asking for 2 with minimum 3
// gives 3, and asking for 8 with maximum 4 gives 4.
uint32_t ChooseSwapChainImageCountVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t bufferCount)
{
    uint32_t count = bufferCount;
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < count) {
        count = capabilities.maxImageCount;
    }
    return std::max(count, capabilities.minImageCount);
}

VkCompositeAlphaFlagBitsKHR ChooseCompositeAlphaVulkan(VkCompositeAlphaFlagsKHR supported)
{
    for (VkCompositeAlphaFlagBitsKHR mode : kCompositeAlphaPreference) {
        if ((supported & mode) != 0) {
            return mode;
        }
    }
    // Reached only when the surface reports none of the four modes.
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

VkImageUsageFlags ChooseSwapChainUsageVulkan(VkImageUsageFlags supported)
{
    // Unsupported usages are dropped without error. Only a missing color attachment bit fails,
    // since back buffers are rendered into.
    const VkImageUsageFlags usage = supported & kSwapChainUsages;
    if ((usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) == 0) {
        KO_FAIL("SwapChainVulkan: surface does not support COLOR_ATTACHMENT usage");
    }
    return usage;
}

void SwapChainFramesVulkan::Reset(uint32_t slotCount)
{
    *this = SwapChainFramesVulkan{};
    // At least one slot keeps the modulo in OnPresented from dividing by zero.
    mSlotCount = std::max(slotCount, 1u);
}

void SwapChainFramesVulkan::OnImageAcquired(uint32_t imageIndex)
{
    mImageIndex = imageIndex;
    mImageAcquired = true;
    mImageWaited = false;
}

void SwapChainFramesVulkan::OnPresented()
{
    mImageAcquired = false;
    mImageWaited = false;
    // Slots rotate through the semaphore pairs independently of which image index the swap chain
    // hands out.
    mActiveSlot = (mActiveSlot + 1) % mSlotCount;
}

// Returns at once; Present hands back this object with nothing behind it to wait for.
void SwapChainWaitableObjectVulkan::Wait()
{
}

SwapChainVulkan::SwapChainVulkan(DeviceVulkan& device, CommandQueue* commandQueue,
                                 const SwapChainDescription& description)
    : SwapChain(description)
    , mDevice(device)
    , mCommandQueue(*KO_CHECKED_CAST(CommandQueueVulkan, CommandQueue, commandQueue))
{
    Init();
}

// WaitIdle may throw, and an exception leaving a destructor would terminate the program, so the
// failure is logged instead. Back buffers and semaphores are released after the wait, and the
// queue is told to drop this chain last.
SwapChainVulkan::~SwapChainVulkan()
{
    try {
        WaitIdle();
    } catch (...) {
        LogCurrentException(true);
    }
    DestroyRenderTargets();
    mCommandQueue.DetachSwapChain(*this);
}

void SwapChainVulkan::Init()
{
    // A render not set up for window presentation, or a device lacking VK_KHR_swapchain, fails
    // before any surface is made.
    const RenderVulkan& render = mDevice.GetRenderVulkan();
    if (render.GetPresentationMode() != kPresentationWindows ||
        !mDevice.IsDeviceExtensionAvailable("VK_KHR_swapchain")) {
        KO_FAIL("Swap chains need a Vulkan render made to present to windows on a device with VK_KHR_swapchain");
    }
    mSurface = CreateWindowSurfaceVulkan(render.GetInstance(), mDescription.mPlatformDesc);
    VkBool32 supported = VK_FALSE;
    // Present submits and presents on the command queue, and support is checked for the graphics
    // queue family, which must be able to present to this surface.
    KO_CHECK_VULKAN(vkGetPhysicalDeviceSurfaceSupportKHR(
                        mDevice.GetPhysicalDevice(), mDevice.GetGraphicsQueueFamilyIndex(), mSurface.Get(), &supported),
                    "vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, queueFamilyIndex, mSurface, &supported)");
    if (supported != VK_TRUE) {
        KO_FAIL("The graphics queue of device \"{}\" cannot present to the window", mDevice.GetName());
    }
    // Render targets come second because they wrap the images of the chain just made.
    CreateSwapChain();
    CreateRenderTargets();
}

void SwapChainVulkan::CreateSwapChain()
{
    const VkPhysicalDevice physicalDevice = mDevice.GetPhysicalDevice();
    const VkDevice device = mDevice.GetNativeDevice();
    VkSurfaceCapabilitiesKHR caps{};
    KO_CHECK_VULKAN(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, mSurface.Get(), &caps),
                    "vkGetPhysicalDeviceSurfaceCapabilitiesKHR( physicalDevice, mSurface, &caps)");
    uint32_t formatCount = 0;
    KO_CHECK_VULKAN(vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, mSurface.Get(), &formatCount, nullptr),
                    "vkGetPhysicalDeviceSurfaceFormatsKHR( physicalDevice, mSurface, &formatCount, nullptr)");
    if (formatCount == 0) {
        KO_FAIL("SwapChainVulkan: no surface formats available");
    }
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    KO_CHECK_VULKAN(vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, mSurface.Get(), &formatCount, formats.data()),
                    "vkGetPhysicalDeviceSurfaceFormatsKHR( physicalDevice, mSurface, &formatCount, formats.data())");
    // The second query may write fewer formats than the first reported, so the vector is trimmed
    // to the count actually written.
    formats.resize(formatCount);
    mSurfaceFormat = ChooseSurfaceFormatVulkan(formats, GetFormatVulkan(mDescription.format));

    // The chosen extent is written back so the back buffers, and anyone reading the description,
    // see the real size rather than the requested one.
    const VkExtent2D extent = ChooseSwapChainExtentVulkan(caps, mDescription.width, mDescription.height);
    mDescription.width = extent.width;
    mDescription.height = extent.height;

    VkSwapchainCreateInfoKHR swapInfo{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    swapInfo.surface = mSurface.Get();
    swapInfo.minImageCount = ChooseSwapChainImageCountVulkan(caps, mDescription.bufferCount);
    swapInfo.imageFormat = mSurfaceFormat.format;
    swapInfo.imageColorSpace = mSurfaceFormat.colorSpace;
    swapInfo.imageExtent = extent;
    swapInfo.imageArrayLayers = 1;
    swapInfo.imageUsage = ChooseSwapChainUsageVulkan(caps.supportedUsageFlags);
    swapInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    swapInfo.preTransform = caps.currentTransform;
    swapInfo.compositeAlpha = ChooseCompositeAlphaVulkan(caps.supportedCompositeAlpha);
    // FIFO is the one present mode every Vulkan surface must support; it paces presentation to the
    // display's refresh.
    swapInfo.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    swapInfo.clipped = VK_TRUE;
    // Passes the chain currently held, if any, as the one being replaced.
    swapInfo.oldSwapchain = mSwapChain.Get();
    VkSwapchainKHR newSwapchain = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateSwapchainKHR(device, &swapInfo, nullptr, &newSwapchain),
                    "vkCreateSwapchainKHR(device, &swapInfo, nullptr, &newSwapchain)");
    mSwapChain = MakeUniqueDeviceChild(device, newSwapchain);
    // Frame tracking restarts here, and CreateRenderTargets sets the real slot count once the
    // images are known.
    mFrames.Reset(1);
}

void SwapChainVulkan::CreateRenderTargets()
{
    const VkDevice device = mDevice.GetNativeDevice();
    uint32_t actualImageCount = 0;
    // Two-call query: first the count, then the handles, trimmed afterwards to the count actually
    // written.
    KO_CHECK_VULKAN(vkGetSwapchainImagesKHR(device, mSwapChain.Get(), &actualImageCount, nullptr),
                    "vkGetSwapchainImagesKHR(device, mSwapChain, &actualImageCount, nullptr)");
    std::vector<VkImage> images(actualImageCount);
    KO_CHECK_VULKAN(vkGetSwapchainImagesKHR(device, mSwapChain.Get(), &actualImageCount, images.data()),
                    "vkGetSwapchainImagesKHR( device, mSwapChain, &actualImageCount, images.data())");
    images.resize(actualImageCount);

    // Old targets are dropped only after the new images are listed, so the vectors end up with
    // exactly one entry per current image.
    DestroyRenderTargets();
    const Format format = GetSwapChainFormatVulkan(mSurfaceFormat.format, mDescription.format);
    const ClearColor clearColor{mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]};
    for (VkImage image : images) {
        // Each back buffer wraps a swap-chain image without allocating, starting in the Common
        // state with the chain's clear color.
        mBackBuffers.push_back(MakeOwningAs<Texture, TextureVulkan>(
            mDevice, "BackBuffer", image, format, static_cast<int32_t>(mDescription.width),
            static_cast<int32_t>(mDescription.height), TextureState::Common, clearColor));
    }
    // One acquire semaphore and one render-finished semaphore per image. Slot i of both vectors is
    // used together within one frame.
    for (std::size_t i = 0; i < images.size(); ++i) {
        mImageAvailableSemaphores.push_back(
            MakeUniqueDeviceChild(device,
                                  CreateBinarySemaphore(device,
                                                        "vkCreateSemaphore(mDevice.GetNativeDevice(), &semaphoreInfo, "
                                                        "nullptr, &mImageAvailableSemaphores[i])")));
        mRenderFinishedSemaphores.push_back(
            MakeUniqueDeviceChild(device,
                                  CreateBinarySemaphore(device,
                                                        "vkCreateSemaphore(mDevice.GetNativeDevice(), &semaphoreInfo, "
                                                        "nullptr, &mRenderFinishedSemaphores[i])")));
    }
    // The slot count equals the image count, so slots cycle through every semaphore pair.
    mFrames.Reset(static_cast<uint32_t>(images.size()));
}

void SwapChainVulkan::DestroyRenderTargets()
{
    mBackBuffers.clear();
    mImageAvailableSemaphores.clear();
    mRenderFinishedSemaphores.clear();
}

void SwapChainVulkan::WaitIdle() const
{
    // Holding the queue mutex keeps other threads from submitting while the device drains.
    std::lock_guard lock(mCommandQueue.GetQueueMutex());
    KO_CHECK_VULKAN(vkDeviceWaitIdle(mDevice.GetNativeDevice()), "vkDeviceWaitIdle(mDevice.GetNativeDevice())");
}

// Acquires at most once per frame: repeated calls before Present return the same index. The wait
// for an image has no timeout, and the active slot's semaphore is signalled when the image is
// ready.
uint32_t SwapChainVulkan::GetCurrentBackBufferIndex()
{
    if (mFrames.IsImageAcquired()) {
        return mFrames.GetImageIndex();
    }
    uint32_t imageIndex = 0;
    const VkResult result =
        vkAcquireNextImageKHR(mDevice.GetNativeDevice(), mSwapChain.Get(), UINT64_MAX,
                              mImageAvailableSemaphores[mFrames.GetActiveSlot()].Get(), VK_NULL_HANDLE, &imageIndex);
    // A suboptimal result still delivers an image, so only other results go through the error
    // check. The flag stays set until DoResizeBuffers clears it.
    if (result != VK_SUBOPTIMAL_KHR) {
        KO_CHECK_VULKAN(result,
                        "vkAcquireNextImageKHR(device, mSwapChain, UINT64_MAX, "
                        "mImageAvailableSemaphores[mActiveSyncIdx], VK_NULL_HANDLE, &imageIndex)");
    }
    mSuboptimal = mSuboptimal || result == VK_SUBOPTIMAL_KHR;
    mFrames.OnImageAcquired(imageIndex);
    return imageIndex;
}

// Gives the acquire semaphore only while the acquired image still needs a wait, and null
// otherwise, so no second submission waits on it.
VkSemaphore SwapChainVulkan::GetImageWaitSemaphore() const
{
    return mFrames.NeedsImageWait() ? mImageAvailableSemaphores[mFrames.GetActiveSlot()].Get() : VK_NULL_HANDLE;
}

// An empty batch links the two semaphores: it waits on the acquire semaphore at color attachment
// output and signals render-finished, which the present then waits on. The interval argument is
// ignored, and FIFO sets the pacing.
OwningPtr<SwapChainWaitableObject> SwapChainVulkan::Present(int32_t)
{
    if (!mFrames.IsImageAcquired()) {
        KO_FAIL("Image not acquired before present");
    }
    const uint32_t slot = mFrames.GetActiveSlot();
    const VkSemaphore imageAvailable = GetImageWaitSemaphore();
    const VkSemaphore renderFinished = mRenderFinishedSemaphores[slot].Get();
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo signalSubmit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    // When the acquire semaphore was already waited on, the batch only signals.
    if (imageAvailable != VK_NULL_HANDLE) {
        signalSubmit.waitSemaphoreCount = 1;
        signalSubmit.pWaitSemaphores = &imageAvailable;
        signalSubmit.pWaitDstStageMask = &waitStage;
    }
    signalSubmit.signalSemaphoreCount = 1;
    signalSubmit.pSignalSemaphores = &renderFinished;

    const VkQueue presentQueue = mCommandQueue.GetQueue();
    const uint32_t imageIndex = mFrames.GetImageIndex();
    const VkSwapchainKHR swapChain = mSwapChain.Get();
    VkPresentInfoKHR presentInfo{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    presentInfo.waitSemaphoreCount = 1;
    presentInfo.pWaitSemaphores = &renderFinished;
    presentInfo.swapchainCount = 1;
    presentInfo.pSwapchains = &swapChain;
    presentInfo.pImageIndices = &imageIndex;

    // Submit and present run under one lock so no other submission falls between them on the
    // shared queue.
    std::lock_guard lock(mCommandQueue.GetQueueMutex());
    KO_CHECK_VULKAN(vkQueueSubmit(presentQueue, 1, &signalSubmit, VK_NULL_HANDLE),
                    "vkQueueSubmit(presentQueue, 1, &signalSubmit, VK_NULL_HANDLE)");
    // Marks the acquire semaphore as consumed as soon as a submission waits on it.
    if (imageAvailable != VK_NULL_HANDLE) {
        mFrames.OnImageWaited();
    }
    const VkResult result = vkQueuePresentKHR(presentQueue, &presentInfo);
    if (result != VK_SUBOPTIMAL_KHR) {
        KO_CHECK_VULKAN(result, "vkQueuePresentKHR(presentQueue, &presentInfo)");
    }
    mSuboptimal = mSuboptimal || result == VK_SUBOPTIMAL_KHR;
    // Clears the acquired image and moves to the next slot, so the next GetCurrentBackBufferIndex
    // acquires anew.
    mFrames.OnPresented();
    return MakeOwningAs<SwapChainWaitableObject, SwapChainWaitableObjectVulkan>();
}

bool SwapChainVulkan::IsOccluded()
{
    return false;
}

void SwapChainVulkan::SetMaximumFrameLatency(int32_t)
{
}

Texture* SwapChainVulkan::GetBackBuffer(uint32_t index)
{
    // at() throws std::out_of_range for an index at or past the image count.
    return mBackBuffers.at(index).get();
}

void SwapChainVulkan::SetFullscreenState(bool)
{
}

// The argument is ignored. The device is drained first so no back buffer or semaphore is in use
// when released. The old chain goes before the new one is made, and the suboptimal flag starts
// over with the new chain.
void SwapChainVulkan::DoResizeBuffers(bool)
{
    WaitIdle();
    DestroyRenderTargets();
    mSwapChain.Reset();
    mSuboptimal = false;
    CreateSwapChain();
    CreateRenderTargets();
}

} // namespace ko::render
