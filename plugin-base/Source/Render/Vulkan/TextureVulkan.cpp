/*
 * Creates Vulkan images for textures, or wraps images made elsewhere, and describes their layout.
 * One constructor validates the description against the framework's shape rules and the physical
 * device's limits, then allocates the image through VMA. The other wraps an existing image, such
 * as a swap-chain image, under a 2D render-target description. Footprints give tightly packed
 * sizes per mip level, and the image view is created on first request and reused afterwards.
 */
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <algorithm>
#include <utility>

namespace ko::render {
namespace {

// Only dimension, format, size, usage and clear color are set; every other field keeps
// TextureDescription's defaults.
TextureDescription MakeSwapChainDescription(Format format, int32_t width, int32_t height,
                                            const ClearColor& clearColor)
{
    TextureDescription description;
    description.dimension = TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.usage = TextureUsage::RenderTarget;
    description.clearColor = clearColor;
    return description;
}

// The extent of a mip level along one side: at least one texel.
uint32_t MipExtent(int32_t extent, uint32_t mipLevel)
{
    // The shift count is capped at 31 because shifting a 32-bit value by 32 or more is undefined.
    // For example, extent 100 at mip 3 gives 12, and at mip 7 gives 0, which becomes 1.
    return std::max<uint32_t>(static_cast<uint32_t>(extent) >> std::min(mipLevel, 31u), 1);
}

// What keeps Vulkan from making the image of a description the framework let through; null when
// nothing does. The depth or array size counts only for a 3D texture or an array, whose image would
// have as many layers as its depth when it is both.
const char* FindImageShapeProblem(const TextureDescription& d, const VkImageCreateInfo& imageInfo)
{
    const bool deep = d.dimension == TextureDimension::Texture3D;
    // A 2D texture that is not an array passes whatever depthOrArraySize holds, since it is used
    // as neither depth nor layers.
    if ((deep || d.isArray) && d.depthOrArraySize < 1) {
        return "the depth or array size of a 3D texture or an array starts at 1";
    }
    // A 3D array of depth 1 passes, giving one layer of depth 1.
    if (deep && d.isArray && d.depthOrArraySize > 1) {
        return "a 3D texture deeper than 1 is no array";
    }
    // The lower bound is checked on the signed description before any cast, so 0 or a negative
    // count is caught. The upper bound compares the cast count with the full mip chain for the
    // image's extent.
    if (d.mipLevels < 1 ||
        imageInfo.mipLevels >
            GetFullMipLevelCount(imageInfo.extent.width, imageInfo.extent.height, imageInfo.extent.depth)) {
        return "the mip levels run from 1 to one texel along the largest side";
    }
    return nullptr;
}

} // namespace

TextureVulkan::TextureVulkan(DeviceVulkan& device, std::string name, const TextureDescription& description,
                             MemoryType memoryType, TextureState initialState)
    : Texture(std::move(name), memoryType, description, initialState)
    , mDevice(device)
{
    Init();
}

// Neither allocates nor runs Init, and leaves mOwnedImage empty, so this texture only refers to
// the image through mImage.
TextureVulkan::TextureVulkan(DeviceVulkan& device, std::string name, VkImage image, Format format, int32_t width,
                             int32_t height, TextureState initialState, const ClearColor& clearColor)
    : Texture(std::move(name), MemoryType::GpuOnly, MakeSwapChainDescription(format, width, height, clearColor),
              initialState)
    , mDevice(device)
    , mImage(image)
{
}

VkImageCreateInfo TextureVulkan::MakeImageCreateInfo() const
{
    const TextureDescription& d = mDescription;
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = GetImageTypeVulkan(d.dimension);
    imageInfo.format = GetFormatVulkan(d.format);
    imageInfo.extent.width = static_cast<uint32_t>(d.width);
    imageInfo.extent.height = static_cast<uint32_t>(d.height);
    // A 3D array takes both depth and layer count from the same value, which the shape check
    // allows only at 1.
    imageInfo.extent.depth = d.dimension == TextureDimension::Texture3D ? static_cast<uint32_t>(d.depthOrArraySize) : 1;
    imageInfo.mipLevels = static_cast<uint32_t>(d.mipLevels);
    imageInfo.arrayLayers = d.isArray ? static_cast<uint32_t>(d.depthOrArraySize) : 1;
    // The cast works because each VkSampleCountFlagBits value equals its sample count, so 4
    // becomes the 4-sample bit.
    imageInfo.samples = static_cast<VkSampleCountFlagBits>(d.sampleCount);
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = GetImageUsageFlagsVulkan(d.usage);
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return imageInfo;
}

// Checks run in order: format, then shape, then device limits. The limit query itself fails
// through KO_CHECK_VULKAN when the device returns an error for the format, type, tiling and usage
// combination.
void TextureVulkan::CheckDescription(const VkImageCreateInfo& imageInfo) const
{
    const TextureDescription& d = mDescription;
    // Vulkan names the format only through an extension the device does not enable.
    if (d.format == Format::A8Unorm) {
        KO_FAIL("Texture \"{}\" cannot have the format {} on Vulkan", GetName(), static_cast<int32_t>(d.format));
    }
    if (const char* problem = FindImageShapeProblem(d, imageInfo)) {
        KO_FAIL("Texture \"{}\" cannot be {}x{}x{} with {} mip levels on Vulkan: {}", GetName(), d.width, d.height,
                d.depthOrArraySize, d.mipLevels, problem);
    }
    VkImageFormatProperties limits{};
    KO_CHECK_VULKAN(vkGetPhysicalDeviceImageFormatProperties(mDevice.GetPhysicalDevice(), imageInfo.format,
                                                             imageInfo.imageType, imageInfo.tiling, imageInfo.usage,
                                                             imageInfo.flags, &limits),
                    "vkGetPhysicalDeviceImageFormatProperties(mDevice.GetPhysicalDevice(), imageInfo.format, "
                    "imageInfo.imageType, imageInfo.tiling, imageInfo.usage, imageInfo.flags, &limits)");
    const auto samples = static_cast<uint32_t>(d.sampleCount);
    // Every requested sample bit must be among the supported counts. For example, 4 samples
    // against supported 1 and 4 fits, but against 1 and 2 it does not.
    const bool fits = imageInfo.extent.width <= limits.maxExtent.width &&
                      imageInfo.extent.height <= limits.maxExtent.height &&
                      imageInfo.extent.depth <= limits.maxExtent.depth && imageInfo.mipLevels <= limits.maxMipLevels &&
                      imageInfo.arrayLayers <= limits.maxArrayLayers && (limits.sampleCounts & samples) == samples;
    if (!fits) {
        KO_FAIL("Texture \"{}\" of {}x{}x{} with {} mip levels and {} samples exceeds what the Vulkan device supports "
                "for its format and usage",
                GetName(), d.width, d.height, d.depthOrArraySize, d.mipLevels, d.sampleCount);
    }
}

void TextureVulkan::Init()
{
    // The same create info is used for validation and for creation, so the two cannot disagree.
    const VkImageCreateInfo imageInfo = MakeImageCreateInfo();
    CheckDescription(imageInfo);
    VmaAllocationCreateInfo allocInfo{};
    allocInfo.usage = GetMemoryUsageVulkan(mMemoryType);
    AllocatedResource<VkImage> image;
    KO_CHECK_VULKAN(
        vmaCreateImage(mDevice.GetAllocator(), &imageInfo, &allocInfo, &image.resource, &image.allocation, nullptr),
        "vmaCreateImage(mDevice.GetAllocator(), &imageInfo, &allocInfo, &mImage, &mAllocation, nullptr)");
    // The image and its allocation pass to mOwnedImage with the allocator that made them; mImage
    // holds the same handle, as the wrapping constructor sets it too.
    mOwnedImage = UniqueAllocatedImage(image, AllocatedImageDestroyer{mDevice.GetAllocator()});
    mImage = image.resource;
    mCurrentState = TextureState::Common;
}

// Row pitch is tightly packed, with no alignment. For example, a 100x60 2D texture with 4-byte
// texels at mip 1 gives 50x30x1, a row pitch of 200 and 6000 bytes. Only the subresource's mip
// level is used.
Footprint TextureVulkan::GetFootprint(Subresource subresource) const
{
    const uint32_t formatSize = GetFormatSizeInBytes(mDescription.format);
    Footprint footprint;
    footprint.width = MipExtent(mDescription.width, subresource.mipLevel);
    footprint.height = MipExtent(mDescription.height, subresource.mipLevel);
    footprint.depth = mDescription.dimension == TextureDimension::Texture3D
                          ? MipExtent(mDescription.depthOrArraySize, subresource.mipLevel)
                          : 1;
    footprint.rowPitch = footprint.width * formatSize;
    footprint.totalBytes = footprint.width * footprint.height * footprint.depth * formatSize;
    return footprint;
}

// Created on the first call and cached in mImageView. The view spans every mip level and every
// array layer, starting from the first.
VkImageView TextureVulkan::GetImageView()
{
    if (mImageView) {
        return mImageView.Get();
    }
    const TextureDescription& d = mDescription;
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = mImage;
    viewInfo.viewType = GetImageViewTypeVulkan(d.dimension, d.isArray);
    viewInfo.format = GetFormatVulkan(d.format);
    viewInfo.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                           VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
    viewInfo.subresourceRange.aspectMask = GetImageAspectVulkan(d.usage, d.format);
    viewInfo.subresourceRange.levelCount = static_cast<uint32_t>(d.mipLevels);
    viewInfo.subresourceRange.layerCount = d.isArray ? static_cast<uint32_t>(d.depthOrArraySize) : 1;
    VkImageView view = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateImageView(mDevice.GetNativeDevice(), &viewInfo, nullptr, &view),
                    "vkCreateImageView( mDevice.GetNativeDevice(), &viewInfo, nullptr, &mImageView)");
    mImageView = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), view);
    return view;
}

} // namespace ko::render
