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

VkFilter GetFilterVulkan(Filter filter);
VkSamplerMipmapMode GetSamplerMipmapModeVulkan(Filter filter);
VkSamplerAddressMode GetSamplerAddressModeVulkan(AddressMode mode);

} // namespace ko::render
