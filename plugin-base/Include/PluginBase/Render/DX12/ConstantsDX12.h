#pragma once

#include <PluginBase/Render/RenderTypes.h>

#include <Platform/DX12/Direct3D12.h>

// How the Direct3D 12 back end spells the render vocabulary. Every function is pure and rejects a
// value outside its table with ko::Exception (512) "Failed to get the DX12 <what> for the value of
// {}", before anything native is made.
namespace ko::render {

DXGI_FORMAT GetFormatDX12(Format format);
D3D12_HEAP_TYPE GetHeapTypeDX12(MemoryType memoryType);
D3D12_DESCRIPTOR_HEAP_TYPE GetDescriptorHeapTypeDX12(DescriptorHeapType type);
D3D12_RESOURCE_STATES GetResourceStateDX12(TextureState state);
// Its message says "buffer state".
D3D12_RESOURCE_STATES GetResourceStateDX12(BufferState state);
// Its message spells "diamension", as the logs have always read.
D3D12_RESOURCE_DIMENSION GetResourceDiamensionDX12(TextureDimension dimension);
D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(TextureUsage usage);
D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(BufferFlags flags);
D3D12_PRIMITIVE_TOPOLOGY_TYPE GetPrimitiveTopologyTypeDX12(PrimitiveTopologyType type);
D3D12_PRIMITIVE_TOPOLOGY GetPrimitiveTopologyDX12(PrimitiveTopology topology);

// The depth formats, which textures clear as depth and stencil.
bool IsDepthFormatDX12(Format format);

} // namespace ko::render
