/*
 * Collects Vulkan descriptor set layout bindings for a root signature. Each root parameter records
 * the index of its first binding in mBindings and how many bindings follow. Descriptor tables
 * expand every range into single-descriptor bindings and refuse any binding number already in use.
 * Root views instead merge into an existing binding of the same number, type and count by widening
 * its shader stages.
 */
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include <PluginBase/Exception.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

using BindingList = std::vector<VkDescriptorSetLayoutBinding>;

// The index of the binding with the new binding's number, whose stages then grow by the new ones,
// or of the new binding appended. A binding of that number with another type or count throws.
std::size_t FindOrAppendBinding(BindingList& bindings, const VkDescriptorSetLayoutBinding& binding)
{
    const auto found = std::find_if(bindings.begin(), bindings.end(), [&](const VkDescriptorSetLayoutBinding& b) {
        return b.binding == binding.binding;
    });
    if (found == bindings.end()) {
        bindings.push_back(binding);
        return bindings.size() - 1;
    }
    if (found->descriptorType != binding.descriptorType || found->descriptorCount != binding.descriptorCount) {
        KO_FAIL("Conflicting Vulkan descriptor binding layout.");
    }
    found->stageFlags |= binding.stageFlags;
    return static_cast<std::size_t>(found - bindings.begin());
}

} // namespace

namespace ko::render {
namespace {

bool ContainsBinding(const BindingList& bindings, uint32_t number)
{
    return std::any_of(bindings.begin(), bindings.end(),
                       [&](const VkDescriptorSetLayoutBinding& b) { return b.binding == number; });
}

VkShaderStageFlags GetStageFlags(ShaderVisibility visibility)
{
    // Any visibility other than vertex or pixel makes the binding visible to every stage.
    switch (visibility) {
    case ShaderVisibility::Vertex:
        return VK_SHADER_STAGE_VERTEX_BIT;
    case ShaderVisibility::Pixel:
        return VK_SHADER_STAGE_FRAGMENT_BIT;
    default:
        return VK_SHADER_STAGE_ALL;
    }
}

// Indexed by DescriptorRangeType; other values are constant buffers.
constexpr std::array<VkDescriptorType, 6> kDescriptorTypes{
    VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
    VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_SAMPLER,
};

VkDescriptorType GetDescriptorType(DescriptorRangeType type)
{
    const auto index = static_cast<std::size_t>(type);
    // Checking the index keeps an enum value beyond the table from reading past its end.
    return index < kDescriptorTypes.size() ? kDescriptorTypes[index] : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

VkDescriptorSetLayoutBinding MakeBinding(uint32_t number, VkDescriptorType type, ShaderVisibility visibility)
{
    // Every binding holds one descriptor and no immutable samplers.
    return VkDescriptorSetLayoutBinding{number, type, 1, GetStageFlags(visibility), nullptr};
}

} // namespace

RootSignatureVulkan::RootSignatureVulkan(DeviceVulkan& device, std::string name)
    : RootSignature(std::move(name))
    , mDevice(device)
{
}

void RootSignatureVulkan::AddDescriptorTable(const std::vector<RootDescriptorRange>& ranges,
                                             ShaderVisibility visibility)
{
    // Built aside, so that a refused table leaves the lists unchanged.
    BindingList bindings = mBindings;
    uint32_t count = 0;
    for (const RootDescriptorRange& range : ranges) {
        // An explicit binding number takes precedence over the register number. Consecutive
        // descriptors of a range get consecutive numbers, so base 4 with count 3 gives bindings 4,
        // 5 and 6.
        const uint32_t base = range.hasBinding ? range.binding : range.baseRegister;
        for (uint32_t i = 0; i < range.count; ++i) {
            // The check runs against the working copy, so overlaps between two ranges of the same
            // table are caught too.
            if (ContainsBinding(bindings, base + i)) {
                KO_FAIL("Conflicting Vulkan descriptor binding layout.");
            }
            bindings.push_back(MakeBinding(base + i, GetDescriptorType(range.type), visibility));
        }
        count += range.count;
    }
    // The parameter starts at the old binding count, which is where the table's bindings begin.
    // For example, three existing bindings and ranges of 2 and 1 give {3, 3}.
    mRootParameters.push_back({static_cast<int32_t>(mBindings.size()), static_cast<int32_t>(count)});
    mBindings = std::move(bindings);
}

void RootSignatureVulkan::AddRootView(uint32_t binding, VkDescriptorType type, ShaderVisibility visibility)
{
    // Unlike a table, a root view may reuse a binding from an earlier root view or table when its
    // type and count match. The parameter then points at that shared binding.
    const std::size_t index = FindOrAppendBinding(mBindings, MakeBinding(binding, type, visibility));
    mRootParameters.push_back({static_cast<int32_t>(index), 1});
}

void RootSignatureVulkan::AddRootConstantBufferView(uint32_t, uint32_t binding, ShaderVisibility visibility)
{
    AddRootView(binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, visibility);
}

void RootSignatureVulkan::AddRootShaderResourceBufferView(uint32_t, uint32_t binding, ShaderVisibility visibility)
{
    AddRootView(binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, visibility);
}

void RootSignatureVulkan::AddRootUnorderedAccessBufferView(uint32_t, uint32_t binding, ShaderVisibility visibility)
{
    AddRootView(binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, visibility);
}

} // namespace ko::render
