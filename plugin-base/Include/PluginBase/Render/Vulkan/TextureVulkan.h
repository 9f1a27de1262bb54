#pragma once

#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <cstdint>
#include <string>

namespace ko::render {

class DeviceVulkan;

// A VkImage with memory of its own from the device's allocator, or a swap-chain image it only
// borrows; either way with one image view made on first request.
class TextureVulkan : public Texture {
public:
    // Refuses, before any Vulkan object exists, a description the device cannot create: A8Unorm (its
    // Vulkan format needs an extension the device does not enable), a 3D texture or an array without
    // depth, a 3D array deeper than 1, mip levels outside a full chain, or a format, size, mip count,
    // layer count or sample count the device does not support. The depth or array size of any other
    // texture is not read. The texture starts in state Common, whatever initialState says: a new
    // image has undefined contents.
    TextureVulkan(DeviceVulkan& device, std::string name, const TextureDescription& description,
                  MemoryType memoryType, TextureState initialState);
    // Wraps a swap-chain image as a 2D render target; the image is not destroyed with the texture.
    TextureVulkan(DeviceVulkan& device, std::string name, VkImage image, Format format, int32_t width, int32_t height,
                  TextureState initialState, const ClearColor& clearColor);

    Footprint GetFootprint(Subresource subresource) const override;

    VkImageView GetImageView();
    VkImage GetNativeImage() const { return mImage; }
    bool OwnsImage() const { return static_cast<bool>(mOwnedImage); }

private:
    void Init();
    VkImageCreateInfo MakeImageCreateInfo() const;
    void CheckDescription(const VkImageCreateInfo& imageInfo) const;

    DeviceVulkan& mDevice;
    UniqueAllocatedImage mOwnedImage;
    VkImage mImage = VK_NULL_HANDLE;
    // Declared after the image, so destroyed before it.
    UniqueDeviceChild<VkImageView> mImageView;
};

} // namespace ko::render
