#pragma once

#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/GraphicsPipelineState.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

class RenderPass;

// The native description of a graphics pipeline over the given root signature and stages. The input
// elements are written to inputElements, which the description points into. Throws for a missing
// render pass or one of more than 8 colour attachments, and for values outside the native tables.
D3D12_GRAPHICS_PIPELINE_STATE_DESC GetGraphicsPipelineStateDescDX12(
    const GraphicsPipelineStateDescription& description, ID3D12RootSignature* rootSignature,
    const D3D12_SHADER_BYTECODE& vertexShader, const D3D12_SHADER_BYTECODE& pixelShader,
    std::vector<D3D12_INPUT_ELEMENT_DESC>& inputElements);

// Made whole in the constructor; the encoders read the native pipeline, its topology and its stencil
// reference.
class GraphicsPipelineStateDX12 : public GraphicsPipelineState {
public:
    GraphicsPipelineStateDX12(ID3D12Device& device, const std::string& name,
                              const GraphicsPipelineStateDescription& desc);
    // Takes over a native pipeline already made for the description.
    GraphicsPipelineStateDX12(const std::string& name, const GraphicsPipelineStateDescription& desc,
                              Microsoft::WRL::ComPtr<ID3D12PipelineState> pipelineState);

    ID3D12PipelineState* GetNativePipelineState() const { return mPipelineState.Get(); }
    PrimitiveTopology GetPrimitiveTopology() const { return mDescription.primitiveTopology; }
    uint8_t GetStencilReference() const { return mDescription.stencilRef; }

private:
    Microsoft::WRL::ComPtr<ID3D12PipelineState> mPipelineState;
};

class ComputePipelineStateDX12 : public ComputePipelineState {
public:
    ComputePipelineStateDX12(ID3D12Device& device, const std::string& name,
                             const ComputePipelineStateDescription& desc);

    ID3D12PipelineState* GetNativePipelineState() const { return mPipelineState.Get(); }

private:
    const ComputePipelineStateDescription mDescription;
    Microsoft::WRL::ComPtr<ID3D12PipelineState> mPipelineState;
};

} // namespace ko::render
