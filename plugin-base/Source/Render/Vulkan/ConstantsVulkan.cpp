#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>

#include <PluginBase/Exception.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace ko::render {
namespace {

// The table entry at the enumeration's value, or the fallback outside the table.
template <typename Value, std::size_t N, typename Key>
Value LookUp(const std::array<Value, N>& table, Key key, Value fallback)
{
    const auto index = static_cast<int64_t>(key);
    return index >= 0 && index < static_cast<int64_t>(N) ? table[static_cast<std::size_t>(index)] : fallback;
}

// Indexed by Format.
constexpr std::array<VkFormat, kFormatCount> kFormats{
    VK_FORMAT_UNDEFINED,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_R32G32B32A32_UINT,
    VK_FORMAT_R32G32B32A32_SINT,
    VK_FORMAT_R32G32B32_SFLOAT,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R16G16B16A16_UNORM,
    VK_FORMAT_R16G16B16A16_UINT,
    VK_FORMAT_R16G16B16A16_SNORM,
    VK_FORMAT_R16G16B16A16_SINT,
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32_UINT,
    VK_FORMAT_R32G32_SINT,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_SRGB,
    VK_FORMAT_R8G8B8A8_UINT,
    VK_FORMAT_R8G8B8A8_SNORM,
    VK_FORMAT_R8G8B8A8_SINT,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16_UNORM,
    VK_FORMAT_R16G16_UINT,
    VK_FORMAT_R16G16_SNORM,
    VK_FORMAT_R16G16_SINT,
    VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32_UINT,
    VK_FORMAT_R32_SINT,
    VK_FORMAT_D24_UNORM_S8_UINT,
    VK_FORMAT_D24_UNORM_S8_UINT,
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_D16_UNORM,
    VK_FORMAT_R16_UNORM,
    VK_FORMAT_R16_UINT,
    VK_FORMAT_R16_SNORM,
    VK_FORMAT_R16_SINT,
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8_UINT,
    VK_FORMAT_R8_SNORM,
    VK_FORMAT_R8_SINT,
    kVkFormatA8UnormKHR,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_B8G8R8A8_SRGB,
    VK_FORMAT_R8G8_UNORM,
};

// Indexed by BufferUsage.
constexpr std::array<VkBufferUsageFlags, 5> kBufferUsages{
    VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
    VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT,
    VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
    VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
};

// Indexed by the raw BufferFlags value.
constexpr std::array<VkBufferUsageFlags, 5> kResourceFlags{
    0,
    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
    0,
    VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
    VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
};

// Indexed by TextureUsage; TRANSFER_DST is added to every entry.
constexpr std::array<VkImageUsageFlags, 8> kImageUsages{
    VK_IMAGE_USAGE_SAMPLED_BIT,
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
    VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT,
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
};

// Indexed by TextureDimension.
constexpr std::array<VkImageType, 3> kImageTypes{VK_IMAGE_TYPE_1D, VK_IMAGE_TYPE_2D, VK_IMAGE_TYPE_3D};
constexpr std::array<VkImageViewType, 3> kViewTypes{VK_IMAGE_VIEW_TYPE_1D, VK_IMAGE_VIEW_TYPE_2D,
                                                     VK_IMAGE_VIEW_TYPE_3D};
constexpr std::array<VkImageViewType, 3> kArrayViewTypes{VK_IMAGE_VIEW_TYPE_1D_ARRAY, VK_IMAGE_VIEW_TYPE_2D_ARRAY,
                                                          VK_IMAGE_VIEW_TYPE_3D};

// Indexed by TextureState.
constexpr std::array<VkImageLayout, 13> kImageLayouts{
    VK_IMAGE_LAYOUT_UNDEFINED,
    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
    // DepthRead as well: the writable layout, not the read-only one.
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
    VK_IMAGE_LAYOUT_UNDEFINED,
    VK_IMAGE_LAYOUT_UNDEFINED,
    VK_IMAGE_LAYOUT_GENERAL,
    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
};

// Indexed by LoadAction.
constexpr std::array<VkAttachmentLoadOp, 3> kLoadOps{VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_LOAD_OP_LOAD,
                                                      VK_ATTACHMENT_LOAD_OP_CLEAR};

// Indexed by PrimitiveTopology.
constexpr std::array<VkPrimitiveTopology, 6> kTopologies{
    VK_PRIMITIVE_TOPOLOGY_MAX_ENUM,     VK_PRIMITIVE_TOPOLOGY_POINT_LIST,    VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
    VK_PRIMITIVE_TOPOLOGY_LINE_STRIP,   VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP,
};

// Indexed by ComparisonFunc.
constexpr std::array<VkCompareOp, 9> kCompareOps{
    VK_COMPARE_OP_ALWAYS,  VK_COMPARE_OP_NEVER,     VK_COMPARE_OP_LESS,
    VK_COMPARE_OP_EQUAL,   VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER,
    VK_COMPARE_OP_NOT_EQUAL, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_ALWAYS,
};

// Indexed by StencilOp.
constexpr std::array<VkStencilOp, 8> kStencilOps{
    VK_STENCIL_OP_KEEP,
    VK_STENCIL_OP_ZERO,
    VK_STENCIL_OP_REPLACE,
    VK_STENCIL_OP_INCREMENT_AND_CLAMP,
    VK_STENCIL_OP_DECREMENT_AND_CLAMP,
    VK_STENCIL_OP_INVERT,
    VK_STENCIL_OP_INCREMENT_AND_WRAP,
    VK_STENCIL_OP_DECREMENT_AND_WRAP,
};

// Indexed by BlendFactor.
constexpr std::array<VkBlendFactor, 10> kBlendFactors{
    VK_BLEND_FACTOR_ZERO,
    VK_BLEND_FACTOR_ONE,
    VK_BLEND_FACTOR_SRC_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
    VK_BLEND_FACTOR_SRC_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    VK_BLEND_FACTOR_DST_ALPHA,
    VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
    VK_BLEND_FACTOR_DST_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
};

// Indexed by BlendOp.
constexpr std::array<VkBlendOp, 5> kBlendOps{VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT,
                                              VK_BLEND_OP_MIN, VK_BLEND_OP_MAX};

// Indexed by CullMode.
constexpr std::array<VkCullModeFlags, 3> kCullModes{VK_CULL_MODE_NONE, VK_CULL_MODE_FRONT_BIT, VK_CULL_MODE_BACK_BIT};

// Indexed by FrontFace.
constexpr std::array<VkFrontFace, 2> kFrontFaces{VK_FRONT_FACE_CLOCKWISE, VK_FRONT_FACE_COUNTER_CLOCKWISE};

// Indexed by AddressMode.
constexpr std::array<VkSamplerAddressMode, 3> kAddressModes{VK_SAMPLER_ADDRESS_MODE_REPEAT,
                                                             VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT,
                                                             VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE};

constexpr VkPipelineStageFlags kShaderStages =
    VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
constexpr VkPipelineStageFlags kFragmentTests =
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;

// Indexed by BufferState.
constexpr std::array<ResourceStateVulkan, 6> kBufferStates{{
    {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0},
    {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT},
    {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT},
    {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_MEMORY_READ_BIT},
    {VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT, VK_ACCESS_INDIRECT_COMMAND_READ_BIT},
    {VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT},
}};

// Indexed by TextureState.
constexpr std::array<ResourceStateVulkan, 13> kTextureStates{{
    {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0},
    {VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT},
    // Read by vertex or compute shaders: every shader stage but the fragment shader's.
    {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT},
    {kShaderStages, VK_ACCESS_SHADER_READ_BIT},
    {VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT},
    {kFragmentTests, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT},
    {kFragmentTests, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT},
    {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT},
    {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT},
    {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT},
    {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT},
    {kShaderStages, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT},
    {VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0},
}};

constexpr int32_t kPipelineStageCount = 17;

// How a clear colour is handed to Vulkan for an attachment format.
enum class ClearKind { Float, Uint, Sint, Depth, DepthStencil, Stencil };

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
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLimit = 9.2233720368547748e18; // 2^63
    return value >= kLimit ? std::numeric_limits<int64_t>::max()
           : value <= -kLimit ? std::numeric_limits<int64_t>::min()
                              : static_cast<int64_t>(value);
}

