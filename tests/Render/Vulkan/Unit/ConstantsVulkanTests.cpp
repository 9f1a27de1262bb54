/*
 * Checks the functions that translate the renderer's enums and values into Vulkan ones. Each test
 * pairs every named value with its expected result and adds out-of-range values built with From,
 * so it fixes for each function whether an unknown value falls back to a default or throws. Thrown
 * errors are matched by a substring that includes the surrounding double quotes, so the
 * exception's message must contain the quoted text. One test requires a standard runtime error
 * rather than the framework Exception.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Casts any integer to an enum, letting tests reach values outside the named ones, such as 43 for
// Format or -1 for TextureDimension.
template <typename Enum>
Enum From(int32_t value)
{
    return static_cast<Enum>(value);
}

TEST(ConstantsVulkanTest, FormatsTranslateByName)
{
    // X24G8Uint shares VK_FORMAT_D24_UNORM_S8_UINT with D24UnormS8Uint, so the mapping is not one
    // to one.
    const std::vector<std::pair<Format, VkFormat>> rows{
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
    };
    // One row per format is required, so a format added without a row fails here before the loop
    // runs.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFormatCount));
    // Pins the numeric value of the A8Unorm constant as the header defines it.
    EXPECT_EQ(kVkFormatA8UnormKHR, static_cast<VkFormat>(1000470001));
    for (const auto& [format, expected] : rows) {
        EXPECT_EQ(GetFormatVulkan(format), expected) << static_cast<int>(format);
    }
    // 43 equals the row count, which the assertion ties to kFormatCount, and 255 is far past it;
    // both must throw with the value in the message.
    for (int value : {43, 255}) {
        EXPECT_THAT([&] { GetFormatVulkan(static_cast<Format>(value)); },
                    ThrowsMessage<Exception>(HasSubstr(fmt::format("\"Unsupported Vulkan format {}\"", value))));
    }
}

TEST(ConstantsVulkanTest, MemoryTypesChooseTheAllocatorUsage)
{
    EXPECT_EQ(GetMemoryUsageVulkan(MemoryType::GpuOnly), VMA_MEMORY_USAGE_GPU_ONLY);
    EXPECT_EQ(GetMemoryUsageVulkan(MemoryType::Upload), VMA_MEMORY_USAGE_CPU_TO_GPU);
    EXPECT_EQ(GetMemoryUsageVulkan(MemoryType::ReadBack), VMA_MEMORY_USAGE_GPU_TO_CPU);
    // An unknown memory type such as 7 falls back to GPU-only usage instead of throwing.
    EXPECT_EQ(GetMemoryUsageVulkan(From<MemoryType>(7)), VMA_MEMORY_USAGE_GPU_ONLY);
}

TEST(ConstantsVulkanTest, BufferUsageIsTheUnionOfItsThreeParts)
{
    constexpr VkBufferUsageFlags kSrc = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    constexpr VkBufferUsageFlags kDst = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    // Upload buffers are copy sources, read-back buffers copy destinations, and GPU-only buffers
    // and unknown types such as 9 get both bits.
    EXPECT_EQ(GetBufferTransferUsageVulkan(MemoryType::Upload), kSrc);
    EXPECT_EQ(GetBufferTransferUsageVulkan(MemoryType::ReadBack), kDst);
    EXPECT_EQ(GetBufferTransferUsageVulkan(MemoryType::GpuOnly), kSrc | kDst);
    EXPECT_EQ(GetBufferTransferUsageVulkan(From<MemoryType>(9)), kSrc | kDst);

    // Each usage is passed as a one-element collection; the unnamed value 5 adds no bit and does
    // not throw.
    const std::vector<std::pair<BufferUsage, VkBufferUsageFlags>> usages{
        {BufferUsage::Uniform, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT},
        {BufferUsage::Storage, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
        {BufferUsage::Indirect, VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT},
        {BufferUsage::Index, VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
        {BufferUsage::Vertex, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
        {From<BufferUsage>(5), 0},
    };
    for (const auto& [usage, expected] : usages) {
        EXPECT_EQ(GetBufferUsageVulkan({usage}), expected) << static_cast<int>(usage);
    }

    // The values 3 and 4 have no name.
    const std::vector<std::pair<BufferFlags, VkBufferUsageFlags>> flags{
        {BufferFlags::None, 0},
        {BufferFlags::AllowUnorderedAccess, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT},
        {BufferFlags::DenyShaderResource, 0},
        {From<BufferFlags>(3), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT},
        {From<BufferFlags>(4), VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
    };
    // AllowUnorderedAccess adds the storage bit, DenyShaderResource adds nothing, and the unnamed
    // values 3 and 4 give the vertex and index bits.
    for (const auto& [value, expected] : flags) {
        EXPECT_EQ(GetResourceFlagsVulkan(value), expected) << static_cast<int>(value);
    }
    // Unlike BufferUsage, an out-of-range flag value such as 5 or -1 throws, with the value in the
    // message.
    for (int value : {5, -1}) {
        EXPECT_THAT([&] { GetResourceFlagsVulkan(From<BufferFlags>(value)); },
                    ThrowsMessage<Exception>(HasSubstr(
                        fmt::format("\"Failed to get the Vulkan resource flags for the value of {}\"", value))));
    }

    // The combined flags are the OR of the transfer bits for the memory type, each listed usage
    // and the flag bits; a bad flag value makes the whole call throw.
    EXPECT_EQ(GetBufferUsageFlagsVulkan(MemoryType::GpuOnly, {BufferUsage::Uniform, BufferUsage::Vertex},
                                        BufferFlags::None),
              kSrc | kDst | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    EXPECT_THROW(GetBufferUsageFlagsVulkan(MemoryType::GpuOnly, {BufferUsage::Uniform}, From<BufferFlags>(5)),
                 Exception);
}

TEST(ConstantsVulkanTest, TextureUsagesAlwaysAllowCopiesIn)
{
    constexpr VkImageUsageFlags kSrc = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    constexpr VkImageUsageFlags kSampled = VK_IMAGE_USAGE_SAMPLED_BIT;
    constexpr VkImageUsageFlags kColor = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    constexpr VkImageUsageFlags kStorage = VK_IMAGE_USAGE_STORAGE_BIT;
    // Each row holds the bits before the transfer-destination bit, which the loop adds to every
    // expectation, so unknown values 8 and -1 give sampled plus transfer destination.
    // RenderTargetOnly differs from RenderTarget only by lacking the transfer-source bit.
    const std::vector<std::pair<TextureUsage, VkImageUsageFlags>> rows{
        {TextureUsage::ShaderResource, kSampled},
        {TextureUsage::RenderTarget, kSrc | kSampled | kColor},
        {TextureUsage::RenderTargetOnly, kSampled | kColor},
        {TextureUsage::RenderTargetUnorderedAccess, kSrc | kSampled | kStorage | kColor},
        {TextureUsage::DepthStencil, kSrc | kSampled | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT},
        {TextureUsage::UnorderedAccess, kSrc | kSampled | kStorage},
        {TextureUsage::CopyOnly, kSrc},
        {TextureUsage::ShaderResourceCopySource, kSrc | kSampled},
        {From<TextureUsage>(8), kSampled},
        {From<TextureUsage>(-1), kSampled},
    };
    for (const auto& [usage, before] : rows) {
        EXPECT_EQ(GetImageUsageFlagsVulkan(usage), before | VK_IMAGE_USAGE_TRANSFER_DST_BIT)
            << static_cast<int>(usage);
    }
}

TEST(ConstantsVulkanTest, DimensionsGiveImageAndViewTypes)
{
    EXPECT_EQ(GetImageTypeVulkan(TextureDimension::Texture1D), VK_IMAGE_TYPE_1D);
    EXPECT_EQ(GetImageTypeVulkan(TextureDimension::Texture2D), VK_IMAGE_TYPE_2D);
    EXPECT_EQ(GetImageTypeVulkan(TextureDimension::Texture3D), VK_IMAGE_TYPE_3D);
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture1D, false), VK_IMAGE_VIEW_TYPE_1D);
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture1D, true), VK_IMAGE_VIEW_TYPE_1D_ARRAY);
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture2D, false), VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture2D, true), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture3D, false), VK_IMAGE_VIEW_TYPE_3D);
    // 3D textures have no array view type, so the array flag changes nothing.
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture3D, true), VK_IMAGE_VIEW_TYPE_3D);
    // An unknown dimension such as 3 or -1 throws from both functions, with the value in the
    // message.
    const auto unknown = From<TextureDimension>(3);
    EXPECT_THAT([&] { GetImageTypeVulkan(unknown); },
                ThrowsMessage<Exception>(HasSubstr("\"Unsupported Vulkan texture type 3\"")));
    EXPECT_THAT([&] { GetImageViewTypeVulkan(unknown, true); },
                ThrowsMessage<Exception>(HasSubstr("\"Unsupported Vulkan texture type 3\"")));
    EXPECT_THAT([&] { GetImageViewTypeVulkan(From<TextureDimension>(-1), false); },
                ThrowsMessage<Exception>(HasSubstr("\"Unsupported Vulkan texture type -1\"")));
}

TEST(ConstantsVulkanTest, AspectsFollowUsageAndFormat)
{
    constexpr VkImageAspectFlags kDepth = VK_IMAGE_ASPECT_DEPTH_BIT;
    constexpr VkImageAspectFlags kStencil = VK_IMAGE_ASPECT_STENCIL_BIT;
    // Depth-stencil usage gives depth and stencil for the formats with a stencil part and depth
    // alone for the others.
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::D24UnormS8Uint), kDepth | kStencil);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::X24G8Uint), kDepth | kStencil);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::D32Float), kDepth);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::D16Unorm), kDepth);
    // Any other usage gives the color aspect, even for a depth format.
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::ShaderResource, Format::D32Float),
              VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT});
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::RenderTarget, Format::RGBA8Unorm),
              VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT});
}

TEST(ConstantsVulkanTest, TextureStatesGiveLayouts)
{
    // Common, both resolve states and unknown values 13 and -1 map to UNDEFINED; DepthRead shares
    // the attachment-optimal layout with DepthWrite, and all three shader resource states share
    // the read-only layout.
    const std::vector<std::pair<TextureState, VkImageLayout>> rows{
        {TextureState::Common, VK_IMAGE_LAYOUT_UNDEFINED},
        {TextureState::PixelShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {TextureState::NonPixelShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {TextureState::ShaderResource, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {TextureState::RenderTarget, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
        {TextureState::DepthWrite, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {TextureState::DepthRead, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {TextureState::CopyDest, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        {TextureState::CopySource, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
        {TextureState::ResolveDest, VK_IMAGE_LAYOUT_UNDEFINED},
        {TextureState::ResolveSource, VK_IMAGE_LAYOUT_UNDEFINED},
        {TextureState::UnorderedAccess, VK_IMAGE_LAYOUT_GENERAL},
        {TextureState::Present, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
        {From<TextureState>(13), VK_IMAGE_LAYOUT_UNDEFINED},
        {From<TextureState>(-1), VK_IMAGE_LAYOUT_UNDEFINED},
    };
    for (const auto& [state, expected] : rows) {
        EXPECT_EQ(GetImageLayoutVulkan(state), expected) << static_cast<int>(state);
    }
}

TEST(ConstantsVulkanTest, LoadActionsAndTopologies)
{
    EXPECT_EQ(GetAttachmentLoadOpVulkan(LoadAction::DontCare), VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    EXPECT_EQ(GetAttachmentLoadOpVulkan(LoadAction::Load), VK_ATTACHMENT_LOAD_OP_LOAD);
    EXPECT_EQ(GetAttachmentLoadOpVulkan(LoadAction::Clear), VK_ATTACHMENT_LOAD_OP_CLEAR);
    // An unknown load action falls back to DONT_CARE.
    EXPECT_EQ(GetAttachmentLoadOpVulkan(From<LoadAction>(3)), VK_ATTACHMENT_LOAD_OP_DONT_CARE);

    // Undefined maps to VK_PRIMITIVE_TOPOLOGY_MAX_ENUM rather than throwing; only values outside
    // the table, such as 6 and -2, throw.
    const std::vector<std::pair<PrimitiveTopology, VkPrimitiveTopology>> rows{
        {PrimitiveTopology::Undefined, VK_PRIMITIVE_TOPOLOGY_MAX_ENUM},
        {PrimitiveTopology::PointList, VK_PRIMITIVE_TOPOLOGY_POINT_LIST},
        {PrimitiveTopology::LineList, VK_PRIMITIVE_TOPOLOGY_LINE_LIST},
        {PrimitiveTopology::LineStrip, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP},
        {PrimitiveTopology::TriangleList, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},
        {PrimitiveTopology::TriangleStrip, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP},
    };
    for (const auto& [topology, expected] : rows) {
        EXPECT_EQ(GetPrimitiveTopologyVulkan(topology), expected) << static_cast<int>(topology);
    }
    for (int value : {6, -2}) {
        EXPECT_THAT([&] { GetPrimitiveTopologyVulkan(From<PrimitiveTopology>(value)); },
                    ThrowsMessage<Exception>(
                        HasSubstr(fmt::format("\"Failed to get Vulkan primitive for value {}\"", value))));
    }
}

TEST(ConstantsVulkanTest, ComparisonsAndStencilOperations)
{
    // None and Always both give ALWAYS, while unknown values 9 and -1 give MAX_ENUM instead of
    // throwing.
    const std::vector<std::pair<ComparisonFunc, VkCompareOp>> compares{
        {ComparisonFunc::None, VK_COMPARE_OP_ALWAYS},
        {ComparisonFunc::Never, VK_COMPARE_OP_NEVER},
        {ComparisonFunc::Less, VK_COMPARE_OP_LESS},
        {ComparisonFunc::Equal, VK_COMPARE_OP_EQUAL},
        {ComparisonFunc::LessEqual, VK_COMPARE_OP_LESS_OR_EQUAL},
        {ComparisonFunc::Greater, VK_COMPARE_OP_GREATER},
        {ComparisonFunc::NotEqual, VK_COMPARE_OP_NOT_EQUAL},
        {ComparisonFunc::GreaterEqual, VK_COMPARE_OP_GREATER_OR_EQUAL},
        {ComparisonFunc::Always, VK_COMPARE_OP_ALWAYS},
        {From<ComparisonFunc>(9), VK_COMPARE_OP_MAX_ENUM},
        {From<ComparisonFunc>(-1), VK_COMPARE_OP_MAX_ENUM},
    };
    for (const auto& [func, expected] : compares) {
        EXPECT_EQ(GetCompareOpVulkan(func), expected) << static_cast<int>(func);
    }
    // The saturating operations map to the clamping Vulkan ones and the plain ones to wrapping;
    // unknown value 9 falls back to KEEP.
    const std::vector<std::pair<StencilOp, VkStencilOp>> stencilOps{
        {StencilOp::Keep, VK_STENCIL_OP_KEEP},
        {StencilOp::Zero, VK_STENCIL_OP_ZERO},
        {StencilOp::Replace, VK_STENCIL_OP_REPLACE},
        {StencilOp::IncrSat, VK_STENCIL_OP_INCREMENT_AND_CLAMP},
        {StencilOp::DecrSat, VK_STENCIL_OP_DECREMENT_AND_CLAMP},
        {StencilOp::Invert, VK_STENCIL_OP_INVERT},
        {StencilOp::Incr, VK_STENCIL_OP_INCREMENT_AND_WRAP},
        {StencilOp::Decr, VK_STENCIL_OP_DECREMENT_AND_WRAP},
        {From<StencilOp>(9), VK_STENCIL_OP_KEEP},
    };
    for (const auto& [op, expected] : stencilOps) {
        EXPECT_EQ(GetStencilOpVulkan(op), expected) << static_cast<int>(op);
    }
}

TEST(ConstantsVulkanTest, BlendFactorsAndOperations)
{
    // The Inv factors map to the one-minus Vulkan factors, and unknown value 12 falls back to
    // ZERO.
    const std::vector<std::pair<BlendFactor, VkBlendFactor>> factors{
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
        {From<BlendFactor>(12), VK_BLEND_FACTOR_ZERO},
    };
    for (const auto& [factor, expected] : factors) {
        EXPECT_EQ(GetBlendFactorVulkan(factor), expected) << static_cast<int>(factor);
    }
    // Unknown value 5 falls back to ADD.
    const std::vector<std::pair<BlendOp, VkBlendOp>> ops{
        {BlendOp::Add, VK_BLEND_OP_ADD},         {BlendOp::Subtract, VK_BLEND_OP_SUBTRACT},
        {BlendOp::RevSubtract, VK_BLEND_OP_REVERSE_SUBTRACT}, {BlendOp::Min, VK_BLEND_OP_MIN},
        {BlendOp::Max, VK_BLEND_OP_MAX},         {From<BlendOp>(5), VK_BLEND_OP_ADD},
    };
    for (const auto& [op, expected] : ops) {
        EXPECT_EQ(GetBlendOpVulkan(op), expected) << static_cast<int>(op);
    }
}

TEST(ConstantsVulkanTest, RasterizerSettings)
{
    EXPECT_EQ(GetCullModeVulkan(CullMode::None), VkCullModeFlags{VK_CULL_MODE_NONE});
    EXPECT_EQ(GetCullModeVulkan(CullMode::Front), VkCullModeFlags{VK_CULL_MODE_FRONT_BIT});
    EXPECT_EQ(GetCullModeVulkan(CullMode::Back), VkCullModeFlags{VK_CULL_MODE_BACK_BIT});
    // Unknown cull mode 3 gives no culling, and unknown front face 2 gives clockwise.
    EXPECT_EQ(GetCullModeVulkan(From<CullMode>(3)), VkCullModeFlags{VK_CULL_MODE_NONE});
    EXPECT_EQ(GetFrontFaceVulkan(FrontFace::Clockwise), VK_FRONT_FACE_CLOCKWISE);
    EXPECT_EQ(GetFrontFaceVulkan(FrontFace::CounterClockwise), VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(GetFrontFaceVulkan(From<FrontFace>(2)), VK_FRONT_FACE_CLOCKWISE);
    // Wireframe yields line mode only when the flag is true; in every other case, including
    // unknown fill mode 2, the result is fill.
    EXPECT_EQ(GetPolygonModeVulkan(FillMode::Wireframe, true), VK_POLYGON_MODE_LINE);
    EXPECT_EQ(GetPolygonModeVulkan(FillMode::Wireframe, false), VK_POLYGON_MODE_FILL);
    EXPECT_EQ(GetPolygonModeVulkan(FillMode::Solid, true), VK_POLYGON_MODE_FILL);
    EXPECT_EQ(GetPolygonModeVulkan(From<FillMode>(2), true), VK_POLYGON_MODE_FILL);
    // Powers of two from 2 to 64 map to the sample bit of the same value.
    for (int32_t count : {2, 4, 8, 16, 32, 64}) {
        EXPECT_EQ(GetSampleCountVulkan(count), static_cast<VkSampleCountFlagBits>(count));
    }
    // Every other count, including 0, 3, 128 and negatives, gives one sample, which is also the
    // right result for 1.
    for (int32_t count : {0, 1, 3, 128, -4}) {
        EXPECT_EQ(GetSampleCountVulkan(count), VK_SAMPLE_COUNT_1_BIT) << count;
    }
}

TEST(ConstantsVulkanTest, SamplerValues)
{
    EXPECT_EQ(GetFilterVulkan(Filter::Nearest), VK_FILTER_NEAREST);
    EXPECT_EQ(GetFilterVulkan(Filter::Linear), VK_FILTER_LINEAR);
    // Unknown filter 5 gives linear for both the filter and the mipmap mode.
    EXPECT_EQ(GetFilterVulkan(From<Filter>(5)), VK_FILTER_LINEAR);
    EXPECT_EQ(GetSamplerMipmapModeVulkan(Filter::Nearest), VK_SAMPLER_MIPMAP_MODE_NEAREST);
    EXPECT_EQ(GetSamplerMipmapModeVulkan(Filter::Linear), VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(GetSamplerMipmapModeVulkan(From<Filter>(5)), VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(GetSamplerAddressModeVulkan(AddressMode::Wrap), VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(GetSamplerAddressModeVulkan(AddressMode::Mirror), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(GetSamplerAddressModeVulkan(AddressMode::Clamp), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    // Unknown address mode 3 falls back to repeat.
    EXPECT_EQ(GetSamplerAddressModeVulkan(From<AddressMode>(3)), VK_SAMPLER_ADDRESS_MODE_REPEAT);
}

TEST(ConstantsVulkanTest, PipelineStagesAreBitsByValue)
{
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::TopOfPipe), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::ComputeShader), VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::Transfer), VK_PIPELINE_STAGE_TRANSFER_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::AllCommands), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    // Out-of-range stages such as 17 and -1 give 0, meaning no stage bits, instead of throwing.
    EXPECT_EQ(GetPipelineStageVulkan(From<PipelineStage>(17)), 0u);
    EXPECT_EQ(GetPipelineStageVulkan(From<PipelineStage>(-1)), 0u);
}

TEST(ConstantsVulkanTest, ResourceStatesGiveStagesAndAccesses)
{
    // UnorderedAccess buffers are read and written in the compute stage, indirect arguments need
    // the indirect command read, and Common needs no access bits.
    const ResourceStateVulkan unordered = GetResourceStateVulkan(BufferState::UnorderedAccess);
    EXPECT_EQ(unordered.stage, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(unordered.access, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
    EXPECT_EQ(GetResourceStateVulkan(BufferState::IndirectArgument).access, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    EXPECT_EQ(GetResourceStateVulkan(BufferState::Common).access, 0u);
    // Unknown buffer state 6 throws a framework Exception with the value in its message.
    EXPECT_THAT([] { GetResourceStateVulkan(From<BufferState>(6)); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get the Vulkan resource state for the value of 6\"")));

    const ResourceStateVulkan shaderResource = GetResourceStateVulkan(TextureState::ShaderResource);
    // ShaderResource covers the vertex, fragment and compute stages with read access only.
    EXPECT_EQ(shaderResource.stage, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                                        VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(shaderResource.access, VK_ACCESS_SHADER_READ_BIT);
    // Vertex and compute shaders read in NonPixelShaderResource.
    EXPECT_EQ(GetResourceStateVulkan(TextureState::NonPixelShaderResource).stage,
              VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(GetResourceStateVulkan(TextureState::DepthRead).access, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
    // ResolveDest counts as a transfer write, and Present waits at the bottom of the pipe.
    EXPECT_EQ(GetResourceStateVulkan(TextureState::ResolveDest).access, VK_ACCESS_TRANSFER_WRITE_BIT);
    EXPECT_EQ(GetResourceStateVulkan(TextureState::Present).stage, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
    // Not a framework exception: a standard runtime error with the same text.
    try {
        GetResourceStateVulkan(From<TextureState>(13));
        ADD_FAILURE() << "no exception";
    } catch (const Exception&) {
        ADD_FAILURE() << "a framework exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to get the Vulkan resource state for the value of 13");
    }
}

TEST(ConstantsVulkanTest, BarriersCoverEveryAspectAndCopiesOne)
{
    // Barriers cover every aspect of the format, depth and stencil for the combined formats, while
    // copies take only the depth aspect from them.
    EXPECT_EQ(GetBarrierAspectVulkan(Format::RGBA8Unorm), VK_IMAGE_ASPECT_COLOR_BIT);
    EXPECT_EQ(GetBarrierAspectVulkan(Format::D32Float), VK_IMAGE_ASPECT_DEPTH_BIT);
    EXPECT_EQ(GetBarrierAspectVulkan(Format::D16Unorm), VK_IMAGE_ASPECT_DEPTH_BIT);
    EXPECT_EQ(GetBarrierAspectVulkan(Format::D24UnormS8Uint), VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);
    EXPECT_EQ(GetBarrierAspectVulkan(Format::X24G8Uint), VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);
    EXPECT_EQ(GetCopyAspectVulkan(Format::D24UnormS8Uint), VK_IMAGE_ASPECT_DEPTH_BIT);
    EXPECT_EQ(GetCopyAspectVulkan(Format::X24G8Uint), VK_IMAGE_ASPECT_DEPTH_BIT);
    EXPECT_EQ(GetCopyAspectVulkan(Format::R32Float), VK_IMAGE_ASPECT_COLOR_BIT);
}

TEST(ConstantsVulkanTest, ClearValuesFollowTheAttachmentFormat)
{
    // Integer formats take each channel with its fraction dropped, so 3.9 gives 3 and -1.2 gives
    // -1 for signed formats; the unsigned check expects -1.2 as 4294967295, all 32 bits set. A
    // one-channel format such as R16Uint still fills all four channels.
    const ClearColor color{3.9, -1.2, 0.0, 7.0};
    const VkClearValue signedValue = GetClearValueVulkan(Format::RGBA32Sint, color);
    EXPECT_THAT(signedValue.color.int32, ::testing::ElementsAre(3, -1, 0, 7));
    const VkClearValue unsignedValue = GetClearValueVulkan(Format::R16Uint, color);
    EXPECT_THAT(unsignedValue.color.uint32, ::testing::ElementsAre(3u, 4294967295u, 0u, 7u));
    const VkClearValue floatValue = GetClearValueVulkan(Format::RGBA16Float, {0.25, 0.5, 0.75, 1.0});
    EXPECT_THAT(floatValue.color.float32, ::testing::ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));

    // Depth comes from the first channel and stencil from the second; D32Float leaves stencil 0,
    // and X24G8Uint takes only the stencil and leaves depth 0.
    const VkClearValue depth = GetClearValueVulkan(Format::D32Float, {0.5, 3.0, 0.0, 0.0});
    EXPECT_EQ(depth.depthStencil.depth, 0.5f);
    EXPECT_EQ(depth.depthStencil.stencil, 0u);
    const VkClearValue depthStencil = GetClearValueVulkan(Format::D24UnormS8Uint, {0.5, 3.0, 0.0, 0.0});
    EXPECT_EQ(depthStencil.depthStencil.depth, 0.5f);
    EXPECT_EQ(depthStencil.depthStencil.stencil, 3u);
    const VkClearValue stencil = GetClearValueVulkan(Format::X24G8Uint, {0.5, 3.0, 0.0, 0.0});
    EXPECT_EQ(stencil.depthStencil.depth, 0.0f);
    EXPECT_EQ(stencil.depthStencil.stencil, 3u);

    // Values beyond 64 bits saturate rather than being undefined.
    const VkClearValue huge = GetClearValueVulkan(Format::RGBA32Uint, {1e30, -1e30, 0.0, 0.0});
    EXPECT_EQ(huge.color.uint32[0], 0xFFFFFFFFu);
    EXPECT_EQ(huge.color.uint32[1], 0u);
}

TEST(ConstantsVulkanTest, SwapChainFormatsThatTheRenderCanName)
{
    // The four 8-bit swap-chain formats map to their named formats; any other surface format
    // returns the supplied fallback, here RGBA16Float.
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_R8G8B8A8_UNORM, Format::RGBA16Float), Format::RGBA8Unorm);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_R8G8B8A8_SRGB, Format::RGBA16Float), Format::RGBA8UnormSrgb);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_B8G8R8A8_UNORM, Format::RGBA16Float), Format::BGRA8Unorm);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_B8G8R8A8_SRGB, Format::RGBA16Float), Format::BGRA8UnormSrgb);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_A2B10G10R10_UNORM_PACK32, Format::RGBA16Float), Format::RGBA16Float);
}

} // namespace
} // namespace ko::render
