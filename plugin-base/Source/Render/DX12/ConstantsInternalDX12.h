#pragma once

// The translations that one unit of the back end uses, declared here so that tests reach them.
// Their tables live with the shared ones in ConstantsDX12.cpp.

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/RenderTypes.h>

#include <Platform/DX12/Direct3D12.h>

namespace ko::render {

// Samplers (views unit); both throw for values outside their tables.
D3D12_FILTER_TYPE GetFilterTypeDX12(Filter filter);
D3D12_TEXTURE_ADDRESS_MODE GetTextureAddressModeDX12(AddressMode mode);

// Index buffer views (buffer unit); throws.
DXGI_FORMAT GetIndexFormatDX12(IndexFormat format);

// Root signatures (root-signature unit); both throw, the second with the message spelt "shager".
D3D12_DESCRIPTOR_RANGE_TYPE GetNativeRangeType(DescriptorRangeType type);
D3D12_SHADER_VISIBILITY GetNativeShaderVisibility(ShaderVisibility visibility);

// Pipeline states (pipeline-state unit); values outside the tables fall back without an error.
D3D12_STENCIL_OP GetStencilOpDX12(StencilOp op);                   // KEEP
D3D12_COMPARISON_FUNC GetComparisonFuncDX12(ComparisonFunc func);  // 0
D3D12_BLEND GetBlendFactorDX12(BlendFactor factor);                // ZERO
D3D12_BLEND_OP GetBlendOpDX12(BlendOp op);                         // ADD
D3D12_FILL_MODE GetFillModeDX12(FillMode mode);                    // SOLID
D3D12_CULL_MODE GetCullModeDX12(CullMode mode);                    // NONE

} // namespace ko::render