// The low 32 bits of the truncated value, so that negative values wrap.
uint32_t TruncateToUint32(double value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(value)));
}

} // namespace

VkFormat GetFormatVulkan(Format format)
{
    const auto value = static_cast<uint32_t>(format);
    if (value >= kFormats.size()) {
        KO_FAIL("Unsupported Vulkan format {}", value);
    }
    return kFormats[value];
}

VmaMemoryUsage GetMemoryUsageVulkan(MemoryType memoryType)
{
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
    for (BufferUsage usage : usages) {
        result |= LookUp(kBufferUsages, usage, VkBufferUsageFlags{0});
    }
    return result;
}

VkBufferUsageFlags GetResourceFlagsVulkan(BufferFlags flags)
{
    const auto value = static_cast<int32_t>(flags);
    if (value < 0 || value >= static_cast<int32_t>(kResourceFlags.size())) {
        KO_FAIL("Failed to get the Vulkan resource flags for the value of {}", value);
    }
    return kResourceFlags[static_cast<std::size_t>(value)];
}

VkBufferUsageFlags GetBufferUsageFlagsVulkan(MemoryType memoryType, const std::set<BufferUsage>& usages,
                                             BufferFlags flags)
{
    return GetBufferTransferUsageVulkan(memoryType) | GetBufferUsageVulkan(usages) | GetResourceFlagsVulkan(flags);
}

VkImageUsageFlags GetImageUsageFlagsVulkan(TextureUsage usage)
{
    return LookUp(kImageUsages, usage, kImageUsages[0]) | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
}

VkImageType GetImageTypeVulkan(TextureDimension dimension)
{
    const auto value = static_cast<int32_t>(dimension);
    if (value < 0 || value >= static_cast<int32_t>(kImageTypes.size())) {
        KO_FAIL("Unsupported Vulkan texture type {}", value);
    }
    return kImageTypes[static_cast<std::size_t>(value)];
}

