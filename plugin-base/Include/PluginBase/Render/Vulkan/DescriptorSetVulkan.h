#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <string>

namespace ko::render {

class DescriptorPoolVulkan;
class DeviceVulkan;

// One descriptor set from a pool, counted in the pool while it lives and freed back into it.
class DescriptorSetVulkan : public ObjectWithName {
public:
    // Allocates the set; a failure leaves the pool's count unchanged.
    DescriptorSetVulkan(DeviceVulkan& device, DescriptorPoolVulkan& pool, std::string name,
                        VkDescriptorSetLayout layout);
    ~DescriptorSetVulkan() override;

    VkDescriptorSet GetNativeSet() const { return mDescriptorSet.Get(); }

private:
    void Init(VkDescriptorSetLayout layout);

    DeviceVulkan& mDevice;
    DescriptorPoolVulkan& mPool;
    UniqueDescriptorSet mDescriptorSet;
};

} // namespace ko::render
