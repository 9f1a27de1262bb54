/*
 * Allocates one descriptor set of a given layout from a DescriptorPoolVulkan and keeps the pool's
 * mAllocatedSets in step: incremented once the set is allocated, decremented when the set is
 * destroyed.
 */
#include <PluginBase/Render/Vulkan/DescriptorSetVulkan.h>

#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <utility>

namespace ko::render {

DescriptorSetVulkan::DescriptorSetVulkan(DeviceVulkan& device, DescriptorPoolVulkan& pool, std::string name,
                                         VkDescriptorSetLayout layout)
    : ObjectWithName(std::move(name))
    , mDevice(device)
    , mPool(pool)
{
    Init(layout);
}

DescriptorSetVulkan::~DescriptorSetVulkan()
{
    // Touches the pool, so the pool must still exist when the set is destroyed.
    --mPool.mAllocatedSets;
}

void DescriptorSetVulkan::Init(VkDescriptorSetLayout layout)
{
    VkDescriptorSetAllocateInfo descriptorSetAllocateInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    descriptorSetAllocateInfo.descriptorPool = mPool.GetNativePool();
    descriptorSetAllocateInfo.descriptorSetCount = 1;
    descriptorSetAllocateInfo.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkAllocateDescriptorSets(mDevice.GetNativeDevice(), &descriptorSetAllocateInfo, &set),
                    "vkAllocateDescriptorSets( mDevice.GetNativeDevice(), &descriptorSetAllocateInfo, &mDescriptorSet)");
    // The destroyer carries the device and the pool, so the handle goes back to the pool it came
    // from.
    mDescriptorSet = UniqueDescriptorSet(set, DescriptorSetDestroyer{mDevice.GetNativeDevice(), mPool.GetNativePool()});
    // Counted only after the handle is owned by mDescriptorSet.
    ++mPool.mAllocatedSets;
}

} // namespace ko::render
