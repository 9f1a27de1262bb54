#include <PluginBase/Render/DX12/ConstantsDX12.h>

#include <PluginBase/Exception.h>

#include "Render/DX12/ConstantsInternalDX12.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ko::render {
namespace {

// The entry at the enumeration's value; none outside the table.
template <typename Value, std::size_t N, typename Key>
std::optional<Value> LookUp(const std::array<Value, N>& table, Key key)
{
    const auto index = static_cast<int64_t>(key);
    if (index < 0 || index >= static_cast<int64_t>(N)) {
        return std::nullopt;
    }
    return table[static_cast<std::size_t>(index)];
}

// The entry at the enumeration's value; outside the table throws "Failed to get the DX12 <what>
// for the value of <value>".
template <typename Value, std::size_t N, typename Key>
Value LookUpOrThrow(const std::array<Value, N>& table, Key key, const char* what)
{
    const std::optional<Value> value = LookUp(table, key);
    if (!value) {
        KO_FAIL("Failed to get the DX12 {} for the value of {}", what, static_cast<int64_t>(key));
    }
    return *value;
}

template <typename Value, std::size_t N, typename Key>
Value LookUpOr(const std::array<Value, N>& table, Key key, Value fallback)
{
    return LookUp(table, key).value_or(fallback);
}

// Flag operators of the Windows headers are not constexpr everywhere.
template <typename Flags>
constexpr Flags Combine(Flags first, Flags second)
{
    return static_cast<Flags>(static_cast<uint32_t>(first) | static_cast<uint32_t>(second));
}

// Indexed by Format.
constexpr std::array<DXGI_FORMAT, kFormatCount> kFormats{
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_R32G32B32A32_FLOAT,
    DXGI_FORMAT_R32G32B32A32_UINT,
    DXGI_FORMAT_R32G32B32A32_SINT,
    DXGI_FORMAT_R32G32B32_FLOAT,
    DXGI_FORMAT_R16G16B16A16_FLOAT,
    DXGI_FORMAT_R16G16B16A16_UNORM,
    DXGI_FORMAT_R16G16B16A16_UINT,
    DXGI_FORMAT_R16G16B16A16_SNORM,
    DXGI_FORMAT_R16G16B16A16_SINT,
    DXGI_FORMAT_R32G32_FLOAT,
    DXGI_FORMAT_R32G32_UINT,
    DXGI_FORMAT_R32G32_SINT,
    DXGI_FORMAT_R8G8B8A8_UNORM,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB,
    DXGI_FORMAT_R8G8B8A8_UINT,
    DXGI_FORMAT_R8G8B8A8_SNORM,
    DXGI_FORMAT_R8G8B8A8_SINT,
    DXGI_FORMAT_R16G16_FLOAT,
    DXGI_FORMAT_R16G16_UNORM,
    DXGI_FORMAT_R16G16_UINT,
    DXGI_FORMAT_R16G16_SNORM,
    DXGI_FORMAT_R16G16_SINT,
    DXGI_FORMAT_D32_FLOAT,
    DXGI_FORMAT_R32_FLOAT,
    DXGI_FORMAT_R32_UINT,
    DXGI_FORMAT_R32_SINT,
    DXGI_FORMAT_D24_UNORM_S8_UINT,
    DXGI_FORMAT_X24_TYPELESS_G8_UINT,
    DXGI_FORMAT_R16_FLOAT,
    DXGI_FORMAT_D16_UNORM,
    DXGI_FORMAT_R16_UNORM,
    DXGI_FORMAT_R16_UINT,
    DXGI_FORMAT_R16_SNORM,
    DXGI_FORMAT_R16_SINT,
    DXGI_FORMAT_R8_UNORM,
    DXGI_FORMAT_R8_UINT,
    DXGI_FORMAT_R8_SNORM,
    DXGI_FORMAT_R8_SINT,
    DXGI_FORMAT_A8_UNORM,
    DXGI_FORMAT_B8G8R8A8_UNORM,
    DXGI_FORMAT_B8G8R8A8_UNORM_SRGB,
    DXGI_FORMAT_R8G8_UNORM,
};

// Indexed by MemoryType.
constexpr std::array kHeapTypes{D3D12_HEAP_TYPE_DEFAULT, D3D12_HEAP_TYPE_UPLOAD, D3D12_HEAP_TYPE_READBACK};

// Indexed by DescriptorHeapType.
constexpr std::array kDescriptorHeapTypes{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_DESCRIPTOR_HEAP_TYPE_RTV,
                                          D3D12_DESCRIPTOR_HEAP_TYPE_DSV, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER};

// Indexed by TextureState.
constexpr std::array<D3D12_RESOURCE_STATES, 13> kTextureStates{
    D3D12_RESOURCE_STATE_COMMON,
    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
    D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE,
    Combine(D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
    D3D12_RESOURCE_STATE_RENDER_TARGET,
    D3D12_RESOURCE_STATE_DEPTH_WRITE,
    D3D12_RESOURCE_STATE_DEPTH_READ,
    D3D12_RESOURCE_STATE_COPY_DEST,
    D3D12_RESOURCE_STATE_COPY_SOURCE,
    D3D12_RESOURCE_STATE_RESOLVE_DEST,
    D3D12_RESOURCE_STATE_RESOLVE_SOURCE,
    D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
    D3D12_RESOURCE_STATE_PRESENT,
};

// Indexed by BufferState.
constexpr std::array<D3D12_RESOURCE_STATES, 6> kBufferStates{
    D3D12_RESOURCE_STATE_COMMON,
    D3D12_RESOURCE_STATE_COPY_DEST,
    D3D12_RESOURCE_STATE_COPY_SOURCE,
    D3D12_RESOURCE_STATE_GENERIC_READ,
    Combine(D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
    D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
};

// Indexed by TextureDimension.
constexpr std::array kResourceDimensions{D3D12_RESOURCE_DIMENSION_TEXTURE1D, D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                         D3D12_RESOURCE_DIMENSION_TEXTURE3D};

// Indexed by TextureUsage.
constexpr std::array<D3D12_RESOURCE_FLAGS, 8> kTextureResourceFlags{
    D3D12_RESOURCE_FLAG_NONE,
    D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
    D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
    Combine(D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
    D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
    D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE,
    D3D12_RESOURCE_FLAG_NONE,
};

// Indexed by BufferFlags.
constexpr std::array kBufferResourceFlags{D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
                                          D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE};

// Indexed by PrimitiveTopologyType.
constexpr std::array kPrimitiveTopologyTypes{D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,
                                             D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE};

// Indexed by PrimitiveTopology.
constexpr std::array kPrimitiveTopologies{
    D3D_PRIMITIVE_TOPOLOGY_UNDEFINED,    D3D_PRIMITIVE_TOPOLOGY_POINTLIST,    D3D_PRIMITIVE_TOPOLOGY_LINELIST,
    D3D_PRIMITIVE_TOPOLOGY_LINESTRIP,    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
};

// Indexed by Filter.
constexpr std::array kFilterTypes{D3D12_FILTER_TYPE_POINT, D3D12_FILTER_TYPE_LINEAR};

// Indexed by AddressMode.
constexpr std::array kAddressModes{D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_MIRROR,
                                   D3D12_TEXTURE_ADDRESS_MODE_CLAMP};

// Indexed by IndexFormat.
constexpr std::array kIndexFormats{DXGI_FORMAT_R16_UINT, DXGI_FORMAT_R32_UINT};

// Indexed by DescriptorRangeType.
constexpr std::array kRangeTypes{
    D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_UAV,
    D3D12_DESCRIPTOR_RANGE_TYPE_UAV, D3D12_DESCRIPTOR_RANGE_TYPE_CBV, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER,
};

// Indexed by ShaderVisibility.
constexpr std::array kShaderVisibilities{D3D12_SHADER_VISIBILITY_ALL, D3D12_SHADER_VISIBILITY_VERTEX,
                                         D3D12_SHADER_VISIBILITY_PIXEL};

// Indexed by StencilOp.
constexpr std::array kStencilOps{
    D3D12_STENCIL_OP_KEEP,   D3D12_STENCIL_OP_ZERO, D3D12_STENCIL_OP_REPLACE, D3D12_STENCIL_OP_INCR_SAT,
    D3D12_STENCIL_OP_DECR_SAT, D3D12_STENCIL_OP_INVERT, D3D12_STENCIL_OP_INCR, D3D12_STENCIL_OP_DECR,
};

// Indexed by BlendFactor.
constexpr std::array kBlendFactors{
    D3D12_BLEND_ZERO,       D3D12_BLEND_ONE,           D3D12_BLEND_SRC_COLOR,  D3D12_BLEND_INV_SRC_COLOR,
    D3D12_BLEND_SRC_ALPHA,  D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_DEST_ALPHA, D3D12_BLEND_INV_DEST_ALPHA,
    D3D12_BLEND_DEST_COLOR, D3D12_BLEND_INV_DEST_COLOR,
};

// Indexed by BlendOp.
constexpr std::array kBlendOps{D3D12_BLEND_OP_ADD, D3D12_BLEND_OP_SUBTRACT, D3D12_BLEND_OP_REV_SUBTRACT,
                               D3D12_BLEND_OP_MIN, D3D12_BLEND_OP_MAX};

// Indexed by CullMode.
constexpr std::array kCullModes{D3D12_CULL_MODE_NONE, D3D12_CULL_MODE_FRONT, D3D12_CULL_MODE_BACK};

} // namespace

DXGI_FORMAT GetFormatDX12(Format format)
{
    return LookUpOrThrow(kFormats, format, "format");
}

D3D12_HEAP_TYPE GetHeapTypeDX12(MemoryType memoryType)
{
    return LookUpOrThrow(kHeapTypes, memoryType, "heap type");
}

D3D12_DESCRIPTOR_HEAP_TYPE GetDescriptorHeapTypeDX12(DescriptorHeapType type)
{
    return LookUpOrThrow(kDescriptorHeapTypes, type, "descriptor heap type");
}

D3D12_RESOURCE_STATES GetResourceStateDX12(TextureState state)
{
    return LookUpOrThrow(kTextureStates, state, "resource state");
}

D3D12_RESOURCE_STATES GetResourceStateDX12(BufferState state)
{
    return LookUpOrThrow(kBufferStates, state, "buffer state");
}

D3D12_RESOURCE_DIMENSION GetResourceDiamensionDX12(TextureDimension dimension)
{
    return LookUpOrThrow(kResourceDimensions, dimension, "resource diamension");
}

D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(TextureUsage usage)
{
    return LookUpOrThrow(kTextureResourceFlags, usage, "resource flags");
}

D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(BufferFlags flags)
{
    return LookUpOrThrow(kBufferResourceFlags, flags, "resource flags");
}

D3D12_PRIMITIVE_TOPOLOGY_TYPE GetPrimitiveTopologyTypeDX12(PrimitiveTopologyType type)
{
    return LookUpOrThrow(kPrimitiveTopologyTypes, type, "primitive topology type");
}

D3D12_PRIMITIVE_TOPOLOGY GetPrimitiveTopologyDX12(PrimitiveTopology topology)
{
    return LookUpOrThrow(kPrimitiveTopologies, topology, "primitive topology");
}

bool IsDepthFormatDX12(Format format)
{
    switch (format) {
    case Format::D32Float:
    case Format::D24UnormS8Uint:
    case Format::X24G8Uint:
    case Format::D16Unorm:
        return true;
    default:
        return false;
    }
}

D3D12_FILTER_TYPE GetFilterTypeDX12(Filter filter)
{
    return LookUpOrThrow(kFilterTypes, filter, "texture filter type");
}

D3D12_TEXTURE_ADDRESS_MODE GetTextureAddressModeDX12(AddressMode mode)
{
    return LookUpOrThrow(kAddressModes, mode, "texture address mode");
}

DXGI_FORMAT GetIndexFormatDX12(IndexFormat format)
{
    return LookUpOrThrow(kIndexFormats, format, "index format");
}

D3D12_DESCRIPTOR_RANGE_TYPE GetNativeRangeType(DescriptorRangeType type)
{
    return LookUpOrThrow(kRangeTypes, type, "descriptor range type");
}

D3D12_SHADER_VISIBILITY GetNativeShaderVisibility(ShaderVisibility visibility)
{
    return LookUpOrThrow(kShaderVisibilities, visibility, "shager visibility");
}

D3D12_STENCIL_OP GetStencilOpDX12(StencilOp op)
{
    return LookUpOr(kStencilOps, op, D3D12_STENCIL_OP_KEEP);
}

D3D12_COMPARISON_FUNC GetComparisonFuncDX12(ComparisonFunc func)
{
    const auto value = static_cast<int32_t>(func);
    return value >= 1 && value <= 8 ? static_cast<D3D12_COMPARISON_FUNC>(value) : static_cast<D3D12_COMPARISON_FUNC>(0);
}

D3D12_BLEND GetBlendFactorDX12(BlendFactor factor)
{
    return LookUpOr(kBlendFactors, factor, D3D12_BLEND_ZERO);
}

D3D12_BLEND_OP GetBlendOpDX12(BlendOp op)
{
    return LookUpOr(kBlendOps, op, D3D12_BLEND_OP_ADD);
}

D3D12_FILL_MODE GetFillModeDX12(FillMode mode)
{
    return mode == FillMode::Wireframe ? D3D12_FILL_MODE_WIREFRAME : D3D12_FILL_MODE_SOLID;
}

D3D12_CULL_MODE GetCullModeDX12(CullMode mode)
{
    return LookUpOr(kCullModes, mode, D3D12_CULL_MODE_NONE);
}

} // namespace ko::render
