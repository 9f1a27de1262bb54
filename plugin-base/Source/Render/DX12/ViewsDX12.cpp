/*
 * Builds Direct3D 12 view and sampler descriptions from the engine's buffer ranges, texture
 * descriptions and sampler settings, throwing through KO_FAIL when a request cannot be expressed.
 * Buffer shader-resource and unordered-access views share one range check, GetBufferViewLayout,
 * which picks a raw or structured layout from the stride and rejects ranges past the buffer end.
 * Texture views take their format and dimension from the texture description and fill only the
 * fields that dimension uses, leaving mip and slice starts at zero. The functions are pure
 * conversions with no shared state, so they can be called in any order.
 */
#include <PluginBase/Render/DX12/ViewsDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

#include "Render/DX12/ConstantsInternalDX12.h"

#include <algorithm>
#include <limits>

namespace ko::render {
namespace {

// A raw view reads the buffer as 32-bit words, so its element size, and the unit of FirstElement
// and NumElements, is four bytes.
constexpr uint64_t kRawElementSize = 4;

// Rounds up to the next multiple of a nonzero alignment; for example RoundUp(300, 256) computes
// (300 + 255) / 256 = 2 and returns 512.
uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The format, element size and flags of a raw (stride 0) or structured buffer view.
struct BufferViewLayout {
    // R32_TYPELESS for raw views and UNKNOWN for structured ones, as Direct3D 12 requires for
    // each.
    DXGI_FORMAT format;
    uint64_t elementSize;
    bool raw;
};

// Checks that the elements lie inside the buffer; all arithmetic in 64 bits, so nothing wraps.
BufferViewLayout GetBufferViewLayout(uint64_t bufferSize, int32_t firstElement, int32_t elementCount, int32_t stride)
{
    if (firstElement < 0 || elementCount < 0 || stride < 0) {
        KO_FAIL("A buffer view cannot start at element {} with {} elements of stride {}", firstElement, elementCount,
                stride);
    }
    // A stride of zero selects a raw view; any positive stride is the byte size of one structured
    // element.
    const BufferViewLayout layout = stride == 0 ? BufferViewLayout{DXGI_FORMAT_R32_TYPELESS, kRawElementSize, true}
                                                : BufferViewLayout{DXGI_FORMAT_UNKNOWN, static_cast<uint64_t>(stride),
                                                                   false};
    // The end is measured from byte 0, so firstElement counts whole elements: first 2 and count 3
    // with stride 16 end at byte 80, which fails for a 64-byte buffer. An empty range (count 0)
    // passes whenever its start lies at or before the buffer end.
    const uint64_t end =
        (static_cast<uint64_t>(firstElement) + static_cast<uint64_t>(elementCount)) * layout.elementSize;
    if (end > bufferSize) {
        KO_FAIL("A buffer view of elements {} to {} of {} bytes ends at byte {}, past the buffer's {} bytes",
                firstElement, static_cast<int64_t>(firstElement) + elementCount, layout.elementSize, end, bufferSize);
    }
    return layout;
}

UINT GetArraySize(const TextureDescription& description)
{
    return static_cast<UINT>(description.depthOrArraySize);
}

UINT GetMipLevels(const TextureDescription& description)
{
    return static_cast<UINT>(description.mipLevels);
}

// Packs the three filter types into a D3D12_FILTER with the API's shift constants, leaving the
// reduction bits zero, which selects standard rather than comparison filtering. If min and mag map
// to D3D12_FILTER_TYPE_LINEAR (1) and mip to POINT (0), the result is 0x10 | 0x4 =
// D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT.
D3D12_FILTER GetBasicFilter(const SamplerDescription& description)
{
    const auto min = static_cast<uint32_t>(GetFilterTypeDX12(description.minFilter));
    const auto mag = static_cast<uint32_t>(GetFilterTypeDX12(description.magFilter));
    const auto mip = static_cast<uint32_t>(GetFilterTypeDX12(description.mipFilter));
    return static_cast<D3D12_FILTER>((min << D3D12_MIN_FILTER_SHIFT) | (mag << D3D12_MAG_FILTER_SHIFT) |
                                     (mip << D3D12_MIP_FILTER_SHIFT));
}

} // namespace

// Narrows a 64-bit size to Direct3D's 32-bit UINT, throwing for negatives and for values above the
// UINT maximum instead of truncating; label names the size in the message.
UINT ToUIntOrThrow(int64_t value, std::string_view label)
{
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<UINT>::max())) {
        KO_FAIL("DX12 {} size {} doesn't fit in UINT.", label, value);
    }
    return static_cast<UINT>(value);
}

