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

template <typename Enum>
Enum From(int32_t value)
{
    return static_cast<Enum>(value);
}

TEST(ConstantsVulkanTest, FormatsMapRowByRow)
{
    const std::vector<std::pair<int32_t, int32_t>> rows{
        {0, 0},    {1, 109},  {2, 107},  {3, 108},  {4, 106},  {5, 97},   {6, 91},   {7, 95},   {8, 92},
        {9, 96},   {10, 103}, {11, 101}, {12, 102}, {13, 37},  {14, 43},  {15, 41},  {16, 38},  {17, 42},
        {18, 83},  {19, 77},  {20, 81},  {21, 78},  {22, 82},  {23, 126}, {24, 100}, {25, 98},  {26, 99},
        {27, 129}, {28, 129}, {29, 76},  {30, 124}, {31, 70},  {32, 74},  {33, 71},  {34, 75},  {35, 9},
        {36, 13},  {37, 10},  {38, 14},  {39, 1000470001}, {40, 44}, {41, 50}, {42, 16},
    };
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFormatCount));
    for (const auto& [format, expected] : rows) {
        EXPECT_EQ(GetFormatVulkan(static_cast<Format>(format)), static_cast<VkFormat>(expected)) << format;
    }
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
    EXPECT_EQ(GetMemoryUsageVulkan(From<MemoryType>(7)), VMA_MEMORY_USAGE_GPU_ONLY);
}

TEST(ConstantsVulkanTest, BufferUsageIsTheUnionOfItsThreeParts)
{
    constexpr VkBufferUsageFlags kSrc = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    constexpr VkBufferUsageFlags kDst = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    EXPECT_EQ(GetBufferTransferUsageVulkan(MemoryType::Upload), kSrc);
    EXPECT_EQ(GetBufferTransferUsageVulkan(MemoryType::ReadBack), kDst);
    EXPECT_EQ(GetBufferTransferUsageVulkan(MemoryType::GpuOnly), kSrc | kDst);
    EXPECT_EQ(GetBufferTransferUsageVulkan(From<MemoryType>(9)), kSrc | kDst);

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

    const std::vector<std::pair<int32_t, VkBufferUsageFlags>> flags{
        {0, 0}, {1, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT}, {2, 0},
        {3, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT}, {4, VK_BUFFER_USAGE_INDEX_BUFFER_BIT},
    };
    for (const auto& [value, expected] : flags) {
        EXPECT_EQ(GetResourceFlagsVulkan(From<BufferFlags>(value)), expected) << value;
    }
    for (int value : {5, -1}) {
        EXPECT_THAT([&] { GetResourceFlagsVulkan(From<BufferFlags>(value)); },
                    ThrowsMessage<Exception>(HasSubstr(
                        fmt::format("\"Failed to get the Vulkan resource flags for the value of {}\"", value))));
    }

    EXPECT_EQ(GetBufferUsageFlagsVulkan(MemoryType::GpuOnly, {BufferUsage::Uniform, BufferUsage::Vertex},
                                        BufferFlags::None),
              kSrc | kDst | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    EXPECT_THROW(GetBufferUsageFlagsVulkan(MemoryType::GpuOnly, {BufferUsage::Uniform}, From<BufferFlags>(5)),
                 Exception);
}

TEST(ConstantsVulkanTest, TextureUsagesAlwaysAllowCopiesIn)
{
    const std::vector<std::pair<int32_t, VkImageUsageFlags>> rows{
        {0, 0x04}, {1, 0x15}, {2, 0x14}, {3, 0x1D}, {4, 0x25}, {5, 0x0D}, {6, 0x03}, {7, 0x05}, {8, 0x04}, {-1, 0x04},
    };
    for (const auto& [usage, before] : rows) {
        EXPECT_EQ(GetImageUsageFlagsVulkan(From<TextureUsage>(usage)), before | VK_IMAGE_USAGE_TRANSFER_DST_BIT)
            << usage;
    }
    EXPECT_EQ(GetImageUsageFlagsVulkan(TextureUsage::CopyOnly),
              VkImageUsageFlags{VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT});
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
    EXPECT_EQ(GetImageViewTypeVulkan(TextureDimension::Texture3D, true), VK_IMAGE_VIEW_TYPE_3D);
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
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::D24UnormS8Uint), kDepth | kStencil);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::X24G8Uint), kDepth | kStencil);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::D32Float), kDepth);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::DepthStencil, Format::D16Unorm), kDepth);
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::ShaderResource, Format::D32Float),
              VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT});
    EXPECT_EQ(GetImageAspectVulkan(TextureUsage::RenderTarget, Format::RGBA8Unorm),
              VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT});
}