VkImageViewType GetImageViewTypeVulkan(TextureDimension dimension, bool isArray)
{
    const auto value = static_cast<int32_t>(dimension);
    if (value < 0 || value >= static_cast<int32_t>(kViewTypes.size())) {
        KO_FAIL("Unsupported Vulkan texture type {}", value);
    }
    return (isArray ? kArrayViewTypes : kViewTypes)[static_cast<std::size_t>(value)];
}

VkImageAspectFlags GetImageAspectVulkan(TextureUsage usage, Format format)
{
    if (usage != TextureUsage::DepthStencil) {
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
    const bool hasStencil = format == Format::D24UnormS8Uint || format == Format::X24G8Uint;
    return VK_IMAGE_ASPECT_DEPTH_BIT | (hasStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
}

VkImageLayout GetImageLayoutVulkan(TextureState state)
{
    return LookUp(kImageLayouts, state, VK_IMAGE_LAYOUT_UNDEFINED);
}

VkAttachmentLoadOp GetAttachmentLoadOpVulkan(LoadAction action)
{
    return LookUp(kLoadOps, action, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
}

VkPrimitiveTopology GetPrimitiveTopologyVulkan(PrimitiveTopology topology)
{
    const auto value = static_cast<int32_t>(topology);
    if (value < 0 || value >= static_cast<int32_t>(kTopologies.size())) {
        KO_FAIL("Failed to get Vulkan primitive for value {}", value);
    }
    return kTopologies[static_cast<std::size_t>(value)];
}

VkCompareOp GetCompareOpVulkan(ComparisonFunc func)
{
    return LookUp(kCompareOps, func, VK_COMPARE_OP_MAX_ENUM);
}

VkStencilOp GetStencilOpVulkan(StencilOp op)
{
    return LookUp(kStencilOps, op, VK_STENCIL_OP_KEEP);
}

VkBlendFactor GetBlendFactorVulkan(BlendFactor factor)
{
    return LookUp(kBlendFactors, factor, VK_BLEND_FACTOR_ZERO);
}

VkBlendOp GetBlendOpVulkan(BlendOp op)
{
    return LookUp(kBlendOps, op, VK_BLEND_OP_ADD);
}

VkCullModeFlags GetCullModeVulkan(CullMode mode)
{
    return LookUp(kCullModes, mode, VkCullModeFlags{VK_CULL_MODE_NONE});
}

VkFrontFace GetFrontFaceVulkan(FrontFace face)
{
    return LookUp(kFrontFaces, face, VK_FRONT_FACE_CLOCKWISE);
}

VkPolygonMode GetPolygonModeVulkan(FillMode mode, bool fillModeNonSolidEnabled)
{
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
        return static_cast<VkSampleCountFlagBits>(sampleCount);
    default:
        return VK_SAMPLE_COUNT_1_BIT;
    }
}

VkPipelineStageFlags GetPipelineStageVulkan(PipelineStage stage)
{
    const auto value = static_cast<int32_t>(stage);
    return value >= 0 && value < kPipelineStageCount ? VkPipelineStageFlags{1u} << value : 0;
}

ResourceStateVulkan GetResourceStateVulkan(BufferState state)
{
    const auto value = static_cast<int32_t>(state);
    if (value < 0 || value >= static_cast<int32_t>(kBufferStates.size())) {
        KO_FAIL("Failed to get the Vulkan resource state for the value of {}", value);
    }
    return kBufferStates[static_cast<std::size_t>(value)];
}

ResourceStateVulkan GetResourceStateVulkan(TextureState state)
{
    const auto value = static_cast<int32_t>(state);
    if (value < 0 || value >= static_cast<int32_t>(kTextureStates.size())) {
        throw std::runtime_error(fmt::format("Failed to get the Vulkan resource state for the value of {}", value));
    }
    return kTextureStates[static_cast<std::size_t>(value)];
}

VkImageAspectFlags GetBarrierAspectVulkan(Format format)
{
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
    return (GetBarrierAspectVulkan(format) & VK_IMAGE_ASPECT_DEPTH_BIT) != 0 ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                              : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkClearValue GetClearValueVulkan(Format format, const ClearColor& color)
{
    VkClearValue value{};
    switch (GetClearKind(format)) {
    case ClearKind::Uint:
        for (std::size_t i = 0; i < color.size(); ++i) {
            value.color.uint32[i] = TruncateToUint32(color[i]);
        }
        break;
    case ClearKind::Sint:
        for (std::size_t i = 0; i < color.size(); ++i) {
            value.color.int32[i] = static_cast<int32_t>(TruncateToUint32(color[i]));
        }
        break;
    case ClearKind::Depth:
        value.depthStencil.depth = static_cast<float>(color[0]);
        break;
    case ClearKind::DepthStencil:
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
    return filter == Filter::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
}

VkSamplerMipmapMode GetSamplerMipmapModeVulkan(Filter filter)
{
    return filter == Filter::Nearest ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
}

VkSamplerAddressMode GetSamplerAddressModeVulkan(AddressMode mode)
{
    return LookUp(kAddressModes, mode, VK_SAMPLER_ADDRESS_MODE_REPEAT);
}

} // namespace ko::render
