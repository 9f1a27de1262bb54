#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

class DescriptorSetVulkan;
class DeviceVulkan;
class RootSignature;

// A VkDescriptorPool for a fixed number of descriptor sets of one layout, freed one by one. It counts
// its live sets; every set must be destroyed before its pool.
class DescriptorPoolVulkan : public ObjectWithName {
public:
    // Sized from the root signature's bindings: per set, the descriptors of each type it declares.
    DescriptorPoolVulkan(DeviceVulkan& device, std::string name, RootSignature* rootSignature, int32_t setCount);
    // Sized from per-set counts, as a replacement pool of another size.
    DescriptorPoolVulkan(DeviceVulkan& device, std::string name, std::vector<VkDescriptorPoolSize> poolSizes,
                         int32_t setCount);

    // Does not check the capacity: a full pool fails in Vulkan.
    OwningPtr<DescriptorSetVulkan> AllocateSet(const std::string& name, VkDescriptorSetLayout layout);

    // Descriptors of each type per set, in ascending type order.
    const std::vector<VkDescriptorPoolSize>& GetPoolSizes() const { return mPoolSizes; }
    int32_t GetMaxSets() const { return mMaxSets; }
    int32_t GetAllocatedSets() const { return mAllocatedSets; }
    VkDescriptorPool GetNativePool() const { return mDescriptorPool.Get(); }

private:
    friend class DescriptorSetVulkan;

    void Init();

    DeviceVulkan& mDevice;
    std::vector<VkDescriptorPoolSize> mPoolSizes;
    UniqueDeviceChild<VkDescriptorPool> mDescriptorPool;
    int32_t mMaxSets = 0;
    int32_t mAllocatedSets = 0;
};

} // namespace ko::render
