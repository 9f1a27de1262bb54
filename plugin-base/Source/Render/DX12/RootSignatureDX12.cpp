/*
 * Builds a Direct3D 12 root signature in two phases. First, parameters are declared as descriptor
 * tables or root views. The first CompileAndGet then serializes them and creates the signature,
 * and any declaration after that fails. Each table's ranges are kept in mRanges, because the
 * parameter holds only a pointer to them. Descriptions are always written as version 1.1, and
 * mHighestVersion is passed to the serializer as the highest version it may produce.
 */
#include <PluginBase/Render/DX12/RootSignatureDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

#include "Render/DX12/ConstantsInternalDX12.h"

#include <string_view>
#include <utility>

namespace ko::render {

using Microsoft::WRL::ComPtr;

// On failure this throws with the serializer's own message when it gives one, and otherwise with
// the signature name and the code's name.
ComPtr<ID3DBlob> SerializeRootSignatureDX12(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC& desc, uint32_t highestVersion,
                                            const std::string& name)
{
    ComPtr<ID3DBlob> signature;
    ComPtr<ID3DBlob> error;
    const HRESULT result = D3DX12SerializeVersionedRootSignature(
        &desc, static_cast<D3D_ROOT_SIGNATURE_VERSION>(highestVersion), &signature, &error);
    if (FAILED(result)) {
        if (error) {
            // The text's terminating zero is not part of the message.
            std::string_view text(static_cast<const char*>(error->GetBufferPointer()), error->GetBufferSize());
            while (!text.empty() && text.back() == '\0') {
                text.remove_suffix(1);
            }
            KO_FAIL("{}", text);
        }
        KO_FAIL("Failed to serialize root signature \"{}\": {}", name, HResultToString(result));
    }
    return signature;
}

RootSignatureDX12::RootSignatureDX12(ID3D12Device& device, uint32_t highestVersion, const std::string& name)
    : RootSignature(name)
    , mDevice(device)
    , mHighestVersion(highestVersion)
{
}

void RootSignatureDX12::CheckDeclaring() const
{
    // Once compiled, the created signature no longer follows mParameters, so any declaration after
    // that is refused.
    if (mRootSignature) {
        KO_FAIL("Root signature \"{}\" is already in use: no parameter can be added to it", GetName());
    }
}

void RootSignatureDX12::AddDescriptorTable(const std::vector<RootDescriptorRange>& ranges,
                                           ShaderVisibility visibility)
{
    CheckDeclaring();
    std::vector<D3D12_DESCRIPTOR_RANGE1> nativeRanges;
    nativeRanges.reserve(ranges.size());
    for (const RootDescriptorRange& range : ranges) {
        D3D12_DESCRIPTOR_RANGE1 native{};
        native.RangeType = GetNativeRangeType(range.type);
        native.NumDescriptors = range.count;
        native.BaseShaderRegister = range.baseRegister;
        // Every range and every root view uses register space 0.
        native.RegisterSpace = 0;
        native.Flags = D3D12_DESCRIPTOR_RANGE_FLAG_NONE;
        // Each range follows the previous one in the table: a range of 2 descriptors followed by a
        // range of 3 puts the second range at offset 2.
        native.OffsetInDescriptorsFromTableStart = D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND;
        nativeRanges.push_back(native);
    }
    D3D12_ROOT_PARAMETER1 parameter{};
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.ShaderVisibility = GetNativeShaderVisibility(visibility);
    // mRanges owns the range array that the parameter points at, so it must outlive every use of
    // mParameters, serialization included.
    const std::vector<D3D12_DESCRIPTOR_RANGE1>& stored = mRanges.emplace_back(std::move(nativeRanges));
    parameter.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(stored.size());
    parameter.DescriptorTable.pDescriptorRanges = stored.data();
    mParameters.push_back(parameter);
}

void RootSignatureDX12::AddRootView(D3D12_ROOT_PARAMETER_TYPE type, uint32_t shaderRegister,
                                    ShaderVisibility visibility)
{
    CheckDeclaring();
    D3D12_ROOT_PARAMETER1 parameter{};
    parameter.ParameterType = type;
    parameter.ShaderVisibility = GetNativeShaderVisibility(visibility);
    parameter.Descriptor.ShaderRegister = shaderRegister;
    parameter.Descriptor.RegisterSpace = 0;
    parameter.Descriptor.Flags = D3D12_ROOT_DESCRIPTOR_FLAG_NONE;
    mParameters.push_back(parameter);
}

void RootSignatureDX12::AddRootConstantBufferView(uint32_t shaderRegister, uint32_t, ShaderVisibility visibility)
{
    AddRootView(D3D12_ROOT_PARAMETER_TYPE_CBV, shaderRegister, visibility);
}

void RootSignatureDX12::AddRootShaderResourceBufferView(uint32_t shaderRegister, uint32_t,
                                                        ShaderVisibility visibility)
{
    AddRootView(D3D12_ROOT_PARAMETER_TYPE_SRV, shaderRegister, visibility);
}

void RootSignatureDX12::AddRootUnorderedAccessBufferView(uint32_t shaderRegister, uint32_t,
                                                         ShaderVisibility visibility)
{
    AddRootView(D3D12_ROOT_PARAMETER_TYPE_UAV, shaderRegister, visibility);
}

// The description points into mParameters, so it is only valid until the next declaration; it
// declares no static samplers.
D3D12_VERSIONED_ROOT_SIGNATURE_DESC RootSignatureDX12::GetDescription() const
{
    D3D12_VERSIONED_ROOT_SIGNATURE_DESC desc{};
    desc.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
    desc.Desc_1_1.NumParameters = static_cast<UINT>(mParameters.size());
    desc.Desc_1_1.pParameters = mParameters.data();
    desc.Desc_1_1.NumStaticSamplers = 0;
    desc.Desc_1_1.pStaticSamplers = nullptr;
    desc.Desc_1_1.Flags = kRootSignatureFlagsDX12;
    return desc;
}

ID3D12RootSignature* RootSignatureDX12::CompileAndGet()
{
    // The signature is compiled once, and later calls return the same object.
    if (mRootSignature) {
        return mRootSignature.Get();
    }
    const ComPtr<ID3DBlob> signature = SerializeRootSignatureDX12(GetDescription(), mHighestVersion, GetName());
    ComPtr<ID3D12RootSignature> created;
    KO_CHECK_DX12(&mDevice,
                  mDevice.CreateRootSignature(0, signature->GetBufferPointer(), signature->GetBufferSize(),
                                              IID_PPV_ARGS(&created)),
                  "mDevice.CreateRootSignature(0, signature->GetBufferPointer(), signature->GetBufferSize(), "
                  "IID_PPV_ARGS(&mRootSignature))");
    platform::SetDebugName(created.Get(), Utf8ToWide(GetName()).c_str());
    // Stored only after creation succeeds, so a failed attempt still allows declarations and a
    // later call tries again.
    mRootSignature = std::move(created);
    return mRootSignature.Get();
}

} // namespace ko::render