D3D12_CONSTANT_BUFFER_VIEW_DESC GetConstantBufferViewDescDX12(D3D12_GPU_VIRTUAL_ADDRESS bufferAddress,
                                                              uint64_t bufferSize, int32_t offset, int32_t size)
{
    // The view must start inside the buffer on an alignment boundary; an offset equal to
    // bufferSize is rejected even though the remainder would be empty.
    if (offset < 0 || static_cast<uint64_t>(offset) % kConstantBufferViewAlignmentDX12 != 0 ||
        static_cast<uint64_t>(offset) >= bufferSize) {
        KO_FAIL("A constant-buffer view cannot start at byte {} of a buffer of {} bytes: it starts inside the "
                "buffer at a multiple of {}",
                offset, bufferSize, kConstantBufferViewAlignmentDX12);
    }
    // A size of zero means the rest of the buffer from offset; any other size is used as given.
    const int64_t requested = size == 0 ? static_cast<int64_t>(bufferSize - static_cast<uint64_t>(offset)) : size;
    const UINT unaligned = ToUIntOrThrow(requested, "CBV size");
    // Direct3D 12 requires SizeInBytes to be a multiple of the alignment, so the size is rounded
    // up and the rounded size must still fit: with an alignment of 256, a 100-byte request at
    // offset 0 of a 200-byte buffer rounds to 256 and is rejected.
    const uint64_t aligned = RoundUp(unaligned, kConstantBufferViewAlignmentDX12);
    if (aligned > bufferSize - static_cast<uint64_t>(offset)) {
        KO_FAIL("A constant-buffer view of {} bytes (rounded up to {}) at byte {} ends past the buffer's {} bytes",
                unaligned, aligned, offset, bufferSize);
    }
    D3D12_CONSTANT_BUFFER_VIEW_DESC desc{};
    desc.BufferLocation = bufferAddress + static_cast<uint64_t>(offset);
    desc.SizeInBytes = static_cast<UINT>(aligned);
    return desc;
}

D3D12_SHADER_RESOURCE_VIEW_DESC GetBufferShaderResourceViewDescDX12(uint64_t bufferSize, int32_t firstElement,
                                                                    int32_t elementCount, int32_t stride)
{
    const BufferViewLayout layout = GetBufferViewLayout(bufferSize, firstElement, elementCount, stride);
    D3D12_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = layout.format;
    desc.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    // The default mapping passes each component through unchanged.
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // For a raw view these counts are in 4-byte words, for a structured view in elements of stride
    // bytes.
    desc.Buffer.FirstElement = static_cast<UINT64>(firstElement);
    desc.Buffer.NumElements = static_cast<UINT>(elementCount);
    desc.Buffer.StructureByteStride = layout.raw ? 0 : static_cast<UINT>(stride);
    desc.Buffer.Flags = layout.raw ? D3D12_BUFFER_SRV_FLAG_RAW : D3D12_BUFFER_SRV_FLAG_NONE;
    return desc;
}

D3D12_UNORDERED_ACCESS_VIEW_DESC GetBufferUnorderedAccessViewDescDX12(uint64_t bufferSize, int32_t firstElement,
                                                                      int32_t elementCount, int32_t stride)
{
    const BufferViewLayout layout = GetBufferViewLayout(bufferSize, firstElement, elementCount, stride);
    D3D12_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = layout.format;
    desc.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    desc.Buffer.FirstElement = static_cast<UINT64>(firstElement);
    desc.Buffer.NumElements = static_cast<UINT>(elementCount);
    desc.Buffer.StructureByteStride = layout.raw ? 0 : static_cast<UINT>(stride);
    // The view carries no append/consume counter, so the counter offset stays zero.
    desc.Buffer.CounterOffsetInBytes = 0;
    desc.Buffer.Flags = layout.raw ? D3D12_BUFFER_UAV_FLAG_RAW : D3D12_BUFFER_UAV_FLAG_NONE;
    return desc;
}

D3D12_SHADER_RESOURCE_VIEW_DESC GetTextureShaderResourceViewDescDX12(const TextureDescription& description)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = GetFormatDX12(description.format);
    // The dimension chosen by GetShaderResourceViewDimensionDX12 decides which union member below
    // is filled; the rest stays zeroed, so MostDetailedMip, FirstArraySlice and
    // ResourceMinLODClamp are zero and the view starts at the first mip and slice.
    desc.ViewDimension = GetShaderResourceViewDimensionDX12(description);
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    switch (desc.ViewDimension) {
    case D3D12_SRV_DIMENSION_TEXTURE1D:
        desc.Texture1D.MipLevels = GetMipLevels(description);
        break;
    case D3D12_SRV_DIMENSION_TEXTURE1DARRAY:
        desc.Texture1DArray.MipLevels = GetMipLevels(description);
        desc.Texture1DArray.ArraySize = GetArraySize(description);
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2D:
        desc.Texture2D.MipLevels = GetMipLevels(description);
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
        desc.Texture2DArray.MipLevels = GetMipLevels(description);
        desc.Texture2DArray.ArraySize = GetArraySize(description);
        break;
    // A multisampled 2D view has no mip or array fields to set.
    case D3D12_SRV_DIMENSION_TEXTURE2DMS:
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY:
        desc.Texture2DMSArray.ArraySize = GetArraySize(description);
        break;
    case D3D12_SRV_DIMENSION_TEXTURE3D:
        desc.Texture3D.MipLevels = GetMipLevels(description);
        break;
    default:
        // Any dimension not listed above throws rather than returning a half-filled description.
        KO_FAIL("Failed to create a texture view due to unsupported SRV diamension");
    }
    return desc;
}