TEST(ConstantsVulkanTest, TextureStatesGiveLayouts)
{
    const std::vector<std::pair<int32_t, VkImageLayout>> rows{
        {0, VK_IMAGE_LAYOUT_UNDEFINED},
        {1, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {2, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {3, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {4, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
        {5, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {6, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {7, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        {8, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
        {9, VK_IMAGE_LAYOUT_UNDEFINED},
        {10, VK_IMAGE_LAYOUT_UNDEFINED},
        {11, VK_IMAGE_LAYOUT_GENERAL},
        {12, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
        {13, VK_IMAGE_LAYOUT_UNDEFINED},
        {-1, VK_IMAGE_LAYOUT_UNDEFINED},
    };
    for (const auto& [state, expected] : rows) {
        EXPECT_EQ(GetImageLayoutVulkan(From<TextureState>(state)), expected) << state;
    }
}

TEST(ConstantsVulkanTest, LoadActionsAndTopologies)
{
    EXPECT_EQ(GetAttachmentLoadOpVulkan(LoadAction::DontCare), VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    EXPECT_EQ(GetAttachmentLoadOpVulkan(LoadAction::Load), VK_ATTACHMENT_LOAD_OP_LOAD);
    EXPECT_EQ(GetAttachmentLoadOpVulkan(LoadAction::Clear), VK_ATTACHMENT_LOAD_OP_CLEAR);
    EXPECT_EQ(GetAttachmentLoadOpVulkan(From<LoadAction>(3)), VK_ATTACHMENT_LOAD_OP_DONT_CARE);

    const std::vector<std::pair<int32_t, VkPrimitiveTopology>> rows{
        {0, VK_PRIMITIVE_TOPOLOGY_MAX_ENUM},   {1, VK_PRIMITIVE_TOPOLOGY_POINT_LIST},
        {2, VK_PRIMITIVE_TOPOLOGY_LINE_LIST},  {3, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP},
        {4, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST}, {5, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP},
    };
    for (const auto& [topology, expected] : rows) {
        EXPECT_EQ(GetPrimitiveTopologyVulkan(From<PrimitiveTopology>(topology)), expected) << topology;
    }
    for (int value : {6, -2}) {
        EXPECT_THAT([&] { GetPrimitiveTopologyVulkan(From<PrimitiveTopology>(value)); },
                    ThrowsMessage<Exception>(
                        HasSubstr(fmt::format("\"Failed to get Vulkan primitive for value {}\"", value))));
    }
}

TEST(ConstantsVulkanTest, ComparisonsAndStencilOperations)
{
    const std::vector<std::pair<int32_t, VkCompareOp>> compares{
        {0, VK_COMPARE_OP_ALWAYS},        {1, VK_COMPARE_OP_NEVER},     {2, VK_COMPARE_OP_LESS},
        {3, VK_COMPARE_OP_EQUAL},         {4, VK_COMPARE_OP_LESS_OR_EQUAL}, {5, VK_COMPARE_OP_GREATER},
        {6, VK_COMPARE_OP_NOT_EQUAL},     {7, VK_COMPARE_OP_GREATER_OR_EQUAL}, {8, VK_COMPARE_OP_ALWAYS},
        {9, VK_COMPARE_OP_MAX_ENUM},      {-1, VK_COMPARE_OP_MAX_ENUM},
    };
    for (const auto& [func, expected] : compares) {
        EXPECT_EQ(GetCompareOpVulkan(From<ComparisonFunc>(func)), expected) << func;
    }
    for (int32_t op = 0; op < 8; ++op) {
        EXPECT_EQ(GetStencilOpVulkan(From<StencilOp>(op)), static_cast<VkStencilOp>(op));
    }
    EXPECT_EQ(GetStencilOpVulkan(StencilOp::IncrSat), VK_STENCIL_OP_INCREMENT_AND_CLAMP);
    EXPECT_EQ(GetStencilOpVulkan(StencilOp::Decr), VK_STENCIL_OP_DECREMENT_AND_WRAP);
    EXPECT_EQ(GetStencilOpVulkan(From<StencilOp>(9)), VK_STENCIL_OP_KEEP);
}

TEST(ConstantsVulkanTest, BlendFactorsAndOperations)
{
    const std::vector<std::pair<int32_t, VkBlendFactor>> factors{
        {0, VK_BLEND_FACTOR_ZERO},
        {1, VK_BLEND_FACTOR_ONE},
        {2, VK_BLEND_FACTOR_SRC_COLOR},
        {3, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR},
        {4, VK_BLEND_FACTOR_SRC_ALPHA},
        {5, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
        {6, VK_BLEND_FACTOR_DST_ALPHA},
        {7, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA},
        {8, VK_BLEND_FACTOR_DST_COLOR},
        {9, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR},
        {12, VK_BLEND_FACTOR_ZERO},
    };
    for (const auto& [factor, expected] : factors) {
        EXPECT_EQ(GetBlendFactorVulkan(From<BlendFactor>(factor)), expected) << factor;
    }
    const std::vector<std::pair<int32_t, VkBlendOp>> ops{
        {0, VK_BLEND_OP_ADD}, {1, VK_BLEND_OP_SUBTRACT}, {2, VK_BLEND_OP_REVERSE_SUBTRACT},
        {3, VK_BLEND_OP_MIN}, {4, VK_BLEND_OP_MAX},      {5, VK_BLEND_OP_ADD},
    };
    for (const auto& [op, expected] : ops) {
        EXPECT_EQ(GetBlendOpVulkan(From<BlendOp>(op)), expected) << op;
    }
}

TEST(ConstantsVulkanTest, RasterizerSettings)
{
    EXPECT_EQ(GetCullModeVulkan(CullMode::None), VkCullModeFlags{VK_CULL_MODE_NONE});
    EXPECT_EQ(GetCullModeVulkan(CullMode::Front), VkCullModeFlags{VK_CULL_MODE_FRONT_BIT});
    EXPECT_EQ(GetCullModeVulkan(CullMode::Back), VkCullModeFlags{VK_CULL_MODE_BACK_BIT});
    EXPECT_EQ(GetCullModeVulkan(From<CullMode>(3)), VkCullModeFlags{VK_CULL_MODE_NONE});
    EXPECT_EQ(GetFrontFaceVulkan(FrontFace::Clockwise), VK_FRONT_FACE_CLOCKWISE);
    EXPECT_EQ(GetFrontFaceVulkan(FrontFace::CounterClockwise), VK_FRONT_FACE_COUNTER_CLOCKWISE);
    EXPECT_EQ(GetFrontFaceVulkan(From<FrontFace>(2)), VK_FRONT_FACE_CLOCKWISE);
    EXPECT_EQ(GetPolygonModeVulkan(FillMode::Wireframe, true), VK_POLYGON_MODE_LINE);
    EXPECT_EQ(GetPolygonModeVulkan(FillMode::Wireframe, false), VK_POLYGON_MODE_FILL);
    EXPECT_EQ(GetPolygonModeVulkan(FillMode::Solid, true), VK_POLYGON_MODE_FILL);
    EXPECT_EQ(GetPolygonModeVulkan(From<FillMode>(2), true), VK_POLYGON_MODE_FILL);
    for (int32_t count : {2, 4, 8, 16, 32, 64}) {
        EXPECT_EQ(GetSampleCountVulkan(count), static_cast<VkSampleCountFlagBits>(count));
    }
    for (int32_t count : {0, 1, 3, 128, -4}) {
        EXPECT_EQ(GetSampleCountVulkan(count), VK_SAMPLE_COUNT_1_BIT) << count;
    }
}

TEST(ConstantsVulkanTest, SamplerValues)
{
    EXPECT_EQ(GetFilterVulkan(Filter::Nearest), VK_FILTER_NEAREST);
    EXPECT_EQ(GetFilterVulkan(Filter::Linear), VK_FILTER_LINEAR);
    EXPECT_EQ(GetFilterVulkan(From<Filter>(5)), VK_FILTER_LINEAR);
    EXPECT_EQ(GetSamplerMipmapModeVulkan(Filter::Nearest), VK_SAMPLER_MIPMAP_MODE_NEAREST);
    EXPECT_EQ(GetSamplerMipmapModeVulkan(Filter::Linear), VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(GetSamplerMipmapModeVulkan(From<Filter>(5)), VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(GetSamplerAddressModeVulkan(AddressMode::Wrap), VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(GetSamplerAddressModeVulkan(AddressMode::Mirror), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(GetSamplerAddressModeVulkan(AddressMode::Clamp), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(GetSamplerAddressModeVulkan(From<AddressMode>(3)), VK_SAMPLER_ADDRESS_MODE_REPEAT);
}

TEST(ConstantsVulkanTest, PipelineStagesAreBitsByValue)
{
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::TopOfPipe), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::ComputeShader), VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::Transfer), VK_PIPELINE_STAGE_TRANSFER_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(PipelineStage::AllCommands), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    EXPECT_EQ(GetPipelineStageVulkan(From<PipelineStage>(17)), 0u);
    EXPECT_EQ(GetPipelineStageVulkan(From<PipelineStage>(-1)), 0u);
}

TEST(ConstantsVulkanTest, ResourceStatesGiveStagesAndAccesses)
{
    const ResourceStateVulkan unordered = GetResourceStateVulkan(BufferState::UnorderedAccess);
    EXPECT_EQ(unordered.stage, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(unordered.access, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
    EXPECT_EQ(GetResourceStateVulkan(BufferState::IndirectArgument).access, VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    EXPECT_EQ(GetResourceStateVulkan(BufferState::Common).access, 0u);
    EXPECT_THAT([] { GetResourceStateVulkan(From<BufferState>(6)); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get the Vulkan resource state for the value of 6\"")));

    const ResourceStateVulkan shaderResource = GetResourceStateVulkan(TextureState::ShaderResource);
    EXPECT_EQ(shaderResource.stage, VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                                        VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(shaderResource.access, VK_ACCESS_SHADER_READ_BIT);
    // Vertex and compute shaders read in NonPixelShaderResource.
    EXPECT_EQ(GetResourceStateVulkan(TextureState::NonPixelShaderResource).stage,
              VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    EXPECT_EQ(GetResourceStateVulkan(TextureState::DepthRead).access, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT);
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
    const ClearColor color{3.9, -1.2, 0.0, 7.0};
    const VkClearValue signedValue = GetClearValueVulkan(Format::RGBA32Sint, color);
    EXPECT_THAT(signedValue.color.int32, ::testing::ElementsAre(3, -1, 0, 7));
    const VkClearValue unsignedValue = GetClearValueVulkan(Format::R16Uint, color);
    EXPECT_THAT(unsignedValue.color.uint32, ::testing::ElementsAre(3u, 4294967295u, 0u, 7u));
    const VkClearValue floatValue = GetClearValueVulkan(Format::RGBA16Float, {0.25, 0.5, 0.75, 1.0});
    EXPECT_THAT(floatValue.color.float32, ::testing::ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));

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
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_R8G8B8A8_UNORM, Format::RGBA16Float), Format::RGBA8Unorm);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_R8G8B8A8_SRGB, Format::RGBA16Float), Format::RGBA8UnormSrgb);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_B8G8R8A8_UNORM, Format::RGBA16Float), Format::BGRA8Unorm);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_B8G8R8A8_SRGB, Format::RGBA16Float), Format::BGRA8UnormSrgb);
    EXPECT_EQ(GetSwapChainFormatVulkan(VK_FORMAT_A2B10G10R10_UNORM_PACK32, Format::RGBA16Float), Format::RGBA16Float);
}

} // namespace
} // namespace ko::render
