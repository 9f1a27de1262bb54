#pragma once

#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <string>

namespace ko::render {

class DeviceVulkan;

// The create info of a sampler. Anisotropic filtering is used when the description asks for more
// than 1 and the device enabled it, clamped to the device's maximum.
VkSamplerCreateInfo MakeSamplerCreateInfoVulkan(const SamplerDescription& description, bool anisotropyEnabled,
                                                float maxAnisotropyLimit);

class SamplerVulkan : public Sampler {
public:
    SamplerVulkan(DeviceVulkan& device, std::string name, const SamplerDescription& description);

    VkSampler GetNativeSampler() const { return mSampler.Get(); }

private:
    DeviceVulkan& mDevice;
    UniqueDeviceChild<VkSampler> mSampler;
};

} // namespace ko::render
