/*
 * Translates a SamplerDescription into a VkSamplerCreateInfo and creates the sampler, which
 * mSampler owns. The constructor supplies the device's enabled anisotropy feature and its
 * anisotropy limit to the translation.
 */
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>

#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <algorithm>
#include <utility>

namespace ko::render {

VkSamplerCreateInfo MakeSamplerCreateInfoVulkan(const SamplerDescription& description, bool anisotropyEnabled,
                                                float maxAnisotropyLimit)
{
    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.magFilter = GetFilterVulkan(description.magFilter);
    samplerInfo.minFilter = GetFilterVulkan(description.minFilter);
    samplerInfo.mipmapMode = GetSamplerMipmapModeVulkan(description.mipFilter);
    samplerInfo.addressModeU = GetSamplerAddressModeVulkan(description.addressU);
    samplerInfo.addressModeV = GetSamplerAddressModeVulkan(description.addressV);
    samplerInfo.addressModeW = GetSamplerAddressModeVulkan(description.addressW);
    // Anisotropy is on only when more than 1 is requested and the device feature is enabled. The
    // request is clamped to the device limit, so 16 with a limit of 8 gives 8.
    if (description.maxAnisotropy > 1 && anisotropyEnabled) {
        samplerInfo.anisotropyEnable = VK_TRUE;
        samplerInfo.maxAnisotropy = std::min(static_cast<float>(description.maxAnisotropy), maxAnisotropyLimit);
    }
    // compareEnable stays VK_FALSE from the zero initialisation, so this compare op has no effect.
    samplerInfo.compareOp = VK_COMPARE_OP_ALWAYS;
    samplerInfo.minLod = 0.0f;
    // maxLod is far above any real mip count, so every mip level can be sampled.
    samplerInfo.maxLod = 1000.0f;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    return samplerInfo;
}

SamplerVulkan::SamplerVulkan(DeviceVulkan& device, std::string name, const SamplerDescription& description)
    : Sampler(std::move(name), description)
    , mDevice(device)
{
    const VkSamplerCreateInfo samplerInfo =
        MakeSamplerCreateInfoVulkan(description, mDevice.GetEnabledFeatures().samplerAnisotropy == VK_TRUE,
                                    mDevice.GetProperties().limits.maxSamplerAnisotropy);
    VkSampler sampler = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateSampler(mDevice.GetNativeDevice(), &samplerInfo, nullptr, &sampler),
                    "vkCreateSampler( mDevice.GetNativeDevice(), &samplerInfo, nullptr, &mSampler)");
    mSampler = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), sampler);
}

} // namespace ko::render
