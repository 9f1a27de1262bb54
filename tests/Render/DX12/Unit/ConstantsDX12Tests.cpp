/*
 * Checks the enum translations from the renderer's own types to DXGI and D3D12 values, one table
 * at a time. ExpectRows feeds each key to a translation and compares the result with the expected
 * native value. ExpectRefused feeds values that have no row and expects an Exception whose message
 * names both the function and the value. Most translations throw on unknown values, while the
 * pipeline-state ones fall back to a default. IsDepthFormatDX12 is checked against every format
 * value below kFormatCount.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>

#include "Render/DX12/ConstantsInternalDX12.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A list of pairs rather than a map, so the rows stay in the order written and the out-of-range
// keys below can sit next to their fallbacks.
template <typename Key, typename Native>
using Rows = std::vector<std::pair<Key, Native>>;

// Translate is any callable, so overloaded functions can be wrapped in lambdas that pick one
// overload. Key and Native are given explicitly because a braced list cannot deduce them.
template <typename Key, typename Native, typename Translate>
void ExpectRows(Translate translate, const Rows<Key, Native>& rows)
{
    for (const auto& [key, native] : rows) {
        // The key is printed as int64_t, so a failing row shows its number whether the enum's
        // underlying type is signed or unsigned.
        EXPECT_EQ(translate(key), native) << "value " << static_cast<int64_t>(key);
    }
}

// The message of a translation without a row names the translation and the value.
template <typename Key, typename Translate>
void ExpectRefused(Translate translate, const std::string& function, const std::string& what,
                   std::vector<int32_t> values)
{
    for (int32_t value : values) {
        // The expected text includes the prefix with the qualified function name. A throw with the
        // same message from another function therefore does not match.
        const std::string text = "Throw in function ko::render::" + function +
                                 "() with message \"Failed to get the DX12 " + what + " for the value of " +
                                 std::to_string(value) + "\"";
        // The cast reaches values with no enumerator, negative ones included.
        EXPECT_THAT([&] { translate(static_cast<Key>(value)); }, ThrowsMessage<Exception>(HasSubstr(text)));
    }
}

TEST(ConstantsDX12Test, FormatsTranslateByNameAndTheRestIsRefused)
{
    // Each enumerator maps to the DXGI format of the same channels and encoding. X24G8Uint maps to
    // the typeless-depth view of the stencil bits.
    ExpectRows<Format, DXGI_FORMAT>(GetFormatDX12, {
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
    });
    // The third argument is the noun the function uses in its own message, here "format".
    ExpectRefused<Format>(GetFormatDX12, "GetFormatDX12", "format", {43, 255});
}

TEST(ConstantsDX12Test, ResourceTablesTranslateByNameAndTheRestIsRefused)
{
    // GpuOnly maps to the default heap. Upload and ReadBack keep their D3D12 names.
    ExpectRows<MemoryType, D3D12_HEAP_TYPE>(GetHeapTypeDX12, {
        {MemoryType::GpuOnly, D3D12_HEAP_TYPE_DEFAULT},
        {MemoryType::Upload, D3D12_HEAP_TYPE_UPLOAD},
        {MemoryType::ReadBack, D3D12_HEAP_TYPE_READBACK},
    });
    // -1 shows that negative values are refused, as well as values past the table.
    ExpectRefused<MemoryType>(GetHeapTypeDX12, "GetHeapTypeDX12", "heap type", {3, -1});

    ExpectRows<DescriptorHeapType, D3D12_DESCRIPTOR_HEAP_TYPE>(GetDescriptorHeapTypeDX12, {
        {DescriptorHeapType::CbvSrvUav, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV},
        {DescriptorHeapType::RenderTarget, D3D12_DESCRIPTOR_HEAP_TYPE_RTV},
        {DescriptorHeapType::DepthStencil, D3D12_DESCRIPTOR_HEAP_TYPE_DSV},
        {DescriptorHeapType::Sampler, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER},
    });
    // All four heap types have a row, and 4 is refused.
    ExpectRefused<DescriptorHeapType>(GetDescriptorHeapTypeDX12, "GetDescriptorHeapTypeDX12", "descriptor heap type",
                                      {4});

    // GetResourceStateDX12 is overloaded for TextureState and BufferState, so each lambda fixes
    // one overload for the template.
    const auto textureState = [](TextureState state) { return GetResourceStateDX12(state); };
    // ShaderResource maps to the state that combines both shader-resource states.
    ExpectRows<TextureState, D3D12_RESOURCE_STATES>(textureState, {
        {TextureState::Common, D3D12_RESOURCE_STATE_COMMON},
        {TextureState::PixelShaderResource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE},
        {TextureState::NonPixelShaderResource, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE},
        {TextureState::ShaderResource, D3D12_RESOURCE_STATE_ALL_SHADER_RESOURCE},
        {TextureState::RenderTarget, D3D12_RESOURCE_STATE_RENDER_TARGET},
        {TextureState::DepthWrite, D3D12_RESOURCE_STATE_DEPTH_WRITE},
        {TextureState::DepthRead, D3D12_RESOURCE_STATE_DEPTH_READ},
        {TextureState::CopyDest, D3D12_RESOURCE_STATE_COPY_DEST},
        {TextureState::CopySource, D3D12_RESOURCE_STATE_COPY_SOURCE},
        {TextureState::ResolveDest, D3D12_RESOURCE_STATE_RESOLVE_DEST},
        {TextureState::ResolveSource, D3D12_RESOURCE_STATE_RESOLVE_SOURCE},
        {TextureState::UnorderedAccess, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
        {TextureState::Present, D3D12_RESOURCE_STATE_PRESENT},
    });
    // Both overloads report the same function name, but the texture overload says "resource state"
    // and the buffer overload says "buffer state".
    ExpectRefused<TextureState>(textureState, "GetResourceStateDX12", "resource state", {13});

    const auto bufferState = [](BufferState state) { return GetResourceStateDX12(state); };
    // IndirectArgument maps to two states combined. The OR of two enumerators is an integer, hence
    // the cast back to D3D12_RESOURCE_STATES.
    ExpectRows<BufferState, D3D12_RESOURCE_STATES>(bufferState, {
        {BufferState::Common, D3D12_RESOURCE_STATE_COMMON},
        {BufferState::CopyDest, D3D12_RESOURCE_STATE_COPY_DEST},
        {BufferState::CopySource, D3D12_RESOURCE_STATE_COPY_SOURCE},
        {BufferState::GenericRead, D3D12_RESOURCE_STATE_GENERIC_READ},
        {BufferState::IndirectArgument,
         static_cast<D3D12_RESOURCE_STATES>(D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT |
                                            D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE)},
        {BufferState::UnorderedAccess, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
    });
    ExpectRefused<BufferState>(bufferState, "GetResourceStateDX12", "buffer state", {6});

    // The function and its message are matched exactly as spelled in the library, because
    // ExpectRefused builds the qualified name from the string given.
    ExpectRows<TextureDimension, D3D12_RESOURCE_DIMENSION>(GetResourceDiamensionDX12, {
        {TextureDimension::Texture1D, D3D12_RESOURCE_DIMENSION_TEXTURE1D},
        {TextureDimension::Texture2D, D3D12_RESOURCE_DIMENSION_TEXTURE2D},
        {TextureDimension::Texture3D, D3D12_RESOURCE_DIMENSION_TEXTURE3D},
    });
    ExpectRefused<TextureDimension>(GetResourceDiamensionDX12, "GetResourceDiamensionDX12", "resource diamension",
                                    {3});

    // The translation cannot be reversed. RenderTarget and RenderTargetOnly give the same flag,
    // and ShaderResource and ShaderResourceCopySource both give none.
    const auto usage = [](TextureUsage value) { return GetResourceFlagsDX12(value); };
    ExpectRows<TextureUsage, D3D12_RESOURCE_FLAGS>(usage, {
        {TextureUsage::ShaderResource, D3D12_RESOURCE_FLAG_NONE},
        {TextureUsage::RenderTarget, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET},
        {TextureUsage::RenderTargetOnly, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET},
        {TextureUsage::RenderTargetUnorderedAccess,
         static_cast<D3D12_RESOURCE_FLAGS>(D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET |
                                           D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS)},
        {TextureUsage::DepthStencil, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL},
        {TextureUsage::UnorderedAccess, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
        {TextureUsage::CopyOnly, D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE},
        {TextureUsage::ShaderResourceCopySource, D3D12_RESOURCE_FLAG_NONE},
    });
    // 8 is the refused texture usage.
    ExpectRefused<TextureUsage>(usage, "GetResourceFlagsDX12", "resource flags", {8});

    // GetResourceFlagsDX12 is overloaded for BufferFlags too. Both overloads report "resource
    // flags", so only the key type and the value differ.
    const auto flags = [](BufferFlags value) { return GetResourceFlagsDX12(value); };
    ExpectRows<BufferFlags, D3D12_RESOURCE_FLAGS>(flags, {
        {BufferFlags::None, D3D12_RESOURCE_FLAG_NONE},
        {BufferFlags::AllowUnorderedAccess, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
        {BufferFlags::DenyShaderResource, D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE},
    });
    ExpectRefused<BufferFlags>(flags, "GetResourceFlagsDX12", "resource flags", {3});
}

TEST(ConstantsDX12Test, DrawingTablesTranslateByNameAndTheRestIsRefused)
{
    // Topology types carry the class of primitive that pipeline states need. The topologies below
    // carry the exact list or strip layout.
    ExpectRows<PrimitiveTopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE>(GetPrimitiveTopologyTypeDX12, {
        {PrimitiveTopologyType::Point, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT},
        {PrimitiveTopologyType::Line, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE},
        {PrimitiveTopologyType::Triangle, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE},
    });
    ExpectRefused<PrimitiveTopologyType>(GetPrimitiveTopologyTypeDX12, "GetPrimitiveTopologyTypeDX12",
                                         "primitive topology type", {3});

    // Undefined maps to D3D_PRIMITIVE_TOPOLOGY_UNDEFINED rather than being refused. Only 6 fails.
    ExpectRows<PrimitiveTopology, D3D_PRIMITIVE_TOPOLOGY>(GetPrimitiveTopologyDX12, {
        {PrimitiveTopology::Undefined, D3D_PRIMITIVE_TOPOLOGY_UNDEFINED},
        {PrimitiveTopology::PointList, D3D_PRIMITIVE_TOPOLOGY_POINTLIST},
        {PrimitiveTopology::LineList, D3D_PRIMITIVE_TOPOLOGY_LINELIST},
        {PrimitiveTopology::LineStrip, D3D_PRIMITIVE_TOPOLOGY_LINESTRIP},
        {PrimitiveTopology::TriangleList, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST},
        {PrimitiveTopology::TriangleStrip, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP},
    });
    ExpectRefused<PrimitiveTopology>(GetPrimitiveTopologyDX12, "GetPrimitiveTopologyDX12", "primitive topology",
                                     {6});

    // The message noun "texture filter type" differs from the function's name, so it is passed
    // explicitly.
    ExpectRows<Filter, D3D12_FILTER_TYPE>(GetFilterTypeDX12, {
        {Filter::Nearest, D3D12_FILTER_TYPE_POINT},
        {Filter::Linear, D3D12_FILTER_TYPE_LINEAR},
    });
    ExpectRefused<Filter>(GetFilterTypeDX12, "GetFilterTypeDX12", "texture filter type", {2, -1});

    ExpectRows<AddressMode, D3D12_TEXTURE_ADDRESS_MODE>(GetTextureAddressModeDX12, {
        {AddressMode::Wrap, D3D12_TEXTURE_ADDRESS_MODE_WRAP},
        {AddressMode::Mirror, D3D12_TEXTURE_ADDRESS_MODE_MIRROR},
        {AddressMode::Clamp, D3D12_TEXTURE_ADDRESS_MODE_CLAMP},
    });
    ExpectRefused<AddressMode>(GetTextureAddressModeDX12, "GetTextureAddressModeDX12", "texture address mode", {3});

    // Only 16-bit and 32-bit index formats have a row.
    ExpectRows<IndexFormat, DXGI_FORMAT>(GetIndexFormatDX12, {
        {IndexFormat::Uint16, DXGI_FORMAT_R16_UINT},
        {IndexFormat::Uint32, DXGI_FORMAT_R32_UINT},
    });
    ExpectRefused<IndexFormat>(GetIndexFormatDX12, "GetIndexFormatDX12", "index format", {2});

    // Texture and buffer variants collapse into one native range type, since a D3D12 range records
    // only the view kind. Sampler is also a range type here.
    ExpectRows<DescriptorRangeType, D3D12_DESCRIPTOR_RANGE_TYPE>(GetNativeRangeType, {
        {DescriptorRangeType::TextureShaderResource, D3D12_DESCRIPTOR_RANGE_TYPE_SRV},
        {DescriptorRangeType::BufferShaderResource, D3D12_DESCRIPTOR_RANGE_TYPE_SRV},
        {DescriptorRangeType::BufferUnorderedAccess, D3D12_DESCRIPTOR_RANGE_TYPE_UAV},
        {DescriptorRangeType::TextureUnorderedAccess, D3D12_DESCRIPTOR_RANGE_TYPE_UAV},
        {DescriptorRangeType::ConstantBuffer, D3D12_DESCRIPTOR_RANGE_TYPE_CBV},
        {DescriptorRangeType::Sampler, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER},
    });
    // 6 is also the range type that the root signature tests expect to be refused.
    ExpectRefused<DescriptorRangeType>(GetNativeRangeType, "GetNativeRangeType", "descriptor range type", {6});

    ExpectRows<ShaderVisibility, D3D12_SHADER_VISIBILITY>(GetNativeShaderVisibility, {
        {ShaderVisibility::All, D3D12_SHADER_VISIBILITY_ALL},
        {ShaderVisibility::Vertex, D3D12_SHADER_VISIBILITY_VERTEX},
        {ShaderVisibility::Pixel, D3D12_SHADER_VISIBILITY_PIXEL},
    });
    // The noun is matched word for word, the same text the root signature tests expect.
    ExpectRefused<ShaderVisibility>(GetNativeShaderVisibility, "GetNativeShaderVisibility", "shager visibility", {3});
}

// The pipeline-state translations never throw: values outside their tables fall back.
TEST(ConstantsDX12Test, PipelineTablesTranslateByNameAndFallBack)
{
    // Unknown stencil operations, including -1, fall back to KEEP.
    ExpectRows<StencilOp, D3D12_STENCIL_OP>(GetStencilOpDX12, {
        {StencilOp::Keep, D3D12_STENCIL_OP_KEEP},
        {StencilOp::Zero, D3D12_STENCIL_OP_ZERO},
        {StencilOp::Replace, D3D12_STENCIL_OP_REPLACE},
        {StencilOp::IncrSat, D3D12_STENCIL_OP_INCR_SAT},
        {StencilOp::DecrSat, D3D12_STENCIL_OP_DECR_SAT},
        {StencilOp::Invert, D3D12_STENCIL_OP_INVERT},
        {StencilOp::Incr, D3D12_STENCIL_OP_INCR},
        {StencilOp::Decr, D3D12_STENCIL_OP_DECR},
        {static_cast<StencilOp>(8), D3D12_STENCIL_OP_KEEP},
        {static_cast<StencilOp>(-1), D3D12_STENCIL_OP_KEEP},
    });
    // None maps to the raw value 0, written as a cast, and unknown values fall back to that same
    // 0.
    ExpectRows<ComparisonFunc, D3D12_COMPARISON_FUNC>(GetComparisonFuncDX12, {
        {ComparisonFunc::None, static_cast<D3D12_COMPARISON_FUNC>(0)},
        {ComparisonFunc::Never, D3D12_COMPARISON_FUNC_NEVER},
        {ComparisonFunc::Less, D3D12_COMPARISON_FUNC_LESS},
        {ComparisonFunc::Equal, D3D12_COMPARISON_FUNC_EQUAL},
        {ComparisonFunc::LessEqual, D3D12_COMPARISON_FUNC_LESS_EQUAL},
        {ComparisonFunc::Greater, D3D12_COMPARISON_FUNC_GREATER},
        {ComparisonFunc::NotEqual, D3D12_COMPARISON_FUNC_NOT_EQUAL},
        {ComparisonFunc::GreaterEqual, D3D12_COMPARISON_FUNC_GREATER_EQUAL},
        {ComparisonFunc::Always, D3D12_COMPARISON_FUNC_ALWAYS},
        {static_cast<ComparisonFunc>(9), static_cast<D3D12_COMPARISON_FUNC>(0)},
        {static_cast<ComparisonFunc>(-1), static_cast<D3D12_COMPARISON_FUNC>(0)},
    });
    // Only one unknown blend factor is tried, and it falls back to ZERO.
    ExpectRows<BlendFactor, D3D12_BLEND>(GetBlendFactorDX12, {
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
        {static_cast<BlendFactor>(10), D3D12_BLEND_ZERO},
    });
    // The unknown blend operation falls back to ADD.
    ExpectRows<BlendOp, D3D12_BLEND_OP>(GetBlendOpDX12, {
        {BlendOp::Add, D3D12_BLEND_OP_ADD},
        {BlendOp::Subtract, D3D12_BLEND_OP_SUBTRACT},
        {BlendOp::RevSubtract, D3D12_BLEND_OP_REV_SUBTRACT},
        {BlendOp::Min, D3D12_BLEND_OP_MIN},
        {BlendOp::Max, D3D12_BLEND_OP_MAX},
        {static_cast<BlendOp>(5), D3D12_BLEND_OP_ADD},
    });
    // The unknown fill mode falls back to SOLID.
    ExpectRows<FillMode, D3D12_FILL_MODE>(GetFillModeDX12, {
        {FillMode::Solid, D3D12_FILL_MODE_SOLID},
        {FillMode::Wireframe, D3D12_FILL_MODE_WIREFRAME},
        {static_cast<FillMode>(2), D3D12_FILL_MODE_SOLID},
    });
    // The unknown cull mode falls back to NONE.
    ExpectRows<CullMode, D3D12_CULL_MODE>(GetCullModeDX12, {
        {CullMode::None, D3D12_CULL_MODE_NONE},
        {CullMode::Front, D3D12_CULL_MODE_FRONT},
        {CullMode::Back, D3D12_CULL_MODE_BACK},
        {static_cast<CullMode>(3), D3D12_CULL_MODE_NONE},
    });
}

TEST(ConstantsDX12Test, DepthFormatsAreTheFourDepthAndStencilFormats)
{
    // Every value below kFormatCount is tried, so a format added to the enum is checked too and
    // counts as non-depth unless it is listed here.
    for (int value = 0; value < kFormatCount; ++value) {
        const auto format = static_cast<Format>(value);
        const bool depth = format == Format::D32Float || format == Format::D24UnormS8Uint ||
                           format == Format::X24G8Uint || format == Format::D16Unorm;
        // The streamed value names the format number whose answer differs.
        EXPECT_EQ(IsDepthFormatDX12(format), depth) << value;
    }
}

} // namespace
} // namespace ko::render
