/*
 * Creates a Vulkan descriptor pool sized for a fixed number of sets. The descriptor counts per set
 * are either summed from a root signature's bindings or passed in directly. The root-signature
 * constructor computes the per-set sizes and delegates to the other constructor, which runs Init.
 * Init multiplies each per-set count by the set count and creates a pool from which sets are taken
 * through AllocateSet.
 */
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>

#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/DescriptorSetVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include <map>
#include <utility>

namespace ko::render {
namespace {

// Sums descriptorCount per descriptor type over all bindings; std::map merges bindings of the same
// type, so each type appears once. Example: uniform-buffer bindings of 1 and 3 descriptors give
// one entry of 4.
std::vector<VkDescriptorPoolSize> GetPoolSizesPerSet(const RootSignatureVulkan& rootSignature)
{
    std::map<VkDescriptorType, uint32_t> counts;
    for (const VkDescriptorSetLayoutBinding& binding : rootSignature.GetBindings()) {
        counts[binding.descriptorType] += binding.descriptorCount;
    }
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, count] : counts) {
        sizes.push_back({type, count});
    }
    return sizes;
}

} // namespace

DescriptorPoolVulkan::DescriptorPoolVulkan(DeviceVulkan& device, std::string name, RootSignature* rootSignature,
                                           int32_t setCount)
    : DescriptorPoolVulkan(device, std::move(name),
                           GetPoolSizesPerSet(*KO_CHECKED_CAST(RootSignatureVulkan, RootSignature, rootSignature)),
                           setCount)
{
}

DescriptorPoolVulkan::DescriptorPoolVulkan(DeviceVulkan& device, std::string name,
                                           std::vector<VkDescriptorPoolSize> poolSizes, int32_t setCount)
    : ObjectWithName(std::move(name))
    , mDevice(device)
    , mPoolSizes(std::move(poolSizes))
    , mMaxSets(setCount)
{
    Init();
}

void DescriptorPoolVulkan::Init()
{
    // Checked before the multiplication, so the casts to unsigned never see a negative or zero
    // count.
    if (mMaxSets < 1) {
        KO_FAIL("Descriptor pool \"{}\" needs at least one set, not {}", GetName(), mMaxSets);
    }
    std::vector<VkDescriptorPoolSize> totals = mPoolSizes;
    for (VkDescriptorPoolSize& size : totals) {
        // Example: 4 descriptors of one type per set and 8 sets reserve 32 of that type.
        size.descriptorCount *= static_cast<uint32_t>(mMaxSets);
    }
    VkDescriptorPoolCreateInfo descriptorPoolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Lets sets be freed one by one; each DescriptorSetVulkan hands this pool to its destroyer.
    descriptorPoolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    descriptorPoolInfo.maxSets = static_cast<uint32_t>(mMaxSets);
    descriptorPoolInfo.poolSizeCount = static_cast<uint32_t>(totals.size());
    // An empty size list, as from a root signature without bindings, is passed as null.
    descriptorPoolInfo.pPoolSizes = totals.empty() ? nullptr : totals.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateDescriptorPool(mDevice.GetNativeDevice(), &descriptorPoolInfo, nullptr, &pool),
                    "vkCreateDescriptorPool(mDevice.GetNativeDevice(), &descriptorPoolInfo, nullptr, &mDescriptorPool)");
    mDescriptorPool = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), pool);
}

OwningPtr<DescriptorSetVulkan> DescriptorPoolVulkan::AllocateSet(const std::string& name,
                                                                 VkDescriptorSetLayout layout)
{
    // The set keeps a reference to this pool and updates its count, so the pool must outlive every
    // set it allocates.
    return MakeOwning<DescriptorSetVulkan>(mDevice, *this, name, layout);
}

} // namespace ko::render
