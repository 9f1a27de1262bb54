#pragma once

#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Vulkan/Allocator/MemoryAllocator.h>

#include <volk.h>

#include <cstdint>
#include <set>

// How the Vulkan back end spells the render vocabulary. Every function is pure. Those that document
// a throw reject values outside their table with ko::Exception (512); the others fall back to a
// fixed value.
namespace ko::render {

// Not in the headers of every Vulkan SDK; defined by VK_KHR_maintenance5.
inline constexpr VkFormat kVkFormatA8UnormKHR = static_cast<VkFormat>(1000470001);

// Throws "Unsupported Vulkan format {}" above RG8Unorm.
VkFormat GetFormatVulkan(Format format);

VmaMemoryUsage GetMemoryUsageVulkan(MemoryType memoryType);

// The transfer directions a buffer of the memory type takes part in.
VkBufferUsageFlags GetBufferTransferUsageVulkan(MemoryType memoryType);
VkBufferUsageFlags GetBufferUsageVulkan(const std::set<BufferUsage>& usages);
// Takes the raw value: 3 and 4 have no name but select vertex and index use. Throws "Failed to get
// the Vulkan resource flags for the value of {}" outside 0 to 4.
VkBufferUsageFlags GetResourceFlagsVulkan(BufferFlags flags);
// The three parts above together.
VkBufferUsageFlags GetBufferUsageFlagsVulkan(MemoryType memoryType, const std::set<BufferUsage>& usages,
                                             BufferFlags flags);

// Includes TRANSFER_DST: every texture can be the destination of copies.
VkImageUsageFlags GetImageUsageFlagsVulkan(TextureUsage usage);

// Both throw "Unsupported Vulkan texture type {}" for an unknown dimension.
VkImageType GetImageTypeVulkan(TextureDimension dimension);
VkImageViewType GetImageViewTypeVulkan(TextureDimension dimension, bool isArray);

VkImageAspectFlags GetImageAspectVulkan(TextureUsage usage, Format format);
VkImageLayout GetImageLayoutVulkan(TextureState state);
VkAttachmentLoadOp GetAttachmentLoadOpVulkan(LoadAction action);

// Undefined gives VK_PRIMITIVE_TOPOLOGY_MAX_ENUM; throws "Failed to get Vulkan primitive for value {}"
// outside the table.
VkPrimitiveTopology GetPrimitiveTopologyVulkan(PrimitiveTopology topology);

// None means always; values outside the enumeration give VK_COMPARE_OP_MAX_ENUM.
VkCompareOp GetCompareOpVulkan(ComparisonFunc func);
VkStencilOp GetStencilOpVulkan(StencilOp op);
VkBlendFactor GetBlendFactorVulkan(BlendFactor factor);
VkBlendOp GetBlendOpVulkan(BlendOp op);
VkCullModeFlags GetCullModeVulkan(CullMode mode);
VkFrontFace GetFrontFaceVulkan(FrontFace face);
// Wireframe only where the device enabled fillModeNonSolid.
VkPolygonMode GetPolygonModeVulkan(FillMode mode, bool fillModeNonSolidEnabled);
VkSampleCountFlagBits GetSampleCountVulkan(int32_t sampleCount);

// The stage bit 1 << value for PipelineStage values 0 to 16; 0 (no stage) for any other value.
VkPipelineStageFlags GetPipelineStageVulkan(PipelineStage stage);

// Where a resource in a state is used and how, for barriers.
struct ResourceStateVulkan {
    VkPipelineStageFlags stage = 0;
    VkAccessFlags access = 0;
};

// Throws ko::Exception "Failed to get the Vulkan resource state for the value of {}" outside the table.
ResourceStateVulkan GetResourceStateVulkan(BufferState state);
// Throws std::runtime_error with the same text outside the table.
ResourceStateVulkan GetResourceStateVulkan(TextureState state);

// The aspects a barrier covers: depth for D32Float and D16Unorm, depth and stencil for D24UnormS8Uint
// and X24G8Uint, colour otherwise.
VkImageAspectFlags GetBarrierAspectVulkan(Format format);
// The one aspect a copy moves: depth for the depth formats (D24UnormS8Uint and X24G8Uint included),
// colour otherwise.
VkImageAspectFlags GetCopyAspectVulkan(Format format);

// A render pass's clear value for an attachment of the format: integer formats as 32-bit integers
// (truncated), depth formats as depth (and stencil from the second component), others as floats.
VkClearValue GetClearValueVulkan(Format format, const ClearColor& color);

// The render format of a swap-chain image format that the back end can name (RGBA8 and BGRA8, plain
// or sRGB); the fallback for any other.
Format GetSwapChainFormatVulkan(VkFormat format, Format fallback);

VkFilter GetFilterVulkan(Filter filter);
VkSamplerMipmapMode GetSamplerMipmapModeVulkan(Filter filter);
VkSamplerAddressMode GetSamplerAddressModeVulkan(AddressMode mode);

} // namespace ko::render
