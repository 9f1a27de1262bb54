/*
 * Tests Vulkan textures. It covers a round trip for every colour format the device supports, views
 * for depth formats, footprints per mip level, the starting state, descriptions that are refused,
 * how depth is read for 3D textures and arrays, and wrapping an image made outside the texture
 * class. The fixture creates GPU-only textures and asks the physical device directly whether a
 * format and usage can be made, so expectations follow the device at hand. ExpectRoundTrip fills a
 * buffer, then drives image copies through GpuCommands on the native handles rather than through
 * the framework's encoders.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include "Render/Vulkan/GpuCommands.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::Format;
using render::MemoryType;
using render::TextureDescription;
using render::TextureDimension;
using render::TextureState;
using render::TextureUsage;
using render::TextureVulkan;

// The defaults give a single layer that is not an array, with one mip level and shader-resource
// usage.
TextureDescription DescribeTexture(TextureDimension dimension, Format format, int32_t width, int32_t height,
                            int32_t depthOrArraySize = 1, bool isArray = false, int32_t mipLevels = 1,
                            TextureUsage usage = TextureUsage::ShaderResource)
{
    TextureDescription description;
    description.dimension = dimension;
    description.format = format;
    description.width = width;
    description.height = height;
    description.depthOrArraySize = depthOrArraySize;
    description.isArray = isArray;
    description.mipLevels = mipLevels;
    description.usage = usage;
    return description;
}

bool IsDepthFormat(Format format)
{
    return format == Format::D32Float || format == Format::D16Unorm || format == Format::D24UnormS8Uint ||
           format == Format::X24G8Uint;
}

class TextureVulkanTest : public VulkanTest {
protected:
    // The initial state is passed through, but ANewTextureStartsInTheCommonState expects the
    // texture to report Common anyway.
    OwningPtr<render::Texture> Create(const TextureDescription& description,
                                      TextureState initialState = TextureState::Common)
    {
        return GetDevice().CreateTexture("Texture", description, MemoryType::GpuOnly, initialState);
    }

    bool Supports(Format format, TextureUsage usage)
    {
        VkImageFormatProperties properties{};
        // Asks for 2D, optimally tiled images with the usage's flags and no create flags; any
        // result other than VK_SUCCESS counts as unsupported.
        return vkGetPhysicalDeviceImageFormatProperties(
                   GetDevice().GetPhysicalDevice(), render::GetFormatVulkan(format), VK_IMAGE_TYPE_2D,
                   VK_IMAGE_TILING_OPTIMAL, render::GetImageUsageFlagsVulkan(usage), 0, &properties) == VK_SUCCESS;
    }

    // Uploads distinct bytes into every layer of mip 0, copies them back and compares.
    void ExpectRoundTrip(render::Texture& texture, uint32_t layers)
    {
        // An empty subresource is mip 0 of slice 0; every layer has the same footprint, so the
        // total is that footprint times the layer count.
        const render::Footprint footprint = texture.GetFootprint({});
        // Widened to 64 bits before multiplying.
        const uint64_t size = uint64_t{footprint.totalBytes} * layers;
        auto upload = GetDevice().CreateBuffer("Upload", size, MemoryType::Upload, {}, render::BufferState::GenericRead,
                                               render::BufferFlags::None);
        auto readBack = GetDevice().CreateBuffer("ReadBack", size, MemoryType::ReadBack, {},
                                                 render::BufferState::CopyDest, render::BufferFlags::None);
        std::vector<uint8_t> pattern(size);
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            // The i / 251 term shifts the byte sequence every 251 bytes, so it does not repeat
            // with a period of 256. For example, i = 1 gives 7 and i = 251 gives 1758, truncated
            // to 222. A misplaced row or layer would therefore not compare equal.
            pattern[i] = static_cast<uint8_t>(i * 7 + i / 251);
        }
        std::memcpy(upload->Map(0, 0), pattern.data(), size);
        upload->Unmap();
        auto& vulkan = dynamic_cast<TextureVulkan&>(texture);
        // Copies the buffer into the colour aspect of all layers, then back out to the read-back
        // buffer, at the mip-0 footprint size.
        GpuCommands(GetDevice())
            .RoundTripImage(dynamic_cast<render::BufferVulkan&>(*upload).GetNativeBuffer(), vulkan.GetNativeImage(),
                            VK_IMAGE_ASPECT_COLOR_BIT, footprint.width, footprint.height, layers,
                            dynamic_cast<render::BufferVulkan&>(*readBack).GetNativeBuffer());
        const auto* data = static_cast<const uint8_t*>(readBack->Map(0, 0));
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), pattern)
            << "format " << static_cast<int>(texture.mDescription.format);
        readBack->Unmap();
    }
};

TEST_F(TextureVulkanTest, EverySupportedColourFormatRoundTrips)
{
    int tested = 0;
    // Values run from 1 up to, but not including, kFormatCount; value 0 is not tried.
    for (int value = 1; value < render::kFormatCount; ++value) {
        const auto format = static_cast<Format>(value);
        // Depth formats are tested separately, and A8Unorm is refused on this back end, as
        // DescriptionsTheDeviceCannotMakeAreRefused shows.
        if (IsDepthFormat(format) || format == Format::A8Unorm) {
            continue;
        }
        const TextureDescription description = DescribeTexture(TextureDimension::Texture2D, format, 5, 3, 1, false, 1,
                                                        TextureUsage::ShaderResourceCopySource);
        // When the device cannot make the format, creation must throw a RenderException that names
        // the Vulkan error, and the failure message carries the format's value.
        if (!Supports(format, description.usage)) {
            EXPECT_THAT([&] { Create(description); },
                        ThrowsMessage<RenderException>(HasSubstr("VK_ERROR_FORMAT_NOT_SUPPORTED")))
                << value;
            continue;
        }
        auto texture = Create(description);
        ExpectRoundTrip(*texture, 1);
        EXPECT_NE(dynamic_cast<TextureVulkan&>(*texture).GetImageView(), VK_NULL_HANDLE);
        ++tested;
    }
    // At least 30 colour formats must pass the round trip on the device.
    EXPECT_GE(tested, 30);
}

TEST_F(TextureVulkanTest, ArrayLayersRoundTripOneByOne)
{
    auto texture = Create(DescribeTexture(TextureDimension::Texture2D, Format::RGBA8Unorm, 4, 4, 3, true, 1,
                                   TextureUsage::ShaderResourceCopySource));
    ExpectRoundTrip(*texture, 3);
    // A 4 × 4 RGBA8 layer is 64 bytes, and layer 2 has the same footprint as layer 0.
    EXPECT_EQ(texture->GetFootprint({0, 2}).totalBytes, 64u);
}

TEST_F(TextureVulkanTest, DepthTexturesGetViewsOfTheirAspects)
{
    for (Format format : {Format::D32Float, Format::D16Unorm, Format::D24UnormS8Uint, Format::X24G8Uint}) {
        if (!Supports(format, TextureUsage::DepthStencil)) {
            continue;
        }
        auto texture = Create(DescribeTexture(TextureDimension::Texture2D, format, 8, 8, 1, false, 1, TextureUsage::DepthStencil));
        auto& vulkan = dynamic_cast<TextureVulkan&>(*texture);
        const VkImageView view = vulkan.GetImageView();
        EXPECT_NE(view, VK_NULL_HANDLE);
        // A second call returns the same view.
        EXPECT_EQ(vulkan.GetImageView(), view);
    }
}

TEST_F(TextureVulkanTest, FootprintsArePackedPerMipLevel)
{
    auto large = Create(DescribeTexture(TextureDimension::Texture2D, Format::RGBA8Unorm, 1000, 600, 1, false, 10));
    render::Footprint footprint = large->GetFootprint({3, 0});
    // Mip 3 of 1000 × 600 is 1000 >> 3 = 125 by 600 >> 3 = 75; a row pitch of 125 × 4 = 500 shows
    // rows are packed with no padding.
    EXPECT_EQ(footprint.width, 125u);
    EXPECT_EQ(footprint.height, 75u);
    EXPECT_EQ(footprint.depth, 1u);
    EXPECT_EQ(footprint.rowPitch, 500u);
    EXPECT_EQ(footprint.totalBytes, 125u * 75u * 4u);
    // At level 10 both sides fall below one texel (1000 >> 10 = 0), and the footprint holds them
    // at 1, which is 4 bytes.
    footprint = large->GetFootprint({10, 0});
    EXPECT_EQ(footprint.width, 1u);
    EXPECT_EQ(footprint.height, 1u);
    EXPECT_EQ(footprint.totalBytes, 4u);

    auto array = Create(DescribeTexture(TextureDimension::Texture2D, Format::R8Unorm, 16, 16, 6, true, 3));
    // Array slices and mips of an array never add depth.
    EXPECT_EQ(array->GetFootprint({0, 5}).depth, 1u);
    EXPECT_EQ(array->GetFootprint({2, 0}).depth, 1u);

    auto volume = Create(DescribeTexture(TextureDimension::Texture3D, Format::R8Unorm, 16, 16, 64, false, 4));
    footprint = volume->GetFootprint({3, 0});
    // Depth also halves per mip: mip 3 of 16 × 16 × 64 is 2 × 2 × 8, or 32 one-byte texels.
    EXPECT_EQ(footprint.depth, 8u);
    EXPECT_EQ(footprint.totalBytes, 2u * 2u * 8u);
    EXPECT_NE(dynamic_cast<TextureVulkan&>(*volume).GetImageView(), VK_NULL_HANDLE);
}

TEST_F(TextureVulkanTest, ANewTextureStartsInTheCommonState)
{
    auto texture = Create(DescribeTexture(TextureDimension::Texture2D, Format::RGBA16Float, 4, 4), TextureState::CopyDest);
    // The CopyDest state passed to Create does not stick; the texture reports Common.
    EXPECT_EQ(texture->mCurrentState, TextureState::Common);
    EXPECT_EQ(texture->mDescription.format, Format::RGBA16Float);
}

// What the framework lets through but this device cannot make.
TEST_F(TextureVulkanTest, DescriptionsTheDeviceCannotMakeAreRefused)
{
    EXPECT_THAT([&] { Create(DescribeTexture(TextureDimension::Texture2D, Format::A8Unorm, 4, 4)); },
                ThrowsMessage<Exception>(HasSubstr("cannot have the format 39 on Vulkan")));
    // One texel wider than the device's maximum texture size.
    const int32_t tooWide = GetDevice().mMaxTextureSize + 1;
    EXPECT_THAT([&] { Create(DescribeTexture(TextureDimension::Texture2D, Format::R8Unorm, tooWide, 1)); },
                ThrowsMessage<Exception>(HasSubstr("exceeds what the Vulkan device supports")));
    TextureDescription multisampled = DescribeTexture(TextureDimension::Texture2D, Format::RGBA8Unorm, 4, 4);
    // A sample count of 64 is more than the device supports.
    multisampled.sampleCount = 64;
    EXPECT_THAT([&] { Create(multisampled); },
                ThrowsMessage<Exception>(HasSubstr("exceeds what the Vulkan device supports")));
    // The raw value 3 is cast to a dimension, and the error names it.
    EXPECT_THAT([&] { Create(DescribeTexture(static_cast<TextureDimension>(3), Format::R8Unorm, 4, 4)); },
                ThrowsMessage<Exception>(HasSubstr("\"Unsupported Vulkan texture type 3\"")));

    struct Case {
        TextureDescription description;
        const char* message;
    };
    // The last two mip cases show that the largest side decides the limit. A 4 × 2 × 16 volume has
    // a deepest side of 16, so it allows 5 levels and asks for 6. A 4 × 2 array has a largest side
    // of 4, so it allows 3 levels and asks for 4, because array layers are not a side.
    const Case shapes[] = {
        {DescribeTexture(TextureDimension::Texture3D, Format::R8Unorm, 4, 4, 4, true),
         "\"Texture \"Texture\" cannot be 4x4x4 with 1 mip levels on Vulkan: a 3D texture deeper than 1 is no "
         "array\""},
        {DescribeTexture(TextureDimension::Texture3D, Format::R8Unorm, 4, 4, 0),
         "the depth or array size of a 3D texture or an array starts at 1"},
        {DescribeTexture(TextureDimension::Texture2D, Format::R8Unorm, 4, 4, -2, true),
         "the depth or array size of a 3D texture or an array starts at 1"},
        {DescribeTexture(TextureDimension::Texture2D, Format::R8Unorm, 4, 4, 1, false, 0),
         "the mip levels run from 1 to one texel along the largest side"},
        {DescribeTexture(TextureDimension::Texture3D, Format::R8Unorm, 4, 2, 16, false, 6),
         "the mip levels run from 1 to one texel along the largest side"},
        {DescribeTexture(TextureDimension::Texture2D, Format::R8Unorm, 4, 2, 16, true, 4),
         "the mip levels run from 1 to one texel along the largest side"},
    };
    for (const Case& c : shapes) {
        // The streamed message names the case that failed.
        EXPECT_THAT([&] { Create(c.description); }, ThrowsMessage<Exception>(HasSubstr(c.message))) << c.message;
    }
}

// The view of a 2D texture that is no array has one layer, whatever its depth or array size says; a
// 3D texture with the array flag is a 3D texture when its layers would be its depth of 1.
TEST_F(TextureVulkanTest, OnlyA3DTextureOrAnArrayReadsItsDepth)
{
    // A 2D texture that is not an array accepts a depth of 6 or even -3 and still gets a one-layer
    // view.
    for (int32_t depth : {6, -3}) {
        auto texture = Create(DescribeTexture(TextureDimension::Texture2D, Format::RGBA8Unorm, 4, 4, depth));
        EXPECT_NE(dynamic_cast<TextureVulkan&>(*texture).GetImageView(), VK_NULL_HANDLE) << depth;
    }
    // A 4 × 4 × 1 volume flagged as an array stays 3D; 3 mips fit its largest side of 4, and mip 2
    // is 4 >> 2 = 1 texel wide.
    auto volume = Create(DescribeTexture(TextureDimension::Texture3D, Format::R8Unorm, 4, 4, 1, true, 3));
    EXPECT_EQ(volume->GetFootprint({2, 0}).width, 1u);
    EXPECT_NE(dynamic_cast<TextureVulkan&>(*volume).GetImageView(), VK_NULL_HANDLE);
}

TEST_F(TextureVulkanTest, AWrappedImageOutlivesItsTextureButNotItsView)
{
    // The image is created directly through the allocator, so the texture below only wraps it.
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_B8G8R8A8_UNORM;
    imageInfo.extent = {8, 8, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    const VmaAllocationCreateInfo allocationInfo{VMA_MEMORY_USAGE_GPU_ONLY};
    VkImage image = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    ASSERT_EQ(vmaCreateImage(GetDevice().GetAllocator(), &imageInfo, &allocationInfo, &image, &allocation, nullptr),
              VK_SUCCESS);
    {
        // The wrapping constructor takes the existing image, its format and size, the state it is
        // in and a clear colour.
        TextureVulkan texture(GetDevice(), "SwapChainImage", image, Format::BGRA8Unorm, 8, 8, TextureState::Present,
                              {0.25, 0.5, 0.75, 1.0});
        EXPECT_FALSE(texture.OwnsImage());
        EXPECT_EQ(texture.GetNativeImage(), image);
        EXPECT_EQ(texture.mCurrentState, TextureState::Present);
        // A wrapped image is described as a GPU-only render target.
        EXPECT_EQ(texture.mDescription.usage, TextureUsage::RenderTarget);
        EXPECT_EQ(texture.mDescription.clearColor[1], 0.5);
        EXPECT_EQ(texture.mMemoryType, MemoryType::GpuOnly);
        EXPECT_NE(texture.GetImageView(), VK_NULL_HANDLE);
    }
    // The view is gone with the texture; the image is still ours to destroy, exactly once.
    vmaDestroyImage(GetDevice().GetAllocator(), image, allocation);
}

} // namespace
} // namespace ko::test
