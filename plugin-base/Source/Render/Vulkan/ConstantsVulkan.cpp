#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>

#include <PluginBase/Exception.h>

#include <array>
#include <cstddef>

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
