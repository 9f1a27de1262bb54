/*
 * Unit tests for the pure decisions behind swap-chain creation: surface format, extent, image
 * count, composite alpha, image usage, and the per-frame bookkeeping that tracks acquired images.
 * Surface capabilities are built by hand, so no device or window is needed. The frame tests drive
 * SwapChainFramesVulkan through Reset, OnImageAcquired, OnImageWaited and OnPresented in the order
 * a frame uses them.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr VkColorSpaceKHR kSrgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
constexpr VkColorSpaceKHR kExtended = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;

// The capabilities fix the extent bounds at 16x8 to 4096x2048 and take only the current extent and
// the image-count range as arguments.
VkSurfaceCapabilitiesKHR Capabilities(VkExtent2D current, uint32_t minImages, uint32_t maxImages)
{
    VkSurfaceCapabilitiesKHR caps{};
    caps.currentExtent = current;
    caps.minImageExtent = {16, 8};
    caps.maxImageExtent = {4096, 2048};
    caps.minImageCount = minImages;
    caps.maxImageCount = maxImages;
    return caps;
}

TEST(SwapChainLogicVulkanTest, FormatChoice)
{
    // A surface that lists only VK_FORMAT_UNDEFINED takes the wanted format, and it pairs it with
    // sRGB nonlinear rather than the colour space the surface reported.
    const VkSurfaceFormatKHR open =
        ChooseSurfaceFormatVulkan({{VK_FORMAT_UNDEFINED, kExtended}}, VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(open.format, VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(open.colorSpace, kSrgb);

    // The wanted format with its own colour space, compared without the colour space.
    const VkSurfaceFormatKHR exact = ChooseSurfaceFormatVulkan(
        {{VK_FORMAT_B8G8R8A8_UNORM, kSrgb}, {VK_FORMAT_R16G16B16A16_SFLOAT, kExtended}}, VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(exact.format, VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(exact.colorSpace, kExtended);

    // The preference order decides, not the surface's order.
    const VkSurfaceFormatKHR preferred = ChooseSurfaceFormatVulkan(
        {{VK_FORMAT_R8G8B8A8_UNORM, kSrgb}, {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}}, VK_FORMAT_R16G16B16A16_SFLOAT);
    // The wanted float format is absent, and B8G8R8A8 is taken over R8G8B8A8 even though the
    // surface lists it second.
    EXPECT_EQ(preferred.format, VK_FORMAT_B8G8R8A8_UNORM);

    const VkSurfaceFormatKHR first =
        ChooseSurfaceFormatVulkan({{VK_FORMAT_A2B10G10R10_UNORM_PACK32, kSrgb}, {VK_FORMAT_R5G6B5_UNORM_PACK16, kSrgb}},
                                  VK_FORMAT_R16G16B16A16_SFLOAT);
    // When neither the wanted format nor a preferred one is offered, the surface's first entry is
    // used.
    EXPECT_EQ(first.format, VK_FORMAT_A2B10G10R10_UNORM_PACK32);
}

TEST(SwapChainLogicVulkanTest, ExtentIsTheSurfacesUnlessItLetsTheSwapChainChoose)
{
    // A surface with a definite current extent is used as is; the requested 1024x768 is ignored.
    const VkExtent2D current = ChooseSwapChainExtentVulkan(Capabilities({800, 600}, 2, 3), 1024, 768);
    EXPECT_EQ(current.width, 800u);
    EXPECT_EQ(current.height, 600u);

    // An extent of 0xFFFFFFFF lets the swap chain pick, so the request is clamped into the min and
    // max image extents.
    const VkSurfaceCapabilitiesKHR open = Capabilities({0xFFFFFFFF, 0xFFFFFFFF}, 2, 3);
    const VkExtent2D wanted = ChooseSwapChainExtentVulkan(open, 1024, 768);
    EXPECT_EQ(wanted.width, 1024u);
    EXPECT_EQ(wanted.height, 768u);
    const VkExtent2D empty = ChooseSwapChainExtentVulkan(open, 0, 0);
    EXPECT_EQ(empty.width, 16u);
    EXPECT_EQ(empty.height, 8u);
    const VkExtent2D large = ChooseSwapChainExtentVulkan(open, 10000, 10000);
    EXPECT_EQ(large.width, 4096u);
    EXPECT_EQ(large.height, 2048u);

    VkSurfaceCapabilitiesKHR unlimited = open;
    unlimited.minImageExtent = {0, 0};
    // A minimum extent of 0 is still raised to 1x1, so a request of 0x0 never yields an empty
    // extent.
    const VkExtent2D atLeastOne = ChooseSwapChainExtentVulkan(unlimited, 0, 0);
    EXPECT_EQ(atLeastOne.width, 1u);
    EXPECT_EQ(atLeastOne.height, 1u);
}

TEST(SwapChainLogicVulkanTest, ImageCountWithinTheSurfacesRange)
{
    // A request of 2 is raised to the minimum of 3, and a request of 8 is lowered to the maximum
    // of 4.
    EXPECT_EQ(ChooseSwapChainImageCountVulkan(Capabilities({1, 1}, 3, 8), 2), 3u);
    EXPECT_EQ(ChooseSwapChainImageCountVulkan(Capabilities({1, 1}, 2, 4), 8), 4u);
    // A maximum of 0 means no upper bound, so the request of 8 stands.
    EXPECT_EQ(ChooseSwapChainImageCountVulkan(Capabilities({1, 1}, 2, 0), 8), 8u);
}

TEST(SwapChainLogicVulkanTest, CompositeAlphaAndUsage)
{
    // When both are supported, pre-multiplied alpha wins over inherit.
    EXPECT_EQ(
        ChooseCompositeAlphaVulkan(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR),
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR);
    EXPECT_EQ(ChooseCompositeAlphaVulkan(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR), VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
    // With no supported bits, opaque is returned anyway.
    EXPECT_EQ(ChooseCompositeAlphaVulkan(0), VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);

    // Storage is dropped from the surface's usage, while colour attachment and transfer
    // destination are kept.
    EXPECT_EQ(ChooseSwapChainUsageVulkan(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                                         VK_IMAGE_USAGE_TRANSFER_DST_BIT),
              VkImageUsageFlags{VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT});
    // Without colour attachment there is no usable swap chain, so the choice throws.
    EXPECT_THAT(
        [] { ChooseSwapChainUsageVulkan(VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_STORAGE_BIT); },
        ThrowsMessage<Exception>(HasSubstr("\"SwapChainVulkan: surface does not support COLOR_ATTACHMENT usage\"")));
}

// The slot advances once per presented frame, 0, 1, 2, 0, whatever image index the driver returns,
// including the same image twice in a row.
TEST(SwapChainLogicVulkanTest, FrameSlotsCycleWhateverImagesTheDriverHandsOut)
{
    SwapChainFramesVulkan frames;
    frames.Reset(3);
    std::vector<uint32_t> slots;
    for (uint32_t image : {2u, 0u, 0u, 1u}) {
        slots.push_back(frames.GetActiveSlot());
        EXPECT_FALSE(frames.NeedsImageWait());
        frames.OnImageAcquired(image);
        EXPECT_EQ(frames.GetImageIndex(), image);
        // The first submission after the acquire waits; the others of the frame do not.
        EXPECT_TRUE(frames.NeedsImageWait());
        frames.OnImageWaited();
        EXPECT_FALSE(frames.NeedsImageWait());
        frames.OnPresented();
        EXPECT_FALSE(frames.IsImageAcquired());
    }
    EXPECT_EQ(slots, (std::vector<uint32_t>{0, 1, 2, 0}));

    // Reset while an image is acquired drops it and starts again at slot 0, with the new slot
    // count.
    frames.OnImageAcquired(1);
    frames.Reset(2);
    EXPECT_FALSE(frames.IsImageAcquired());
    EXPECT_EQ(frames.GetActiveSlot(), 0u);
}

} // namespace
} // namespace ko::render
