#pragma once

#include <PluginBase/Render/RootSignature.h>

#include <volk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

class DeviceVulkan;

// The layout bindings of one root parameter: consecutive entries of the binding list.
struct RootParameterVulkan {
    int32_t firstBinding = 0;
    int32_t bindingCount = 0;
};

// A root signature as one descriptor-set layout (set 0): every descriptor of every root parameter is
// one binding of count 1. A root buffer view whose binding number exists already shares that binding
// when its type matches; any other reuse of a binding number is refused with "Conflicting Vulkan
// descriptor binding layout." and leaves the root signature unchanged.
class RootSignatureVulkan : public RootSignature {
public:
    RootSignatureVulkan(DeviceVulkan& device, std::string name);

    using RootSignature::AddDescriptorTable;
    using RootSignature::AddRootConstantBufferView;
    using RootSignature::AddRootShaderResourceBufferView;
    using RootSignature::AddRootUnorderedAccessBufferView;

    void AddDescriptorTable(const std::vector<RootDescriptorRange>& ranges, ShaderVisibility visibility) override;
    void AddRootConstantBufferView(uint32_t shaderRegister, uint32_t binding, ShaderVisibility visibility) override;
    void AddRootShaderResourceBufferView(uint32_t shaderRegister, uint32_t binding,
                                         ShaderVisibility visibility) override;
    void AddRootUnorderedAccessBufferView(uint32_t shaderRegister, uint32_t binding,
                                          ShaderVisibility visibility) override;

    const std::vector<VkDescriptorSetLayoutBinding>& GetBindings() const { return mBindings; }
    const std::vector<RootParameterVulkan>& GetRootParameters() const { return mRootParameters; }
    bool HasBindings() const { return !mBindings.empty(); }

private:
    void AddRootView(uint32_t binding, VkDescriptorType type, ShaderVisibility visibility);

    DeviceVulkan& mDevice;
    std::vector<RootParameterVulkan> mRootParameters;
    std::vector<VkDescriptorSetLayoutBinding> mBindings;
};

} // namespace ko::render
