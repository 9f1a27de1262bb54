/*
 * Checks the helper functions and description defaults in RenderTypes: byte sizes per format, the
 * mapping from topology to topology type, shader target prefixes, render pass defaults, and how a
 * pipeline description works out its vertex size. Each helper throws Exception with the offending
 * numeric value for enumerator values outside its table.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/RenderTypes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(RenderTypesTest, FormatSizesFollowTheTable)
{
    // Inclusive runs of consecutive format values that share one size. For example, values 5
    // through 12 are each 8 bytes, and 42, the last valid value, is 2 bytes.
    struct Range {
        int first;
        int last;
        uint32_t bytes;
    };
    const Range ranges[] = {
        {1, 3, 16}, {4, 4, 12}, {5, 12, 8}, {13, 28, 4}, {29, 34, 2}, {35, 39, 1}, {40, 41, 4}, {42, 42, 2},
    };
    for (const Range& range : ranges) {
        for (int value = range.first; value <= range.last; ++value) {
            EXPECT_EQ(GetFormatSizeInBytes(static_cast<Format>(value)), range.bytes) << "format " << value;
        }
    }
}

TEST(RenderTypesTest, FormatSizeRefusesUnknownAndOutOfRange)
{
    // Unknown has its own message, while 43 and 255, past the table's end at 42, are reported by
    // raw value.
    EXPECT_THAT([] { GetFormatSizeInBytes(Format::Unknown); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get size of Format::Unknown\"")));
    EXPECT_THAT([] { GetFormatSizeInBytes(static_cast<Format>(43)); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get format size for the value of 43\"")));
    EXPECT_THAT([] { GetFormatSizeInBytes(static_cast<Format>(255)); },
                ThrowsMessage<Exception>(HasSubstr("for the value of 255")));
}

TEST(RenderTypesTest, PrimitiveTopologyTypes)
{
    // Undefined maps to Triangle rather than failing; values such as 6 or -1 throw.
    EXPECT_EQ(GetPrimitiveTopologyType(PrimitiveTopology::Undefined), PrimitiveTopologyType::Triangle);
    EXPECT_EQ(GetPrimitiveTopologyType(PrimitiveTopology::PointList), PrimitiveTopologyType::Point);
    EXPECT_EQ(GetPrimitiveTopologyType(PrimitiveTopology::LineList), PrimitiveTopologyType::Line);
    EXPECT_EQ(GetPrimitiveTopologyType(PrimitiveTopology::LineStrip), PrimitiveTopologyType::Line);
    EXPECT_EQ(GetPrimitiveTopologyType(PrimitiveTopology::TriangleList), PrimitiveTopologyType::Triangle);
    EXPECT_EQ(GetPrimitiveTopologyType(PrimitiveTopology::TriangleStrip), PrimitiveTopologyType::Triangle);
    EXPECT_THAT(
        [] { GetPrimitiveTopologyType(static_cast<PrimitiveTopology>(6)); },
        ThrowsMessage<Exception>(HasSubstr("\"Failed to get primitive topology type of primitive topology of 6\"")));
    EXPECT_THAT([] { GetPrimitiveTopologyType(static_cast<PrimitiveTopology>(-1)); },
                ThrowsMessage<Exception>(HasSubstr("primitive topology of -1\"")));
}

TEST(RenderTypesTest, TargetPrefixes)
{
    EXPECT_EQ(GetTargetPrefixForShaderType(ShaderType::Vertex), "vs_");
    EXPECT_EQ(GetTargetPrefixForShaderType(ShaderType::Pixel), "ps_");
    EXPECT_EQ(GetTargetPrefixForShaderType(ShaderType::Compute), "cs_");
    // Value 3, past Compute, has no prefix and throws.
    EXPECT_THAT([] { GetTargetPrefixForShaderType(static_cast<ShaderType>(3)); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get target prefix for shader type 3\"")));
}

TEST(RenderTypesTest, RenderPassDescriptionDefaults)
{
    const RenderPassDescription description;
    // A default render pass has no active color attachments and single-sample settings, but all 8
    // attachment slots exist with Unknown format. The color and stencil final state defaults to
    // UnorderedAccess and the depth final state to DepthWrite.
    EXPECT_EQ(description.colorAttachmentsCount, 0);
    EXPECT_EQ(description.sampleCount, 1);
    EXPECT_EQ(description.sampleQuality, 0);
    EXPECT_EQ(description.colorAttachments.size(), 8u);
    EXPECT_EQ(description.colorAttachments[0].finalState, TextureState::UnorderedAccess);
    EXPECT_EQ(description.colorAttachments[7].format, Format::Unknown);
    EXPECT_EQ(description.depthAttachment.format, Format::Unknown);
    EXPECT_EQ(description.depthAttachment.finalState, TextureState::DepthWrite);
    EXPECT_EQ(description.stencilAttachment.finalState, TextureState::UnorderedAccess);
}

TEST(RenderTypesTest, VertexSizeComesFromTheElementsWhenTheStrideIsNotSet)
{
    GraphicsPipelineStateDescription description;
    // With no elements and no stride, the size is 0.
    EXPECT_EQ(description.GetVertexSize(), 0);

    description.inputElements = {{"POSITION", 0, Format::RGBA32Float, 0, 16, -1}};
    // Without a stride, the size is the furthest end of any element: a 16-byte RGBA32Float placed
    // at 16 ends at 32.
    EXPECT_EQ(description.GetVertexSize(), 32);

    // The elements end at 16 and at 16 + 8 = 24, and the larger end, 24, is the size.
    description.inputElements = {{"POSITION", 0, Format::RGBA32Float, 0, 0, -1},
                                 {"TEXCOORD", 0, Format::RG32Float, 0, 16, -1}};
    EXPECT_EQ(description.GetVertexSize(), 24);

    // A non-zero stride replaces the computed value, here 40 instead of 24.
    description.stride = 40;
    EXPECT_EQ(description.GetVertexSize(), 40);
}

} // namespace
} // namespace ko::render
