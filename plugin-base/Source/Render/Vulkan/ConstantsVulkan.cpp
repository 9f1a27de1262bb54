/*
 * Translates the renderer's own enums and values into their Vulkan equivalents. Most mappings are
 * constexpr ConversionTables whose rows are checked at compile time to be in key order. FindNative
 * looks up a row and returns an optional. Public getters either fail on a key with no row, through
 * KO_FAIL or std::runtime_error, or fall back to a fixed default. The remaining helpers derive
 * values by code: image aspects, clear values with integer saturation, sample counts, pipeline
 * stage bits and the reverse mapping for swap chain formats.
 */
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>

#include <PluginBase/Exception.h>

#include "Render/ConversionTable.h"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace ko::render {
namespace {

// The native value in the key's row, or the fallback for a key without a row.
template <typename Key, typename Native, std::size_t N>
Native FindNativeOr(const ConversionTable<Key, Native, N>& table, Key key, Native fallback)
{
    return FindNative(table, key).value_or(fallback);
}

// There is one row per Format value, kFormatCount in all. X24G8Uint shares the native format of
// D24UnormS8Uint, and among the helpers here only GetClearKind tells the two apart.
constexpr ConversionTable<Format, VkFormat, kFormatCount> kFormats{{
    {Format::Unknown, VK_FORMAT_UNDEFINED},
    {Format::RGBA32Float, VK_FORMAT_R32G32B32A32_SFLOAT},
    {Format::RGBA32Uint, VK_FORMAT_R32G32B32A32_UINT},
    {Format::RGBA32Sint, VK_FORMAT_R32G32B32A32_SINT},
    {Format::RGB32Float, VK_FORMAT_R32G32B32_SFLOAT},
    {Format::RGBA16Float, VK_FORMAT_R16G16B16A16_SFLOAT},
    {Format::RGBA16Unorm, VK_FORMAT_R16G16B16A16_UNORM},
    {Format::RGBA16Uint, VK_FORMAT_R16G16B16A16_UINT},
    {Format::RGBA16Snorm, VK_FORMAT_R16G16B16A16_SNORM},
    {Format::RGBA16Sint, VK_FORMAT_R16G16B16A16_SINT},
    {Format::RG32Float, VK_FORMAT_R32G32_SFLOAT},
    {Format::RG32Uint, VK_FORMAT_R32G32_UINT},
    {Format::RG32Sint, VK_FORMAT_R32G32_SINT},
    {Format::RGBA8Unorm, VK_FORMAT_R8G8B8A8_UNORM},
    {Format::RGBA8UnormSrgb, VK_FORMAT_R8G8B8A8_SRGB},
    {Format::RGBA8Uint, VK_FORMAT_R8G8B8A8_UINT},
    {Format::RGBA8Snorm, VK_FORMAT_R8G8B8A8_SNORM},
    {Format::RGBA8Sint, VK_FORMAT_R8G8B8A8_SINT},
    {Format::RG16Float, VK_FORMAT_R16G16_SFLOAT},
    {Format::RG16Unorm, VK_FORMAT_R16G16_UNORM},
    {Format::RG16Uint, VK_FORMAT_R16G16_UINT},
    {Format::RG16Snorm, VK_FORMAT_R16G16_SNORM},
    {Format::RG16Sint, VK_FORMAT_R16G16_SINT},
    {Format::D32Float, VK_FORMAT_D32_SFLOAT},
    {Format::R32Float, VK_FORMAT_R32_SFLOAT},
    {Format::R32Uint, VK_FORMAT_R32_UINT},
    {Format::R32Sint, VK_FORMAT_R32_SINT},
    {Format::D24UnormS8Uint, VK_FORMAT_D24_UNORM_S8_UINT},
    {Format::X24G8Uint, VK_FORMAT_D24_UNORM_S8_UINT},
    {Format::R16Float, VK_FORMAT_R16_SFLOAT},
    {Format::D16Unorm, VK_FORMAT_D16_UNORM},
    {Format::R16Unorm, VK_FORMAT_R16_UNORM},
    {Format::R16Uint, VK_FORMAT_R16_UINT},
    {Format::R16Snorm, VK_FORMAT_R16_SNORM},
    {Format::R16Sint, VK_FORMAT_R16_SINT},
    {Format::R8Unorm, VK_FORMAT_R8_UNORM},
    {Format::R8Uint, VK_FORMAT_R8_UINT},
    {Format::R8Snorm, VK_FORMAT_R8_SNORM},
    {Format::R8Sint, VK_FORMAT_R8_SINT},
    {Format::A8Unorm, kVkFormatA8UnormKHR},
    {Format::BGRA8Unorm, VK_FORMAT_B8G8R8A8_UNORM},
    {Format::BGRA8UnormSrgb, VK_FORMAT_B8G8R8A8_SRGB},
    {Format::RG8Unorm, VK_FORMAT_R8G8_UNORM},
}};
// Stops the build if the rows are out of key order; each table below has the same check.
static_assert(IsInKeyOrder(kFormats));

// Each usage maps to a single bit, and GetBufferUsageVulkan ORs together the bits for a whole set
// of usages.
constexpr ConversionTable<BufferUsage, VkBufferUsageFlags, 5> kBufferUsages{{
    {BufferUsage::Uniform, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
    {BufferUsage::Storage, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
    {BufferUsage::Indirect, VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT},
    {BufferUsage::Index, VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
    {BufferUsage::Vertex, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
}};
static_assert(IsInKeyOrder(kBufferUsages));

// The flags values 3 and 4 have no name but a row.
constexpr ConversionTable<BufferFlags, VkBufferUsageFlags, 5> kResourceFlags{{
    {BufferFlags::None, 0},
    {BufferFlags::AllowUnorderedAccess, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
    {BufferFlags::DenyShaderResource, 0},
    {static_cast<BufferFlags>(3), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
    {static_cast<BufferFlags>(4), VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
}};
static_assert(IsInKeyOrder(kResourceFlags));

// TRANSFER_DST is added to every row.
constexpr ConversionTable<TextureUsage, VkImageUsageFlags, 8> kImageUsages{{
    {TextureUsage::ShaderResource, VK_IMAGE_USAGE_SAMPLED_BIT},
    {TextureUsage::RenderTarget,
     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT},
    {TextureUsage::RenderTargetOnly, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT},
    {TextureUsage::RenderTargetUnorderedAccess, VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                                    VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT},
    {TextureUsage::DepthStencil,
     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT},
    {TextureUsage::UnorderedAccess,
     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT},
    {TextureUsage::CopyOnly, VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT},
    {TextureUsage::ShaderResourceCopySource, VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT},
}};
static_assert(IsInKeyOrder(kImageUsages));

constexpr ConversionTable<TextureDimension, VkImageType, 3> kImageTypes{{
    {TextureDimension::Texture1D, VK_IMAGE_TYPE_1D},
    {TextureDimension::Texture2D, VK_IMAGE_TYPE_2D},
    {TextureDimension::Texture3D, VK_IMAGE_TYPE_3D},
}};
static_assert(IsInKeyOrder(kImageTypes));

constexpr ConversionTable<TextureDimension, VkImageViewType, 3> kViewTypes{{
    {TextureDimension::Texture1D, VK_IMAGE_VIEW_TYPE_1D},
    {TextureDimension::Texture2D, VK_IMAGE_VIEW_TYPE_2D},
    {TextureDimension::Texture3D, VK_IMAGE_VIEW_TYPE_3D},
}};
static_assert(IsInKeyOrder(kViewTypes));

// A 3D texture has no array view.
constexpr ConversionTable<TextureDimension, VkImageViewType, 3> kArrayViewTypes{{
    {TextureDimension::Texture1D, VK_IMAGE_VIEW_TYPE_1D_ARRAY},
    {TextureDimension::Texture2D, VK_IMAGE_VIEW_TYPE_2D_ARRAY},
    {TextureDimension::Texture3D, VK_IMAGE_VIEW_TYPE_3D},
}};
static_assert(IsInKeyOrder(kArrayViewTypes));

// Common, ResolveDest and ResolveSource map to UNDEFINED, the same value GetImageLayoutVulkan
// returns for a state with no row.
constexpr ConversionTable<TextureState, VkImageLayout, 13> kImageLayouts{{
    {TextureState::Common, VK_IMAGE_LAYOUT_UNDEFINED},
    {TextureState::PixelShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    {TextureState::NonPixelShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    {TextureState::ShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    {TextureState::RenderTarget, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
    {TextureState::DepthWrite, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
    // The writable layout, not the read-only one.
    {TextureState::DepthRead, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
    {TextureState::CopyDest, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
    {TextureState::CopySource, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
    {TextureState::ResolveDest, VK_IMAGE_LAYOUT_UNDEFINED},
    {TextureState::ResolveSource, VK_IMAGE_LAYOUT_UNDEFINED},
    {TextureState::UnorderedAccess, VK_IMAGE_LAYOUT_GENERAL},
    {TextureState::Present, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
}};
static_assert(IsInKeyOrder(kImageLayouts));

constexpr ConversionTable<LoadAction, VkAttachmentLoadOp, 3> kLoadOps{{
    {LoadAction::DontCare, VK_ATTACHMENT_LOAD_OP_DONT_CARE},
    {LoadAction::Load, VK_ATTACHMENT_LOAD_OP_LOAD},
    {LoadAction::Clear, VK_ATTACHMENT_LOAD_OP_CLEAR},
}};
static_assert(IsInKeyOrder(kLoadOps));

// Undefined has a row that maps to MAX_ENUM, so GetPrimitiveTopologyVulkan returns that value for
// it instead of failing.
constexpr ConversionTable<PrimitiveTopology, VkPrimitiveTopology, 6> kTopologies{{
    {PrimitiveTopology::Undefined, VK_PRIMITIVE_TOPOLOGY_MAX_ENUM},
    {PrimitiveTopology::PointList, VK_PRIMITIVE_TOPOLOGY_POINT_LIST},
    {PrimitiveTopology::LineList, VK_PRIMITIVE_TOPOLOGY_LINE_LIST},
    {PrimitiveTopology::LineStrip, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP},
    {PrimitiveTopology::TriangleList, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},
    {PrimitiveTopology::TriangleStrip, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP},
}};
static_assert(IsInKeyOrder(kTopologies));

constexpr ConversionTable<ComparisonFunc, VkCompareOp, 9> kCompareOps{{
    // Not set: the test always passes.
    {ComparisonFunc::None, VK_COMPARE_OP_ALWAYS},
    {ComparisonFunc::Never, VK_COMPARE_OP_NEVER},
    {ComparisonFunc::Less, VK_COMPARE_OP_LESS},
    {ComparisonFunc::Equal, VK_COMPARE_OP_EQUAL},
    {ComparisonFunc::LessEqual, VK_COMPARE_OP_LESS_OR_EQUAL},
    {ComparisonFunc::Greater, VK_COMPARE_OP_GREATER},
    {ComparisonFunc::NotEqual, VK_COMPARE_OP_NOT_EQUAL},
    {ComparisonFunc::GreaterEqual, VK_COMPARE_OP_GREATER_OR_EQUAL},
    {ComparisonFunc::Always, VK_COMPARE_OP_ALWAYS},
}};
static_assert(IsInKeyOrder(kCompareOps));

constexpr ConversionTable<StencilOp, VkStencilOp, 8> kStencilOps{{
    {StencilOp::Keep, VK_STENCIL_OP_KEEP},
    {StencilOp::Zero, VK_STENCIL_OP_ZERO},
    {StencilOp::Replace, VK_STENCIL_OP_REPLACE},
    {StencilOp::IncrSat, VK_STENCIL_OP_INCREMENT_AND_CLAMP},
    {StencilOp::DecrSat, VK_STENCIL_OP_DECREMENT_AND_CLAMP},
    {StencilOp::Invert, VK_STENCIL_OP_INVERT},
    {StencilOp::Incr, VK_STENCIL_OP_INCREMENT_AND_WRAP},
    {StencilOp::Decr, VK_STENCIL_OP_DECREMENT_AND_WRAP},
}};
static_assert(IsInKeyOrder(kStencilOps));

constexpr ConversionTable<BlendFactor, VkBlendFactor, 10> kBlendFactors{{
    {BlendFactor::Zero, VK_BLEND_FACTOR_ZERO},
    {BlendFactor::One, VK_BLEND_FACTOR_ONE},
    {BlendFactor::SrcColor, VK_BLEND_FACTOR_SRC_COLOR},
    {BlendFactor::InvSrcColor, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR},
    {BlendFactor::SrcAlpha, VK_BLEND_FACTOR_SRC_ALPHA},
    {BlendFactor::InvSrcAlpha, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
    {BlendFactor::DestAlpha, VK_BLEND_FACTOR_DST_ALPHA},
    {BlendFactor::InvDestAlpha, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA},
    {BlendFactor::DestColor, VK_BLEND_FACTOR_DST_COLOR},
    {BlendFactor::InvDestColor, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR},
}};
static_assert(IsInKeyOrder(kBlendFactors));

constexpr ConversionTable<BlendOp, VkBlendOp, 5> kBlendOps{{
    {BlendOp::Add, VK_BLEND_OP_ADD},
    {BlendOp::Subtract, VK_BLEND_OP_SUBTRACT},
    {BlendOp::RevSubtract, VK_BLEND_OP_REVERSE_SUBTRACT},
    {BlendOp::Min, VK_BLEND_OP_MIN},
    {BlendOp::Max, VK_BLEND_OP_MAX},
}};
static_assert(IsInKeyOrder(kBlendOps));

constexpr ConversionTable<CullMode, VkCullModeFlags, 3> kCullModes{{
    {CullMode::None, VK_CULL_MODE_NONE},
    {CullMode::Front, VK_CULL_MODE_FRONT_BIT},
    {CullMode::Back, VK_CULL_MODE_BACK_BIT},
}};
static_assert(IsInKeyOrder(kCullModes));

constexpr ConversionTable<FrontFace, VkFrontFace, 2> kFrontFaces{{
    {FrontFace::Clockwise, VK_FRONT_FACE_CLOCKWISE},
    {FrontFace::CounterClockwise, VK_FRONT_FACE_COUNTER_CLOCKWISE},
}};
static_assert(IsInKeyOrder(kFrontFaces));

constexpr ConversionTable<AddressMode, VkSamplerAddressMode, 3> kAddressModes{{
    {AddressMode::Wrap, VK_SAMPLER_ADDRESS_MODE_REPEAT},
    {AddressMode::Mirror, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT},
    {AddressMode::Clamp, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE},
}};
static_assert(IsInKeyOrder(kAddressModes));

// These are the three shader stages used here, shared by the ShaderResource and UnorderedAccess
// texture rows.
constexpr VkPipelineStageFlags kShaderStages =
    VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
// Both fragment-test stages are included, since depth and stencil are accessed in either the early
// or the late tests.
constexpr VkPipelineStageFlags kFragmentTests =
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;

// Each row pairs a pipeline stage mask with an access mask. Common uses TOP_OF_PIPE with no access
// bits, so no memory access is tied to it.
constexpr ConversionTable<BufferState, ResourceStateVulkan, 6> kBufferStates{{
    {BufferState::Common, {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0}},
    {BufferState::CopyDest, {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT}},
    {BufferState::CopySource, {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT}},
    {BufferState::GenericRead, {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_MEMORY_READ_BIT}},
    {BufferState::IndirectArgument, {VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT, VK_ACCESS_INDIRECT_COMMAND_READ_BIT}},
    {BufferState::UnorderedAccess,
     {VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT}},
}};
static_assert(IsInKeyOrder(kBufferStates));

// Present, like Common, carries no access bits and differs only in its stage, BOTTOM_OF_PIPE.
constexpr ConversionTable<TextureState, ResourceStateVulkan, 13> kTextureStates{{
    {TextureState::Common, {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0}},
    {TextureState::PixelShaderResource, {VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT}},
    // Read by vertex or compute shaders: every shader stage but the fragment shader's.
    {TextureState::NonPixelShaderResource,
     {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT}},
    {TextureState::ShaderResource, {kShaderStages, VK_ACCESS_SHADER_READ_BIT}},
    {TextureState::RenderTarget, {VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT}},
    {TextureState::DepthWrite,
     {kFragmentTests, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT}},
    {TextureState::DepthRead, {kFragmentTests, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT}},
    {TextureState::CopyDest, {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT}},
    {TextureState::CopySource, {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT}},
    {TextureState::ResolveDest, {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT}},
    {TextureState::ResolveSource, {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT}},
    {TextureState::UnorderedAccess, {kShaderStages, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT}},
    {TextureState::Present, {VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0}},
}};
static_assert(IsInKeyOrder(kTextureStates));

// GetPipelineStageVulkan accepts PipelineStage values from 0 to 16 only.
constexpr int32_t kPipelineStageCount = 17;

// How a clear colour is handed to Vulkan for an attachment format.
enum class ClearKind { Float, Uint, Sint, Depth, DepthStencil, Stencil };

// Unsigned and signed integer formats get integer clears. The pure depth formats clear depth,
// D24UnormS8Uint clears depth and stencil, and X24G8Uint clears only stencil. Every other format,
// Unknown included, is cleared as float.
ClearKind GetClearKind(Format format)
{
    switch (format) {
    case Format::RGBA32Uint:
    case Format::RGBA16Uint:
    case Format::RG32Uint:
    case Format::RGBA8Uint:
    case Format::RG16Uint:
    case Format::R32Uint:
    case Format::R16Uint:
    case Format::R8Uint:
        return ClearKind::Uint;
    case Format::RGBA32Sint:
    case Format::RGBA16Sint:
    case Format::RG32Sint:
    case Format::RGBA8Sint:
    case Format::RG16Sint:
    case Format::R32Sint:
    case Format::R16Sint:
    case Format::R8Sint:
        return ClearKind::Sint;
    case Format::D32Float:
    case Format::D16Unorm:
        return ClearKind::Depth;
    case Format::D24UnormS8Uint:
        return ClearKind::DepthStencil;
    case Format::X24G8Uint:
        return ClearKind::Stencil;
    default:
        return ClearKind::Float;
    }
}

// Truncates towards zero into 64 bits; values beyond that range saturate instead of being undefined.
int64_t TruncateToInt64(double value)
{
    // NaN has no integer value and maps to 0.
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLimit = 9.2233720368547748e18; // 2^63
    // Beyond the limit the result saturates; inside it the cast truncates. Examples: 1e19 gives
    // INT64_MAX, -1e19 gives INT64_MIN, 3.7 gives 3 and -3.7 gives -3.
    return value >= kLimit ? std::numeric_limits<int64_t>::max()
           : value <= -kLimit ? std::numeric_limits<int64_t>::min()
                              : static_cast<int64_t>(value);
}

// The low 32 bits of the truncated value, so that negative values wrap.
uint32_t TruncateToUint32(double value)
{
    // Example: -1.0 becomes int64 -1, then 0xFFFFFFFFFFFFFFFF, and keeps its low 32 bits, giving
    // 4294967295. 4294967301.0 gives 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(value)));
}

} // namespace

VkFormat GetFormatVulkan(Format format)
{
    // Unknown has a row mapping to VK_FORMAT_UNDEFINED, so only a value outside the table reaches
    // the failure.
    if (const auto native = FindNative(kFormats, format)) {
        return *native;
    }
    KO_FAIL("Unsupported Vulkan format {}", static_cast<uint32_t>(format));
}

VmaMemoryUsage GetMemoryUsageVulkan(MemoryType memoryType)
{
    // Any memory type other than Upload and ReadBack is treated as device-only memory.
    switch (memoryType) {
    case MemoryType::Upload:
        return VMA_MEMORY_USAGE_CPU_TO_GPU;
    case MemoryType::ReadBack:
        return VMA_MEMORY_USAGE_GPU_TO_CPU;
    default:
        return VMA_MEMORY_USAGE_GPU_ONLY;
    }
}

VkBufferUsageFlags GetBufferTransferUsageVulkan(MemoryType memoryType)
{
    // Upload buffers are copy sources and read-back buffers are copy destinations; every other
    // memory type gets both, so it can be copied either way.
    switch (memoryType) {
    case MemoryType::Upload:
        return VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    case MemoryType::ReadBack:
        return VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    default:
        return VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    }
}

VkBufferUsageFlags GetBufferUsageVulkan(const std::set<BufferUsage>& usages)
{
    VkBufferUsageFlags result = 0;
    // An empty set gives 0, and a usage with no row adds nothing.
    for (BufferUsage usage : usages) {
        result |= FindNativeOr(kBufferUsages, usage, VkBufferUsageFlags{0});
    }
    return result;
}

VkBufferUsageFlags GetResourceFlagsVulkan(BufferFlags flags)
{
    // Only values that have a row convert; any other value, such as an unlisted combination of
    // flags, fails.
    if (const auto native = FindNative(kResourceFlags, flags)) {
        return *native;
    }
    KO_FAIL("Failed to get the Vulkan resource flags for the value of {}", static_cast<int32_t>(flags));
}

VkBufferUsageFlags GetBufferUsageFlagsVulkan(MemoryType memoryType, const std::set<BufferUsage>& usages,
                                             BufferFlags flags)
{
    // Example: Upload memory, usages {Vertex} and BufferFlags::None give TRANSFER_SRC |
    // VERTEX_BUFFER.
    return GetBufferTransferUsageVulkan(memoryType) | GetBufferUsageVulkan(usages) | GetResourceFlagsVulkan(flags);
}

VkImageUsageFlags GetImageUsageFlagsVulkan(TextureUsage usage)
{
    // The fallback is the first row's value, SAMPLED; TRANSFER_DST is added to every result.
    // Example: DepthStencil gives TRANSFER_SRC | SAMPLED | DEPTH_STENCIL_ATTACHMENT |
    // TRANSFER_DST.
    const VkImageUsageFlags sampled = kImageUsages[0].native;
    return FindNativeOr(kImageUsages, usage, sampled) | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
}

VkImageType GetImageTypeVulkan(TextureDimension dimension)
{
    if (const auto native = FindNative(kImageTypes, dimension)) {
        return *native;
    }
    KO_FAIL("Unsupported Vulkan texture type {}", static_cast<int32_t>(dimension));
}

VkImageViewType GetImageViewTypeVulkan(TextureDimension dimension, bool isArray)
{
    // isArray picks the table; a 3D texture asked for as an array still gets a plain 3D view.
    if (const auto native = FindNative(isArray ? kArrayViewTypes : kViewTypes, dimension)) {
        return *native;
    }
    KO_FAIL("Unsupported Vulkan texture type {}", static_cast<int32_t>(dimension));
}

VkImageAspectFlags GetImageAspectVulkan(TextureUsage usage, Format format)
{
    // The usage is checked first, so a depth format used as anything but DepthStencil gets the
    // colour aspect; for example, RenderTarget with D32Float gives COLOR.
    if (usage != TextureUsage::DepthStencil) {
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
    // Stencil is added only for the two 24-bit depth formats; DepthStencil with D32Float gives
    // DEPTH alone.
    const bool hasStencil = format == Format::D24UnormS8Uint || format == Format::X24G8Uint;
    return VK_IMAGE_ASPECT_DEPTH_BIT | (hasStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
}

VkImageLayout GetImageLayoutVulkan(TextureState state)
{
    return FindNativeOr(kImageLayouts, state, VK_IMAGE_LAYOUT_UNDEFINED);
}

VkAttachmentLoadOp GetAttachmentLoadOpVulkan(LoadAction action)
{
    return FindNativeOr(kLoadOps, action, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
}

VkPrimitiveTopology GetPrimitiveTopologyVulkan(PrimitiveTopology topology)
{
    if (const auto native = FindNative(kTopologies, topology)) {
        return *native;
    }
    KO_FAIL("Failed to get Vulkan primitive for value {}", static_cast<int32_t>(topology));
}

VkCompareOp GetCompareOpVulkan(ComparisonFunc func)
{
    // A function with no row gives MAX_ENUM; None has its own row, so it never reaches the
    // fallback.
    return FindNativeOr(kCompareOps, func, VK_COMPARE_OP_MAX_ENUM);
}

VkStencilOp GetStencilOpVulkan(StencilOp op)
{
    return FindNativeOr(kStencilOps, op, VK_STENCIL_OP_KEEP);
}

VkBlendFactor GetBlendFactorVulkan(BlendFactor factor)
{
    return FindNativeOr(kBlendFactors, factor, VK_BLEND_FACTOR_ZERO);
}

VkBlendOp GetBlendOpVulkan(BlendOp op)
{
    return FindNativeOr(kBlendOps, op, VK_BLEND_OP_ADD);
}

VkCullModeFlags GetCullModeVulkan(CullMode mode)
{
    return FindNativeOr(kCullModes, mode, VkCullModeFlags{VK_CULL_MODE_NONE});
}

VkFrontFace GetFrontFaceVulkan(FrontFace face)
{
    return FindNativeOr(kFrontFaces, face, VK_FRONT_FACE_CLOCKWISE);
}

VkPolygonMode GetPolygonModeVulkan(FillMode mode, bool fillModeNonSolidEnabled)
{
    // Wireframe becomes line mode only when the caller reports non-solid fill as enabled;
    // otherwise polygons are filled.
    return mode == FillMode::Wireframe && fillModeNonSolidEnabled ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
}

VkSampleCountFlagBits GetSampleCountVulkan(int32_t sampleCount)
{
    switch (sampleCount) {
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
        // In Vulkan each sample-count bit equals its count, for example VK_SAMPLE_COUNT_4_BIT is
        // 4, so the cast holds. Any other input, such as 0, 1, 3 or 128, gives one sample.
        return static_cast<VkSampleCountFlagBits>(sampleCount);
    default:
        return VK_SAMPLE_COUNT_1_BIT;
    }
}

VkPipelineStageFlags GetPipelineStageVulkan(PipelineStage stage)
{
    const auto value = static_cast<int32_t>(stage);
    // Example: value 3 gives the bit 8, while -1 or 17 gives 0.
    return value >= 0 && value < kPipelineStageCount ? VkPipelineStageFlags{1u} << value : 0;
}

ResourceStateVulkan GetResourceStateVulkan(BufferState state)
{
    if (const auto native = FindNative(kBufferStates, state)) {
        return *native;
    }
    KO_FAIL("Failed to get the Vulkan resource state for the value of {}", static_cast<int32_t>(state));
}

ResourceStateVulkan GetResourceStateVulkan(TextureState state)
{
    if (const auto native = FindNative(kTextureStates, state)) {
        return *native;
    }
    // A state with no row is reported by throwing std::runtime_error directly.
    throw std::runtime_error(
        fmt::format("Failed to get the Vulkan resource state for the value of {}", static_cast<int32_t>(state)));
}

VkImageAspectFlags GetBarrierAspectVulkan(Format format)
{
    // Barriers take the aspects from the format alone; both 24-bit depth formats cover depth and
    // stencil.
    switch (format) {
    case Format::D32Float:
    case Format::D16Unorm:
        return VK_IMAGE_ASPECT_DEPTH_BIT;
    case Format::D24UnormS8Uint:
    case Format::X24G8Uint:
        return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    default:
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
}

VkImageAspectFlags GetCopyAspectVulkan(Format format)
{
    // A Vulkan buffer-image copy region names a single aspect, so depth formats copy only depth,
    // D24UnormS8Uint included.
    return (GetBarrierAspectVulkan(format) & VK_IMAGE_ASPECT_DEPTH_BIT) != 0 ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                              : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkClearValue GetClearValueVulkan(Format format, const ClearColor& color)
{
    // The union starts zeroed, so fields a kind does not set, such as depth for a stencil-only
    // clear, stay 0.
    VkClearValue value{};
    switch (GetClearKind(format)) {
    case ClearKind::Uint:
        for (std::size_t i = 0; i < color.size(); ++i) {
            value.color.uint32[i] = TruncateToUint32(color[i]);
        }
        break;
    case ClearKind::Sint:
        for (std::size_t i = 0; i < color.size(); ++i) {
            // Signed values take the same 32-bit wrap as unsigned ones, then are reinterpreted.
            // For example, -1.0 gives -1, and 3e9 gives 3000000000, read as -1294967296.
            value.color.int32[i] = static_cast<int32_t>(TruncateToUint32(color[i]));
        }
        break;
    case ClearKind::Depth:
        value.depthStencil.depth = static_cast<float>(color[0]);
        break;
    case ClearKind::DepthStencil:
        // Depth comes from the first component and stencil from the second. Example: {1.0, 255.0}
        // on D24UnormS8Uint gives depth 1.0 and stencil 255.
        value.depthStencil.depth = static_cast<float>(color[0]);
        value.depthStencil.stencil = TruncateToUint32(color[1]);
        break;
    case ClearKind::Stencil:
        value.depthStencil.stencil = TruncateToUint32(color[1]);
        break;
    case ClearKind::Float:
        for (std::size_t i = 0; i < color.size(); ++i) {
            value.color.float32[i] = static_cast<float>(color[i]);
        }
        break;
    }
    return value;
}

Format GetSwapChainFormatVulkan(VkFormat format, Format fallback)
{
    // This is the reverse mapping for the four surface formats recognised here; every other native
    // format gives the caller's fallback.
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM:
        return Format::RGBA8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB:
        return Format::RGBA8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM:
        return Format::BGRA8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB:
        return Format::BGRA8UnormSrgb;
    default:
        return fallback;
    }
}

VkFilter GetFilterVulkan(Filter filter)
{
    // Every filter other than Nearest is treated as linear, and mipmap selection below follows the
    // same rule.
    return filter == Filter::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
}

VkSamplerMipmapMode GetSamplerMipmapModeVulkan(Filter filter)
{
    return filter == Filter::Nearest ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
}

VkSamplerAddressMode GetSamplerAddressModeVulkan(AddressMode mode)
{
    // A mode with no row falls back to repeat, the same mapping Wrap has.
    return FindNativeOr(kAddressModes, mode, VK_SAMPLER_ADDRESS_MODE_REPEAT);
}

} // namespace ko::render