D3D12_UNORDERED_ACCESS_VIEW_DESC GetTextureUnorderedAccessViewDescDX12(const TextureDescription& description)
{
    D3D12_UNORDERED_ACCESS_VIEW_DESC desc{};
    desc.Format = GetFormatDX12(description.format);
    // The two numberings agree for every texture dimension.
    desc.ViewDimension = static_cast<D3D12_UAV_DIMENSION>(GetShaderResourceViewDimensionDX12(description));
    // Each UAV addresses a single mip; MipSlice stays zero from the value initialisation, so the
    // view always covers mip 0.
    switch (desc.ViewDimension) {
    case D3D12_UAV_DIMENSION_TEXTURE1DARRAY:
        desc.Texture1DArray.ArraySize = GetArraySize(description);
        break;
    case D3D12_UAV_DIMENSION_TEXTURE2DARRAY:
        desc.Texture2DArray.ArraySize = GetArraySize(description);
        break;
    case D3D12_UAV_DIMENSION_TEXTURE3D:
        // For 3D textures depthOrArraySize is the depth, so WSize spans every depth slice from
        // FirstWSlice 0.
        desc.Texture3D.WSize = GetArraySize(description);
        break;
    case D3D12_UAV_DIMENSION_TEXTURE2DMSARRAY:
        desc.Texture2DMSArray.ArraySize = GetArraySize(description);
        break;
    case D3D12_UAV_DIMENSION_TEXTURE1D:
    case D3D12_UAV_DIMENSION_TEXTURE2D:
    case D3D12_UAV_DIMENSION_TEXTURE2DMS:
        break;
    default:
        KO_FAIL("Failed to create a texture view due to unsupported UAV diamension");
    }
    return desc;
}

D3D12_RENDER_TARGET_VIEW_DESC GetRenderTargetViewDescDX12(const TextureDescription& description)
{
    D3D12_RENDER_TARGET_VIEW_DESC desc{};
    desc.Format = GetFormatDX12(description.format);
    // The dimension is fixed at 2D whatever the description's dimension, and MipSlice and
    // PlaneSlice stay zero.
    desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    return desc;
}

D3D12_DEPTH_STENCIL_VIEW_DESC GetDepthStencilViewDescDX12(const TextureDescription& description)
{
    D3D12_DEPTH_STENCIL_VIEW_DESC desc{};
    desc.Format = GetFormatDX12(description.format);
    desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    // No read-only flags are set, so the view permits writing both depth and stencil.
    desc.Flags = D3D12_DSV_FLAG_NONE;
    return desc;
}

D3D12_SAMPLER_DESC GetSamplerDescDX12(const SamplerDescription& description)
{
    D3D12_SAMPLER_DESC desc{};
    // An anisotropy of 1 or less uses the per-stage filters; anything above that makes the
    // anisotropic filter replace all three.
    desc.Filter = description.maxAnisotropy <= 1 ? GetBasicFilter(description) : D3D12_FILTER_ANISOTROPIC;
    desc.AddressU = GetTextureAddressModeDX12(description.addressU);
    desc.AddressV = GetTextureAddressModeDX12(description.addressV);
    desc.AddressW = GetTextureAddressModeDX12(description.addressW);
    desc.MipLODBias = 0.0f;
    // Clamped into 0..kMaxAnisotropyDX12, so a negative setting becomes 0 and an oversized one
    // becomes the maximum.
    desc.MaxAnisotropy =
        static_cast<UINT>(std::clamp(description.maxAnisotropy, 0, static_cast<int32_t>(kMaxAnisotropyDX12)));
    // NEVER together with the non-comparison filter means the sampler performs no depth
    // comparison.
    desc.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    desc.MinLOD = 0.0f;
    // A MinLOD of 0 and a MaxLOD of FLT_MAX leave every mip level reachable.
    desc.MaxLOD = D3D12_FLOAT32_MAX;
    return desc;
}

} // namespace ko::render
