#pragma once

#include <PluginBase/Render/RenderTypes.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <string_view>

// The native descriptions of the views and samplers that the device writes into descriptor ranges.
// Pure functions: every check happens here, before a descriptor is written.
namespace ko::render {

// Constant-buffer views start and span multiples of this many bytes.
inline constexpr uint64_t kConstantBufferViewAlignmentDX12 = D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT;
// The largest anisotropy a sampler takes.
inline constexpr uint32_t kMaxAnisotropyDX12 = D3D12_REQ_MAXANISOTROPY;

// The value as a UINT; throws "DX12 {label} size {value} doesn't fit in UINT." outside 0..4294967295.
UINT ToUIntOrThrow(int64_t value, std::string_view label);

// A view of size bytes (0: to the buffer's end) at offset, which must be a multiple of 256; the size
// is rounded up to 256 and must still fit inside the buffer.
D3D12_CONSTANT_BUFFER_VIEW_DESC GetConstantBufferViewDescDX12(D3D12_GPU_VIRTUAL_ADDRESS bufferAddress,
                                                              uint64_t bufferSize, int32_t offset, int32_t size);

// Stride 0 makes a raw view of 32-bit words, otherwise a structured view; the elements must lie
// inside the buffer.
D3D12_SHADER_RESOURCE_VIEW_DESC GetBufferShaderResourceViewDescDX12(uint64_t bufferSize, int32_t firstElement,
                                                                    int32_t elementCount, int32_t stride);
D3D12_UNORDERED_ACCESS_VIEW_DESC GetBufferUnorderedAccessViewDescDX12(uint64_t bufferSize, int32_t firstElement,
                                                                      int32_t elementCount, int32_t stride);

// Every mip level and slice of the texture.
D3D12_SHADER_RESOURCE_VIEW_DESC GetTextureShaderResourceViewDescDX12(const TextureDescription& description);
// Mip level 0 and every slice of the texture.
D3D12_UNORDERED_ACCESS_VIEW_DESC GetTextureUnorderedAccessViewDescDX12(const TextureDescription& description);
// Mip level 0 of a 2D texture.
D3D12_RENDER_TARGET_VIEW_DESC GetRenderTargetViewDescDX12(const TextureDescription& description);
D3D12_DEPTH_STENCIL_VIEW_DESC GetDepthStencilViewDescDX12(const TextureDescription& description);

// The sampler's filters are read only below anisotropy 2; the anisotropy is clamped to 16.
D3D12_SAMPLER_DESC GetSamplerDescDX12(const SamplerDescription& description);

} // namespace ko::render
