/*
 * Builds native graphics and compute pipeline states from abstract descriptions. For graphics,
 * GetGraphicsPipelineStateDescDX12 checks the render pass and translates blend, rasterizer,
 * depth-stencil, input layout and target formats into one D3D12 description, which the constructor
 * then hands to the device. Compute needs only a root signature and a compute shader. Both paths
 * require their shaders to pass CheckEmbeddedDXIL and compile the root signature before creation.
 * A second graphics constructor wraps a native pipeline that already exists.
 */
#include <PluginBase/Render/DX12/PipelineStateDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/RenderPass.h>

#include "Render/DX12/ConstantsInternalDX12.h"

#include <utility>

namespace ko::render {
namespace {

const RenderPassDescription& GetRenderPassDescription(const GraphicsPipelineStateDescription& description)
{
    if (!description.mRenderPass) {
        KO_FAIL("A graphics pipeline needs the render pass it draws in");
    }
    const RenderPassDescription& pass = description.mRenderPass->mDescription;
    // The same bounds apply as for the encoder, keeping the RTVFormats loop within
    // kMaxColorAttachments entries.
    if (pass.colorAttachmentsCount < 0 || pass.colorAttachmentsCount > kMaxColorAttachments) {
        KO_FAIL("A render pass has at most {} colour attachments, not {}", kMaxColorAttachments,
                pass.colorAttachmentsCount);
    }
    return pass;
}

D3D12_BLEND_DESC GetBlendDesc(const GraphicsPipelineStateDescription& description)
{
    // One target description is copied into every render-target slot; with IndependentBlendEnable
    // FALSE, D3D12 reads only slot 0 anyway.
    D3D12_RENDER_TARGET_BLEND_DESC target{};
    target.BlendEnable = description.blendEnable ? TRUE : FALSE;
    target.LogicOpEnable = FALSE;
    target.SrcBlend = GetBlendFactorDX12(description.srcBlend);
    target.DestBlend = GetBlendFactorDX12(description.destBlend);
    target.BlendOp = GetBlendOpDX12(description.blendOp);
    target.SrcBlendAlpha = GetBlendFactorDX12(description.srcBlendAlpha);
    target.DestBlendAlpha = GetBlendFactorDX12(description.destBlendAlpha);
    target.BlendOpAlpha = GetBlendOpDX12(description.blendOpAlpha);
    target.LogicOp = D3D12_LOGIC_OP_NOOP;
    // Every colour channel is written; there is no per-pipeline write mask.
    target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    D3D12_BLEND_DESC blend{};
    blend.AlphaToCoverageEnable = FALSE;
    blend.IndependentBlendEnable = FALSE;
    for (D3D12_RENDER_TARGET_BLEND_DESC& entry : blend.RenderTarget) {
        entry = target;
    }
    return blend;
}

D3D12_RASTERIZER_DESC GetRasterizerDesc(const GraphicsPipelineStateDescription& description)
{
    D3D12_RASTERIZER_DESC rasterizer{};
    rasterizer.FillMode = GetFillModeDX12(description.fillMode);
    rasterizer.CullMode = GetCullModeDX12(description.cullMode);
    rasterizer.FrontCounterClockwise = description.frontFace == FrontFace::CounterClockwise ? TRUE : FALSE;
    // Depth clipping is always on and conservative rasterization off; depth bias and the other
    // fields stay zero.
    rasterizer.DepthClipEnable = TRUE;
    rasterizer.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;
    return rasterizer;
}

D3D12_DEPTH_STENCILOP_DESC GetStencilFace(const StencilFace& face)
{
    D3D12_DEPTH_STENCILOP_DESC native{};
    native.StencilFailOp = GetStencilOpDX12(face.failOp);
    native.StencilDepthFailOp = GetStencilOpDX12(face.depthFailOp);
    native.StencilPassOp = GetStencilOpDX12(face.passOp);
    native.StencilFunc = GetComparisonFuncDX12(face.func);
    return native;
}

D3D12_DEPTH_STENCIL_DESC GetDepthStencilDesc(const GraphicsPipelineStateDescription& description)
{
    D3D12_DEPTH_STENCIL_DESC depthStencil{};
    depthStencil.DepthEnable = description.depthEnable ? TRUE : FALSE;
    depthStencil.DepthWriteMask =
        description.depthWriteEnable ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    depthStencil.DepthFunc = GetComparisonFuncDX12(description.depthFunc);
    depthStencil.StencilEnable = description.stencilEnable ? TRUE : FALSE;
    // Stencil masks are passed through unchanged, even when stencil is disabled.
    depthStencil.StencilReadMask = description.stencilReadMask;
    depthStencil.StencilWriteMask = description.stencilWriteMask;
    depthStencil.FrontFace = GetStencilFace(description.frontFaceStencil);
    depthStencil.BackFace = GetStencilFace(description.backFaceStencil);
    return depthStencil;
}

} // namespace

// inputElements is an output buffer: InputLayout points into its storage, and semantic names point
// into description's strings. Both must stay alive and unchanged until the native pipeline is
// created.
D3D12_GRAPHICS_PIPELINE_STATE_DESC GetGraphicsPipelineStateDescDX12(
    const GraphicsPipelineStateDescription& description, ID3D12RootSignature* rootSignature,
    const D3D12_SHADER_BYTECODE& vertexShader, const D3D12_SHADER_BYTECODE& pixelShader,
    std::vector<D3D12_INPUT_ELEMENT_DESC>& inputElements)
{
    const RenderPassDescription& pass = GetRenderPassDescription(description);
    inputElements.clear();
    for (const InputElement& element : description.inputElements) {
        // Every element is per-vertex data, so instanced input elements cannot be described.
        inputElements.push_back({element.semanticName.c_str(), element.semanticIndex, GetFormatDX12(element.format),
                                 element.inputSlot, element.alignedByteOffset,
                                 D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    }

    D3D12_GRAPHICS_PIPELINE_STATE_DESC psoDesc{};
    psoDesc.InputLayout = {inputElements.data(), static_cast<UINT>(inputElements.size())};
    psoDesc.pRootSignature = rootSignature;
    psoDesc.VS = vertexShader;
    psoDesc.PS = pixelShader;
    psoDesc.BlendState = GetBlendDesc(description);
    // All samples are enabled.
    psoDesc.SampleMask = UINT_MAX;
    psoDesc.RasterizerState = GetRasterizerDesc(description);
    psoDesc.DepthStencilState = GetDepthStencilDesc(description);
    psoDesc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    // Only the topology class is stored here; the encoder sets the exact topology at draw time.
    psoDesc.PrimitiveTopologyType =
        GetPrimitiveTopologyTypeDX12(GetPrimitiveTopologyType(description.primitiveTopology));
    psoDesc.NumRenderTargets = static_cast<UINT>(pass.colorAttachmentsCount);
    for (int32_t i = 0; i < pass.colorAttachmentsCount; ++i) {
        psoDesc.RTVFormats[i] = GetFormatDX12(pass.colorAttachments[static_cast<std::size_t>(i)].format);
    }
    psoDesc.DSVFormat = GetFormatDX12(pass.depthAttachment.format);
    // Sample count and quality come from the render pass, so the pipeline matches only passes with
    // the same settings.
    psoDesc.SampleDesc.Count = static_cast<UINT>(pass.sampleCount);
    psoDesc.SampleDesc.Quality = static_cast<UINT>(pass.sampleQuality);
    psoDesc.NodeMask = 0;
    psoDesc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    return psoDesc;
}

GraphicsPipelineStateDX12::GraphicsPipelineStateDX12(ID3D12Device& device, const std::string& name,
                                                     const GraphicsPipelineStateDescription& desc)
    : GraphicsPipelineState(name, desc)
{
    auto* rootSignature = KO_CHECKED_CAST_NAMED(RootSignatureDX12, RootSignature, "*desc.mRootSignature",
                                                mDescription.mRootSignature);
    const auto* vertexShader =
        KO_CHECKED_CAST_NAMED(ShaderDX12, Shader, "*desc.mVertexShader", mDescription.mVertexShader);
    const auto* pixelShader =
        KO_CHECKED_CAST_NAMED(ShaderDX12, Shader, "*desc.mPixelShader", mDescription.mPixelShader);
    // Both shaders are checked before any native object is created.
    vertexShader->CheckEmbeddedDXIL(GetName());
    pixelShader->CheckEmbeddedDXIL(GetName());
    // The vector is kept local until CreateGraphicsPipelineState returns, because psoDesc points
    // into it.
    std::vector<D3D12_INPUT_ELEMENT_DESC> inputElements;
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC psoDesc =
        GetGraphicsPipelineStateDescDX12(mDescription, rootSignature->CompileAndGet(), vertexShader->GetBytecode(),
                                         pixelShader->GetBytecode(), inputElements);
    KO_CHECK_DX12(&device, device.CreateGraphicsPipelineState(&psoDesc, IID_PPV_ARGS(&mPipelineState)),
                  "mDevice.CreateGraphicsPipelineState( &psoDesc, IID_PPV_ARGS(&mPipelineState))");
    platform::SetDebugName(mPipelineState.Get(), Utf8ToWide(GetName()).c_str());
}

// Wraps an existing native pipeline: nothing is compiled or checked, and no debug name is set.
GraphicsPipelineStateDX12::GraphicsPipelineStateDX12(const std::string& name,
                                                     const GraphicsPipelineStateDescription& desc,
                                                     Microsoft::WRL::ComPtr<ID3D12PipelineState> pipelineState)
    : GraphicsPipelineState(name, desc)
    , mPipelineState(std::move(pipelineState))
{
}

ComputePipelineStateDX12::ComputePipelineStateDX12(ID3D12Device& device, const std::string& name,
                                                   const ComputePipelineStateDescription& desc)
    : ComputePipelineState(name)
    , mDescription(desc)
{
    auto* rootSignature = KO_CHECKED_CAST_NAMED(RootSignatureDX12, RootSignature, "*desc.mRootSignature",
                                                mDescription.mRootSignature);
    const auto* computeShader =
        KO_CHECKED_CAST_NAMED(ShaderDX12, Shader, "*desc.mComputeShader", mDescription.mComputeShader);
    computeShader->CheckEmbeddedDXIL(GetName());
    D3D12_COMPUTE_PIPELINE_STATE_DESC psoDesc{};
    // The root signature is compiled here if needed, before the device call.
    psoDesc.pRootSignature = rootSignature->CompileAndGet();
    psoDesc.CS = computeShader->GetBytecode();
    psoDesc.NodeMask = 0;
    psoDesc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    KO_CHECK_DX12(&device, device.CreateComputePipelineState(&psoDesc, IID_PPV_ARGS(&mPipelineState)),
                  "mDevice.CreateComputePipelineState( &psoDesc, IID_PPV_ARGS(&mPipelineState))");
    platform::SetDebugName(mPipelineState.Get(), Utf8ToWide(GetName()).c_str());
}

} // namespace ko::render
