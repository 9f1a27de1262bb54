#pragma once

#include <PluginBase/Render/RootSignature.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace ko::render {

// The root-signature flags: input-assembler layouts, and no root access for the hull, domain and
// geometry stages.
inline constexpr D3D12_ROOT_SIGNATURE_FLAGS kRootSignatureFlagsDX12 = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(0x1D);

// The description serialised in the highest version (1 for 1.0, 2 for 1.1; 1.1 is down-converted
// for 1.0). Throws the serialiser's error text, or the result's name when it gives none.
Microsoft::WRL::ComPtr<ID3DBlob> SerializeRootSignatureDX12(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc,
                                                            uint32_t highestVersion, const std::string& name);

// Root parameters declared one by one, then made native once, on the first CompileAndGet; later
// declarations are refused.
class RootSignatureDX12 : public RootSignature {
public:
    RootSignatureDX12(ID3D12Device& device, uint32_t highestVersion, const std::string& name);

    using RootSignature::AddDescriptorTable;
    using RootSignature::AddRootConstantBufferView;
    using RootSignature::AddRootShaderResourceBufferView;
    using RootSignature::AddRootUnorderedAccessBufferView;

    void AddDescriptorTable(const std::vector<RootDescriptorRange>& ranges, ShaderVisibility visibility) override;
    // The bindings are Vulkan's and ignored here.
    void AddRootConstantBufferView(uint32_t shaderRegister, uint32_t binding, ShaderVisibility visibility) override;
    void AddRootShaderResourceBufferView(uint32_t shaderRegister, uint32_t binding,
                                         ShaderVisibility visibility) override;
    void AddRootUnorderedAccessBufferView(uint32_t shaderRegister, uint32_t binding,
                                          ShaderVisibility visibility) override;

    // Made on the first call; a failed creation is tried again on the next.
    ID3D12RootSignature* CompileAndGet();

    // Version 1.1, every parameter in declaration order, no static samplers.
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC GetDescription() const;
    const std::vector<D3D12_ROOT_PARAMETER1>& GetParameters() const { return mParameters; }

private:
    void CheckDeclaring() const;
    void AddRootView(D3D12_ROOT_PARAMETER_TYPE type, uint32_t shaderRegister, ShaderVisibility visibility);

    ID3D12Device& mDevice;
    const uint32_t mHighestVersion;
    // A list, so that the arrays the parameters point into never move.
    std::list<std::vector<D3D12_DESCRIPTOR_RANGE1>> mRanges;
    std::vector<D3D12_ROOT_PARAMETER1> mParameters;
    Microsoft::WRL::ComPtr<ID3D12RootSignature> mRootSignature;
};

} // namespace ko::render
