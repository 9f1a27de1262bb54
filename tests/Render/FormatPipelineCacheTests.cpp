/*
 * Checks that FormatPipelineCache builds one render pass and one graphics pipeline for each target
 * format, starting from a base pipeline description and a base render pass description. It creates
 * them on the first request and reuses them afterwards. The fake device records every call, so the
 * tests can assert the order of creation and that repeated requests create nothing. Each test
 * reads the created objects' stored descriptions to show that only the first color attachment's
 * format follows the requested format, and that a failed pipeline creation can be retried.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/FormatPipelineCache.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>

#include "Render/Fake/FakeRender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::render {
namespace {

using ::testing::ElementsAre;

class FormatPipelineCacheTest : public ::testing::Test {
protected:
    // Base pipeline settings with non-default values, so the tests can see them carried into every
    // per-format pipeline.
    static GraphicsPipelineStateDescription MakePipelineDescription()
    {
        GraphicsPipelineStateDescription description;
        description.primitiveTopology = PrimitiveTopology::TriangleStrip;
        description.blendEnable = true;
        description.inputElements = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}};
        return description;
    }

    static RenderPassDescription MakeRenderPassDescription()
    {
        RenderPassDescription description;
        description.colorAttachmentsCount = 1;
        description.colorAttachments[0].loadAction = LoadAction::Clear;
        description.colorAttachments[0].clearColor = {0.25, 0.5, 0.75, 1.0};
        description.colorAttachments[0].finalState = TextureState::CopySource;
        return description;
    }

    test::FakeRender render;
    test::FakeDevice& device = render.GetFakeDevice();
    // Members initialize in declaration order: render, then the device taken from it, then the
    // cache bound to that device. Moving the cache above them would bind it to an unconstructed
    // device.
    FormatPipelineCache cache{device, "ConvertNone", MakePipelineDescription(), MakeRenderPassDescription()};
};

TEST_F(FormatPipelineCacheTest, FirstRequestMakesOnePassAndOnePipeline)
{
    GraphicsPipelineState* pipeline = cache.GetPipelineState(Format::RGBA8Unorm);
    // The names end with a per-format suffix: 13 for RGBA8Unorm here and 1 for RGBA32Float below.
    // The pass is created before the pipeline that refers to it.
    EXPECT_THAT(device.Calls(),
                ElementsAre("CreateRenderPass ConvertNonePass_13", "CreateGraphicsPipelineState ConvertNone_13"));
    // A second request returns the same pointer and adds no device call, so the count stays at 2.
    EXPECT_EQ(cache.GetPipelineState(Format::RGBA8Unorm), pipeline);
    EXPECT_EQ(device.Calls().size(), 2u);

    RenderPass* pass = cache.GetRenderPass(Format::RGBA8Unorm);
    EXPECT_EQ(pipeline->mDescription.mRenderPass, pass);
    EXPECT_EQ(pipeline->mDescription.primitiveTopology, PrimitiveTopology::TriangleStrip);
    EXPECT_TRUE(pipeline->mDescription.blendEnable);
    EXPECT_EQ(pipeline->mDescription.inputElements.size(), 1u);
}

TEST_F(FormatPipelineCacheTest, EachFormatHasItsOwnObjects)
{
    RenderPass* first = cache.GetRenderPass(Format::RGBA8Unorm);
    GraphicsPipelineState* second = cache.GetPipelineState(Format::RGBA32Float);
    EXPECT_NE(second->mDescription.mRenderPass, first);
    EXPECT_EQ(second->GetName(), "ConvertNone_1");
    EXPECT_EQ(cache.GetRenderPass(Format::RGBA32Float)->GetName(), "ConvertNonePass_1");
    EXPECT_EQ(cache.GetPipelineState(Format::RGBA8Unorm)->mDescription.mRenderPass, first);
    // Requesting RGBA32Float's pipeline also made its pass, and RGBA8Unorm's pipeline reused the
    // pass built first, giving two creations of each.
    EXPECT_EQ(device.CountCalls("CreateRenderPass"), 2);
    EXPECT_EQ(device.CountCalls("CreateGraphicsPipelineState"), 2);
}

TEST_F(FormatPipelineCacheTest, RenderPassDiffersOnlyInTheFirstAttachmentFormat)
{
    const RenderPassDescription& made = cache.GetRenderPass(Format::BGRA8Unorm)->mDescription;
    RenderPassDescription expected = MakeRenderPassDescription();
    expected.colorAttachments[0].format = Format::BGRA8Unorm;
    EXPECT_EQ(made.colorAttachmentsCount, expected.colorAttachmentsCount);
    EXPECT_EQ(made.colorAttachments[0].format, Format::BGRA8Unorm);
    EXPECT_EQ(made.colorAttachments[0].loadAction, expected.colorAttachments[0].loadAction);
    EXPECT_EQ(made.colorAttachments[0].clearColor, expected.colorAttachments[0].clearColor);
    EXPECT_EQ(made.colorAttachments[0].finalState, expected.colorAttachments[0].finalState);
    // Attachments beyond the first keep the description defaults, so the cache changes only
    // attachment 0.
    EXPECT_EQ(made.colorAttachments[1].format, Format::Unknown);
    EXPECT_EQ(made.sampleCount, expected.sampleCount);
}

TEST_F(FormatPipelineCacheTest, AFailedCreationStoresNothingAndIsRetried)
{
    device.FailOn("CreateGraphicsPipelineState");
    EXPECT_THROW(cache.GetPipelineState(Format::R32Float), RenderException);
    device.StopFailing();
    GraphicsPipelineState* pipeline = cache.GetPipelineState(Format::R32Float);
    EXPECT_EQ(pipeline->mDescription.mRenderPass, cache.GetRenderPass(Format::R32Float));
    // After one failed and one successful request, both counts are 1, and the pipeline refers to
    // the pass the cache still hands out for R32Float.
    EXPECT_EQ(device.CountCalls("CreateRenderPass"), 1);
    EXPECT_EQ(device.CountCalls("CreateGraphicsPipelineState"), 1);
}

} // namespace
} // namespace ko::render
