/*
 * Translates the backend-neutral render enums into their Direct3D 12 and DXGI values through
 * constexpr ConversionTable instances, each checked at compile time by IsInKeyOrder. Every Get
 * function looks its key up with FindNative. The translations for formats, heaps, descriptor
 * heaps, resource states, dimensions, resource flags, topologies, samplers, index formats and root
 * signatures raise through KO_FAIL when the key is missing. The pipeline-state translations return
 * a fixed fallback instead. Several tables map two neutral values onto one native value, so the
 * mapping cannot be reversed.
 */
#include <PluginBase/Render/DX12/ConstantsDX12.h>

#include <PluginBase/Exception.h>

#include "Render/ConversionTable.h"
#include "Render/DX12/ConstantsInternalDX12.h"

#include <cstdint>

namespace ko::render {
namespace {

// Flag operators of the Windows headers are not constexpr everywhere.
template <typename Flags>
constexpr Flags Combine(Flags first, Flags second)
{
    // Casting both operands to uint32_t and ORing them lets a table entry hold combined native
    // flags inside a constant expression. For example, TextureState::ShaderResource gets the pixel
    // and non-pixel shader-resource bits together.
    return static_cast<Flags>(static_cast<uint32_t>(first) | static_cast<uint32_t>(second));
}

// The translated value as a number for the messages of the translations that throw.
template <typename Key>
int64_t ValueOf(Key key)
{
    // Widens any of the neutral enums to int64_t, so the {} placeholders of KO_FAIL receive a
    // plain number whatever the enum's underlying type is.
    return static_cast<int64_t>(key);
}

// The table is sized by kFormatCount, so adding an entry here needs that count to change with it.
// Format::Unknown has an entry, so it translates to DXGI_FORMAT_UNKNOWN instead of throwing.
constexpr ConversionTable<Format, DXGI_FORMAT, kFormatCount> kFormats{{
    {Format::Unknown, DXGI_FORMAT_UNKNOWN},
    {Format::RGBA32Float, DXGI_FORMAT_R32G32B32A32_FLOAT},
    {Format::RGBA32Uint, DXGI_FORMAT_R32G32B32A32_UINT},
    {Format::RGBA32Sint, DXGI_FORMAT_R32G32B32A32_SINT},
    {Format::RGB32Float, DXGI_FORMAT_R32G32B32_FLOAT},
    {Format::RGBA16Float, DXGI_FORMAT_R16G16B16A16_FLOAT},
    {Format::RGBA16Unorm, DXGI_FORMAT_R16G16B16A16_UNORM},
    {Format::RGBA16Uint, DXGI_FORMAT_R16G16B16A16_UINT},
    {Format::RGBA16Snorm, DXGI_FORMAT_R16G16B16A16_SNORM},
    {Format::RGBA16Sint, DXGI_FORMAT_R16G16B16A16_SINT},
    {Format::RG32Float, DXGI_FORMAT_R32G32_FLOAT},
    {Format::RG32Uint, DXGI_FORMAT_R32G32_UINT},
    {Format::RG32Sint, DXGI_FORMAT_R32G32_SINT},
    {Format::RGBA8Unorm, DXGI_FORMAT_R8G8B8A8_UNORM},
    {Format::RGBA8UnormSrgb, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {Format::RGBA8Uint, DXGI_FORMAT_R8G8B8A8_UINT},
    {Format::RGBA8Snorm, DXGI_FORMAT_R8G8B8A8_SNORM},
    {Format::RGBA8Sint, DXGI_FORMAT_R8G8B8A8_SINT},
    {Format::RG16Float, DXGI_FORMAT_R16G16_FLOAT},
    {Format::RG16Unorm, DXGI_FORMAT_R16G16_UNORM},
    {Format::RG16Uint, DXGI_FORMAT_R16G16_UINT},
    {Format::RG16Snorm, DXGI_FORMAT_R16G16_SNORM},
    {Format::RG16Sint, DXGI_FORMAT_R16G16_SINT},
    {Format::D32Float, DXGI_FORMAT_D32_FLOAT},
    {Format::R32Float, DXGI_FORMAT_R32_FLOAT},
    {Format::R32Uint, DXGI_FORMAT_R32_UINT},
    {Format::R32Sint, DXGI_FORMAT_R32_SINT},
    {Format::D24UnormS8Uint, DXGI_FORMAT_D24_UNORM_S8_UINT},
    {Format::X24G8Uint, DXGI_FORMAT_X24_TYPELESS_G8_UINT},
    {Format::R16Float, DXGI_FORMAT_R16_FLOAT},
    {Format::D16Unorm, DXGI_FORMAT_D16_UNORM},
    {Format::R16Unorm, DXGI_FORMAT_R16_UNORM},
    {Format::R16Uint, DXGI_FORMAT_R16_UINT},
    {Format::R16Snorm, DXGI_FORMAT_R16_SNORM},
    {Format::R16Sint, DXGI_FORMAT_R16_SINT},
    {Format::R8Unorm, DXGI_FORMAT_R8_UNORM},
    {Format::R8Uint, DXGI_FORMAT_R8_UINT},
    {Format::R8Snorm, DXGI_FORMAT_R8_SNORM},
    {Format::R8Sint, DXGI_FORMAT_R8_SINT},
    {Format::A8Unorm, DXGI_FORMAT_A8_UNORM},
    {Format::BGRA8Unorm, DXGI_FORMAT_B8G8R8A8_UNORM},
    {Format::BGRA8UnormSrgb, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB},
    {Format::RG8Unorm, DXGI_FORMAT_R8G8_UNORM},
}};
// The build stops if IsInKeyOrder rejects this table's order, so a new entry has to be placed
// where that check accepts it; the same holds for every table below.
static_assert(IsInKeyOrder(kFormats));

// Only these three memory types translate; any other MemoryType value makes GetHeapTypeDX12 throw.
constexpr ConversionTable<MemoryType, D3D12_HEAP_TYPE, 3> kHeapTypes{{
    {MemoryType::GpuOnly, D3D12_HEAP_TYPE_DEFAULT},
    {MemoryType::Upload, D3D12_HEAP_TYPE_UPLOAD},
    {MemoryType::ReadBack, D3D12_HEAP_TYPE_READBACK},
}};
static_assert(IsInKeyOrder(kHeapTypes));

constexpr ConversionTable<DescriptorHeapType, D3D12_DESCRIPTOR_HEAP_TYPE, 4> kDescriptorHeapTypes{{
    {DescriptorHeapType::CbvSrvUav, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV},
    {DescriptorHeapType::RenderTarget, D3D12_DESCRIPTOR_HEAP_TYPE_RTV},
    {DescriptorHeapType::DepthStencil, D3D12_DESCRIPTOR_HEAP_TYPE_DSV},
    {DescriptorHeapType::Sampler, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER},
}};
static_assert(IsInKeyOrder(kDescriptorHeapTypes));

// TextureState::ShaderResource is the OR of the pixel and non-pixel shader-resource states, so a
// texture in that state can be read by every shader stage. Each of the other twelve entries maps
// to a single native state.
constexpr ConversionTable<TextureState, D3D12_RESOURCE_STATES, 13> kTextureStates{{
    {TextureState::Common, D3D12_RESOURCE_STATE_COMMON},
    {TextureState::PixelShaderResource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE},
    {TextureState::NonPixelShaderResource, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE},
    {TextureState::ShaderResource,
     Combine(D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE)},
    {TextureState::RenderTarget, D3D12_RESOURCE_STATE_RENDER_TARGET},
    {TextureState::DepthWrite, D3D12_RESOURCE_STATE_DEPTH_WRITE},
    {TextureState::DepthRead, D3D12_RESOURCE_STATE_DEPTH_READ},
    {TextureState::CopyDest, D3D12_RESOURCE_STATE_COPY_DEST},
    {TextureState::CopySource, D3D12_RESOURCE_STATE_COPY_SOURCE},
    {TextureState::ResolveDest, D3D12_RESOURCE_STATE_RESOLVE_DEST},
    {TextureState::ResolveSource, D3D12_RESOURCE_STATE_RESOLVE_SOURCE},
    {TextureState::UnorderedAccess, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
    {TextureState::Present, D3D12_RESOURCE_STATE_PRESENT},
}};
static_assert(IsInKeyOrder(kTextureStates));

// BufferState::IndirectArgument also carries NON_PIXEL_SHADER_RESOURCE, so a buffer holding
// indirect arguments stays readable by non-pixel stages without another transition.
constexpr ConversionTable<BufferState, D3D12_RESOURCE_STATES, 6> kBufferStates{{
    {BufferState::Common, D3D12_RESOURCE_STATE_COMMON},
    {BufferState::CopyDest, D3D12_RESOURCE_STATE_COPY_DEST},
    {BufferState::CopySource, D3D12_RESOURCE_STATE_COPY_SOURCE},
    {BufferState::GenericRead, D3D12_RESOURCE_STATE_GENERIC_READ},
    {BufferState::IndirectArgument,
     Combine(D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE)},
    {BufferState::UnorderedAccess, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
}};
static_assert(IsInKeyOrder(kBufferStates));

// Only the three texture dimensions are listed; no other TextureDimension value translates.
constexpr ConversionTable<TextureDimension, D3D12_RESOURCE_DIMENSION, 3> kResourceDimensions{{
    {TextureDimension::Texture1D, D3D12_RESOURCE_DIMENSION_TEXTURE1D},
    {TextureDimension::Texture2D, D3D12_RESOURCE_DIMENSION_TEXTURE2D},
    {TextureDimension::Texture3D, D3D12_RESOURCE_DIMENSION_TEXTURE3D},
}};
static_assert(IsInKeyOrder(kResourceDimensions));

// Two pairs share a native value. RenderTarget and RenderTargetOnly both only allow render
// targets, and ShaderResource and ShaderResourceCopySource both give no flags, so the native flags
// cannot tell either pair apart. CopyOnly denies shader-resource views.
constexpr ConversionTable<TextureUsage, D3D12_RESOURCE_FLAGS, 8> kTextureResourceFlags{{
    {TextureUsage::ShaderResource, D3D12_RESOURCE_FLAG_NONE},
    {TextureUsage::RenderTarget, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET},
    {TextureUsage::RenderTargetOnly, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET},
    {TextureUsage::RenderTargetUnorderedAccess,
     Combine(D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS)},
    {TextureUsage::DepthStencil, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL},
    {TextureUsage::UnorderedAccess, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
    {TextureUsage::CopyOnly, D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE},
    {TextureUsage::ShaderResourceCopySource, D3D12_RESOURCE_FLAG_NONE},
}};
static_assert(IsInKeyOrder(kTextureResourceFlags));

// GetResourceFlagsDX12(BufferFlags) looks up the exact value, so only these three values translate
// and any other value throws.
constexpr ConversionTable<BufferFlags, D3D12_RESOURCE_FLAGS, 3> kBufferResourceFlags{{
    {BufferFlags::None, D3D12_RESOURCE_FLAG_NONE},
    {BufferFlags::AllowUnorderedAccess, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
    {BufferFlags::DenyShaderResource, D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE},
}};
static_assert(IsInKeyOrder(kBufferResourceFlags));

constexpr ConversionTable<PrimitiveTopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE, 3> kPrimitiveTopologyTypes{{
    {PrimitiveTopologyType::Point, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT},
    {PrimitiveTopologyType::Line, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE},
    {PrimitiveTopologyType::Triangle, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE},
}};
static_assert(IsInKeyOrder(kPrimitiveTopologyTypes));

// Undefined translates to D3D_PRIMITIVE_TOPOLOGY_UNDEFINED instead of throwing, so only values
// outside these six fail.
constexpr ConversionTable<PrimitiveTopology, D3D_PRIMITIVE_TOPOLOGY, 6> kPrimitiveTopologies{{
    {PrimitiveTopology::Undefined, D3D_PRIMITIVE_TOPOLOGY_UNDEFINED},
    {PrimitiveTopology::PointList, D3D_PRIMITIVE_TOPOLOGY_POINTLIST},
    {PrimitiveTopology::LineList, D3D_PRIMITIVE_TOPOLOGY_LINELIST},
    {PrimitiveTopology::LineStrip, D3D_PRIMITIVE_TOPOLOGY_LINESTRIP},
    {PrimitiveTopology::TriangleList, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
    {PrimitiveTopology::TriangleStrip, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP},
}};
static_assert(IsInKeyOrder(kPrimitiveTopologies));

// Only Nearest and Linear are listed, so GetFilterTypeDX12 can return nothing but the point and
// linear filter types.
constexpr ConversionTable<Filter, D3D12_FILTER_TYPE, 2> kFilterTypes{{
    {Filter::Nearest, D3D12_FILTER_TYPE_POINT},
    {Filter::Linear, D3D12_FILTER_TYPE_LINEAR},
}};
static_assert(IsInKeyOrder(kFilterTypes));

constexpr ConversionTable<AddressMode, D3D12_TEXTURE_ADDRESS_MODE, 3> kAddressModes{{
    {AddressMode::Wrap, D3D12_TEXTURE_ADDRESS_MODE_WRAP},
    {AddressMode::Mirror, D3D12_TEXTURE_ADDRESS_MODE_MIRROR},
    {AddressMode::Clamp, D3D12_TEXTURE_ADDRESS_MODE_CLAMP},
}};
static_assert(IsInKeyOrder(kAddressModes));

// Uint16 and Uint32 map to the same single-channel unsigned DXGI formats that R16Uint and R32Uint
// get in kFormats.
constexpr ConversionTable<IndexFormat, DXGI_FORMAT, 2> kIndexFormats{{
    {IndexFormat::Uint16, DXGI_FORMAT_R16_UINT},
    {IndexFormat::Uint32, DXGI_FORMAT_R32_UINT},
}};
static_assert(IsInKeyOrder(kIndexFormats));

// The texture and buffer kinds of the same view collapse onto one native range type, SRV or UAV.
// The returned range type therefore does not say which resource kind a range expects.
constexpr ConversionTable<DescriptorRangeType, D3D12_DESCRIPTOR_RANGE_TYPE, 6> kRangeTypes{{
    {DescriptorRangeType::TextureShaderResource, D3D12_DESCRIPTOR_RANGE_TYPE_SRV},
    {DescriptorRangeType::BufferShaderResource, D3D12_DESCRIPTOR_RANGE_TYPE_SRV},
    {DescriptorRangeType::BufferUnorderedAccess, D3D12_DESCRIPTOR_RANGE_TYPE_UAV},
    {DescriptorRangeType::TextureUnorderedAccess, D3D12_DESCRIPTOR_RANGE_TYPE_UAV},
    {DescriptorRangeType::ConstantBuffer, D3D12_DESCRIPTOR_RANGE_TYPE_CBV},
    {DescriptorRangeType::Sampler, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER},
}};
static_assert(IsInKeyOrder(kRangeTypes));

// Only All, Vertex and Pixel are listed; any other ShaderVisibility value throws in
// GetNativeShaderVisibility.
constexpr ConversionTable<ShaderVisibility, D3D12_SHADER_VISIBILITY, 3> kShaderVisibilities{{
    {ShaderVisibility::All, D3D12_SHADER_VISIBILITY_ALL},
    {ShaderVisibility::Vertex, D3D12_SHADER_VISIBILITY_VERTEX},
    {ShaderVisibility::Pixel, D3D12_SHADER_VISIBILITY_PIXEL},
}};
static_assert(IsInKeyOrder(kShaderVisibilities));

constexpr ConversionTable<StencilOp, D3D12_STENCIL_OP, 8> kStencilOps{{
    {StencilOp::Keep, D3D12_STENCIL_OP_KEEP},
    {StencilOp::Zero, D3D12_STENCIL_OP_ZERO},
    {StencilOp::Replace, D3D12_STENCIL_OP_REPLACE},
    {StencilOp::IncrSat, D3D12_STENCIL_OP_INCR_SAT},
    {StencilOp::DecrSat, D3D12_STENCIL_OP_DECR_SAT},
    {StencilOp::Invert, D3D12_STENCIL_OP_INVERT},
    {StencilOp::Incr, D3D12_STENCIL_OP_INCR},
    {StencilOp::Decr, D3D12_STENCIL_OP_DECR},
}};
static_assert(IsInKeyOrder(kStencilOps));

// ComparisonFunc::None maps to the raw value 0, which is not one of the named functions listed
// here. GetComparisonFuncDX12 returns that same 0 for keys outside the table, so an unknown value
// gives the same result as None.
constexpr ConversionTable<ComparisonFunc, D3D12_COMPARISON_FUNC, 9> kComparisonFuncs{{
    {ComparisonFunc::None, static_cast<D3D12_COMPARISON_FUNC>(0)},
    {ComparisonFunc::Never, D3D12_COMPARISON_FUNC_NEVER},
    {ComparisonFunc::Less, D3D12_COMPARISON_FUNC_LESS},
    {ComparisonFunc::Equal, D3D12_COMPARISON_FUNC_EQUAL},
    {ComparisonFunc::LessEqual, D3D12_COMPARISON_FUNC_LESS_EQUAL},
    {ComparisonFunc::Greater, D3D12_COMPARISON_FUNC_GREATER},
    {ComparisonFunc::NotEqual, D3D12_COMPARISON_FUNC_NOT_EQUAL},
    {ComparisonFunc::GreaterEqual, D3D12_COMPARISON_FUNC_GREATER_EQUAL},
    {ComparisonFunc::Always, D3D12_COMPARISON_FUNC_ALWAYS},
}};
static_assert(IsInKeyOrder(kComparisonFuncs));

constexpr ConversionTable<BlendFactor, D3D12_BLEND, 10> kBlendFactors{{
    {BlendFactor::Zero, D3D12_BLEND_ZERO},
    {BlendFactor::One, D3D12_BLEND_ONE},
    {BlendFactor::SrcColor, D3D12_BLEND_SRC_COLOR},
    {BlendFactor::InvSrcColor, D3D12_BLEND_INV_SRC_COLOR},
    {BlendFactor::SrcAlpha, D3D12_BLEND_SRC_ALPHA},
    {BlendFactor::InvSrcAlpha, D3D12_BLEND_INV_SRC_ALPHA},
    {BlendFactor::DestAlpha, D3D12_BLEND_DEST_ALPHA},
    {BlendFactor::InvDestAlpha, D3D12_BLEND_INV_DEST_ALPHA},
    {BlendFactor::DestColor, D3D12_BLEND_DEST_COLOR},
    {BlendFactor::InvDestColor, D3D12_BLEND_INV_DEST_COLOR},
}};
static_assert(IsInKeyOrder(kBlendFactors));

constexpr ConversionTable<BlendOp, D3D12_BLEND_OP, 5> kBlendOps{{
    {BlendOp::Add, D3D12_BLEND_OP_ADD},
    {BlendOp::Subtract, D3D12_BLEND_OP_SUBTRACT},
    {BlendOp::RevSubtract, D3D12_BLEND_OP_REV_SUBTRACT},
    {BlendOp::Min, D3D12_BLEND_OP_MIN},
    {BlendOp::Max, D3D12_BLEND_OP_MAX},
}};
static_assert(IsInKeyOrder(kBlendOps));

constexpr ConversionTable<FillMode, D3D12_FILL_MODE, 2> kFillModes{{
    {FillMode::Solid, D3D12_FILL_MODE_SOLID},
    {FillMode::Wireframe, D3D12_FILL_MODE_WIREFRAME},
}};
static_assert(IsInKeyOrder(kFillModes));

constexpr ConversionTable<CullMode, D3D12_CULL_MODE, 3> kCullModes{{
    {CullMode::None, D3D12_CULL_MODE_NONE},
    {CullMode::Front, D3D12_CULL_MODE_FRONT},
    {CullMode::Back, D3D12_CULL_MODE_BACK},
}};
static_assert(IsInKeyOrder(kCullModes));

} // namespace

// Each translation that throws raises its exception itself, so that the text names it.

DXGI_FORMAT GetFormatDX12(Format format)
{
    // FindNative yields an empty result for a key outside kFormats. The dereference is reached
    // only when a value is present; otherwise KO_FAIL raises with the key printed as a number by
    // ValueOf. Every throwing translation below follows this pattern.
    if (const auto native = FindNative(kFormats, format)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 format for the value of {}", ValueOf(format));
}

D3D12_HEAP_TYPE GetHeapTypeDX12(MemoryType memoryType)
{
    if (const auto native = FindNative(kHeapTypes, memoryType)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 heap type for the value of {}", ValueOf(memoryType));
}

D3D12_DESCRIPTOR_HEAP_TYPE GetDescriptorHeapTypeDX12(DescriptorHeapType type)
{
    if (const auto native = FindNative(kDescriptorHeapTypes, type)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 descriptor heap type for the value of {}", ValueOf(type));
}

D3D12_RESOURCE_STATES GetResourceStateDX12(TextureState state)
{
    if (const auto native = FindNative(kTextureStates, state)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 resource state for the value of {}", ValueOf(state));
}

// This overload is chosen by argument type against the TextureState one. Its message says buffer
// state, so the two failures can be told apart.
D3D12_RESOURCE_STATES GetResourceStateDX12(BufferState state)
{
    if (const auto native = FindNative(kBufferStates, state)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 buffer state for the value of {}", ValueOf(state));
}

D3D12_RESOURCE_DIMENSION GetResourceDiamensionDX12(TextureDimension dimension)
{
    if (const auto native = FindNative(kResourceDimensions, dimension)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 resource diamension for the value of {}", ValueOf(dimension));
}

D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(TextureUsage usage)
{
    if (const auto native = FindNative(kTextureResourceFlags, usage)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 resource flags for the value of {}", ValueOf(usage));
}

D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(BufferFlags flags)
{
    if (const auto native = FindNative(kBufferResourceFlags, flags)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 resource flags for the value of {}", ValueOf(flags));
}

D3D12_PRIMITIVE_TOPOLOGY_TYPE GetPrimitiveTopologyTypeDX12(PrimitiveTopologyType type)
{
    if (const auto native = FindNative(kPrimitiveTopologyTypes, type)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 primitive topology type for the value of {}", ValueOf(type));
}

D3D12_PRIMITIVE_TOPOLOGY GetPrimitiveTopologyDX12(PrimitiveTopology topology)
{
    if (const auto native = FindNative(kPrimitiveTopologies, topology)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 primitive topology for the value of {}", ValueOf(topology));
}

// Answered by a switch rather than kFormats, so a new depth format needs a case here as well as a
// table entry. X24G8Uint counts too, so the test covers the formats of depth-stencil data, not
// only those whose name starts with D.
bool IsDepthFormatDX12(Format format)
{
    switch (format) {
    case Format::D32Float:
    case Format::D24UnormS8Uint:
    case Format::X24G8Uint:
    case Format::D16Unorm:
        return true;
    // Every other format, Unknown included, is reported as not depth.
    default:
        return false;
    }
}

D3D12_FILTER_TYPE GetFilterTypeDX12(Filter filter)
{
    if (const auto native = FindNative(kFilterTypes, filter)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 texture filter type for the value of {}", ValueOf(filter));
}

D3D12_TEXTURE_ADDRESS_MODE GetTextureAddressModeDX12(AddressMode mode)
{
    if (const auto native = FindNative(kAddressModes, mode)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 texture address mode for the value of {}", ValueOf(mode));
}

DXGI_FORMAT GetIndexFormatDX12(IndexFormat format)
{
    if (const auto native = FindNative(kIndexFormats, format)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 index format for the value of {}", ValueOf(format));
}

D3D12_DESCRIPTOR_RANGE_TYPE GetNativeRangeType(DescriptorRangeType type)
{
    if (const auto native = FindNative(kRangeTypes, type)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 descriptor range type for the value of {}", ValueOf(type));
}

D3D12_SHADER_VISIBILITY GetNativeShaderVisibility(ShaderVisibility visibility)
{
    if (const auto native = FindNative(kShaderVisibilities, visibility)) {
        return *native;
    }
    KO_FAIL("Failed to get the DX12 shager visibility for the value of {}", ValueOf(visibility));
}

// This translation never throws. A StencilOp outside kStencilOps gets KEEP, the same value
// StencilOp::Keep maps to, so an unknown op cannot be told from Keep.
D3D12_STENCIL_OP GetStencilOpDX12(StencilOp op)
{
    return FindNative(kStencilOps, op).value_or(D3D12_STENCIL_OP_KEEP);
}

D3D12_COMPARISON_FUNC GetComparisonFuncDX12(ComparisonFunc func)
{
    return FindNative(kComparisonFuncs, func).value_or(static_cast<D3D12_COMPARISON_FUNC>(0));
}

D3D12_BLEND GetBlendFactorDX12(BlendFactor factor)
{
    // The fallback ZERO is what BlendFactor::Zero maps to, so an unknown factor blends as if Zero
    // were chosen.
    return FindNative(kBlendFactors, factor).value_or(D3D12_BLEND_ZERO);
}

D3D12_BLEND_OP GetBlendOpDX12(BlendOp op)
{
    // An unknown op gives ADD, the same result as BlendOp::Add.
    return FindNative(kBlendOps, op).value_or(D3D12_BLEND_OP_ADD);
}

D3D12_FILL_MODE GetFillModeDX12(FillMode mode)
{
    // An unknown mode gives SOLID, the same result as FillMode::Solid.
    return FindNative(kFillModes, mode).value_or(D3D12_FILL_MODE_SOLID);
}

D3D12_CULL_MODE GetCullModeDX12(CullMode mode)
{
    // An unknown mode gives NONE, the same result as CullMode::None, so an out-of-range value
    // turns culling off rather than failing.
    return FindNative(kCullModes, mode).value_or(D3D12_CULL_MODE_NONE);
}

} // namespace ko::render
