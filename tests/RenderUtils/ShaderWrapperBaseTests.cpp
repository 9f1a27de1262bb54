/*
 * Tests the helpers that compute passes inherit from ShaderWrapperBase: the key built from a
 * pass's defines, the pipeline stage chosen for a set of shader types, and the bookkeeping that
 * turns read and written resources into barriers. It also tests the descriptor tables cached per
 * kind, resource list and command list. ProbePass gives empty overrides and makes the protected
 * helpers public, and the fixture pairs a fresh pass with a ResourceTransitions on the recording
 * list. Heap use is read with UsedSlots, and a list's tables return to their heaps once that list
 * has executed.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include "RenderUtils/RenderUtilsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// A pass that only opens the base's helpers to the tests.
class ProbePass : public ComputeShaderWrapperBase {
public:
    explicit ProbePass(Device& device)
        : ComputeShaderWrapperBase(device, "TestKernel", 8, 8, 1)
    {
    }

    // Returns whatever a test stored in mDefines, so the defines key can be checked for any set.
    std::set<std::string> GetDefines() const override { return mDefines; }
    // The remaining overrides do nothing, leaving only the base's own behaviour under test.
    void InitRootSignature(RootSignature&) override { }
    void CollectParametersUsing(ParametersUsing&) override { }
    void SetParameters(GraphicsAndComputeCommandEncoderBase&) override { }

    using ShaderWrapperBase::SetSampler;
    using ShaderWrapperBase::SetTexture;
    using ShaderWrapperBase::SetUnorderedAccessTexture;
    using ShaderWrapperBase::UseTexture;
    using ShaderWrapperBase::UseUnorderedAccessTexture;

    std::set<std::string> mDefines;
};

class ShaderWrapperBaseTest : public test::RenderUtilsTest {
protected:
    // Held by unique_ptr so a test can destroy the pass early and see what outlives it.
    std::unique_ptr<ProbePass> pass = std::make_unique<ProbePass>(device);
    ResourceTransitions transitions{*list};
};

TEST_F(ShaderWrapperBaseTest, DefinesKeyListsTheDefinesInByteOrder)
{
    // Keys follow std::set<std::string> order, which compares bytes, so upper-case letters sort
    // before lower-case ones: {"b", "B", "KO_X=2"} becomes {B, KO_X=2, b}. An empty set gives an
    // empty key, not {}.
    const std::vector<std::pair<std::set<std::string>, std::string>> cases{
        {{}, ""},
        {{"KO_MSAA"}, "{KO_MSAA}"},
        {{"B", "A=1"}, "{A=1, B}"},
        {{"b", "B", "KO_X=2"}, "{B, KO_X=2, b}"},
    };
    for (const auto& [defines, key] : cases) {
        pass->mDefines = defines;
        EXPECT_EQ(pass->GetDefinesKey(), key);
    }
}

TEST_F(ShaderWrapperBaseTest, StageOfTheShaderTypesThatUseAResource)
{
    using Types = std::set<ShaderType>;
    // Vertex with Pixel gives AllGraphics even when Compute is also present, Compute wins over a
    // lone Vertex, and a single graphics type maps to its own stage.
    const std::vector<std::pair<Types, PipelineStage>> cases{
        {{ShaderType::Vertex, ShaderType::Pixel}, PipelineStage::AllGraphics},
        {{ShaderType::Vertex, ShaderType::Pixel, ShaderType::Compute}, PipelineStage::AllGraphics},
        {{ShaderType::Compute}, PipelineStage::ComputeShader},
        {{ShaderType::Vertex, ShaderType::Compute}, PipelineStage::ComputeShader},
        {{ShaderType::Vertex}, PipelineStage::VertexShader},
        {{ShaderType::Pixel}, PipelineStage::FragmentShader},
    };
    for (const auto& [types, stage] : cases) {
        EXPECT_EQ(ShaderWrapperBase::ParametersUsing::GetStage(types), stage);
    }
    // An empty set of shader types has no stage and throws.
    EXPECT_THAT([] { ShaderWrapperBase::ParametersUsing::GetStage({}); },
                ThrowsMessage<Exception>(HasSubstr("Unexpected set of shader types")));
}

TEST_F(ShaderWrapperBaseTest, ApplyTransitionsReadThenWrittenBuffersAndEndsTheBarriers)
{
    Buffer* lights = MakeBuffer("Lights", 64, {BufferUsage::Storage});
    Buffer* counters = MakeBuffer("Counters", 64, {BufferUsage::Storage});
    ShaderWrapperBase::ParametersUsing parametersUsing(transitions);
    parametersUsing.mBuffersRead[lights] = {ShaderType::Pixel};
    parametersUsing.mBuffersWritten[counters] = {ShaderType::Compute};
    // Apply records the read buffers' barriers before the written ones, ends the encoder it opened
    // and empties both maps.
    parametersUsing.Apply();

    EXPECT_THAT(Commands(*list), ElementsAre("BeginCopy", "BufferTransitionBarrier Lights 0 3 0 16",
                                             "BufferTransitionBarrier Counters 0 5 0 11", "EndEncoding"));
    EXPECT_THAT(parametersUsing.mBuffersRead, IsEmpty());
    EXPECT_THAT(parametersUsing.mBuffersWritten, IsEmpty());
}

TEST_F(ShaderWrapperBaseTest, UsedTexturesAreTransitionedAtOnce)
{
    Texture* source = MakeTexture("Source", TextureState::Common);
    Texture* destination = MakeTexture("Destination", TextureState::UnorderedAccess);
    ShaderWrapperBase::ParametersUsing parametersUsing(transitions);
    // Unlike Apply, these record their barrier at once. Destination already holds UnorderedAccess,
    // so it gets an unordered-access barrier rather than a transition.
    ProbePass::UseTexture(parametersUsing, "Source", source, ShaderType::Compute);
    ProbePass::UseUnorderedAccessTexture(parametersUsing, "Destination", destination, ShaderType::Compute);
    EXPECT_THAT(Commands(*list), ElementsAre("BeginCopy", "TextureTransitionBarrier Source 0 3",
                                             "TextureUnorderedAccessBarrier Destination"));

    // A null texture throws with the root parameter's name.
    EXPECT_THAT([&] { ProbePass::UseTexture(parametersUsing, "SourceTexture", nullptr, ShaderType::Pixel); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter SourceTexture was not set")));
    EXPECT_THAT([&] { ProbePass::UseUnorderedAccessTexture(parametersUsing, "Output", nullptr, ShaderType::Pixel); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter Output was not set")));
}

TEST_F(ShaderWrapperBaseTest, DescriptorTablesAreBuiltOncePerResourceListAndCommandList)
{
    Texture* t1 = MakeTexture("T1", TextureState::Common);
    Texture* t2 = MakeTexture("T2", TextureState::Common);
    Texture* t3 = MakeTexture("T3", TextureState::Common);
    const auto kind = DescriptorTableKind::TextureShaderResource;

    // The first request for a kind, resource list and command list takes one heap slot per
    // resource, and the same request again returns the cached range.
    const DescriptorTableCache::Table first = pass->GetDescriptorTable(*list, kind, {t1, t2});
    EXPECT_FALSE(first.fromCache);
    const DescriptorTableCache::Table again = pass->GetDescriptorTable(*list, kind, {t1, t2});
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.range, first.range);
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 2);

    // Slots so far: {t1, t2} 2, {t1, t3} 2 more, {t1} 1, and the unordered-access {t1, t2} 2,
    // making 7 in the resource heap. The render-target table uses its own heap.
    EXPECT_NE(pass->GetDescriptorTable(*list, kind, {t1, t3}).range, first.range);
    EXPECT_FALSE(pass->GetDescriptorTable(*list, kind, {t1}).fromCache);
    EXPECT_FALSE(pass->GetDescriptorTable(*list, DescriptorTableKind::TextureUnorderedAccess, {t1, t2}).fromCache);
    EXPECT_FALSE(pass->GetDescriptorTable(*list, DescriptorTableKind::RenderTarget, {t1}).fromCache);
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 7);
    EXPECT_EQ(UsedSlots(context.mRenderTargetHeap), 1);

    OwningPtr<CommandList> other = MakeList("Other");
    // Another command list gets its own table even for the same resources: 7 + 2 = 9 slots.
    EXPECT_FALSE(pass->GetDescriptorTable(*other, kind, {t1, t2}).fromCache);
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 9);

    // Executing list and waiting frees its 7 resource slots and its render-target slot, leaving
    // Other's 2, and Other's table stays cached.
    queue.Execute(list.get())->Wait();
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 2) << "the finished list's tables are back in the heaps";
    EXPECT_EQ(UsedSlots(context.mRenderTargetHeap), 0);
    EXPECT_TRUE(pass->GetDescriptorTable(*other, kind, {t1, t2}).fromCache);

    EXPECT_THAT([&] { pass->GetDescriptorTable(*other, kind, {}); },
                ThrowsMessage<Exception>(HasSubstr("A descriptor table needs at least one resource")));
}

TEST_F(ShaderWrapperBaseTest, AHeapWithoutRoomAddsNoTable)
{
    Texture* texture = MakeTexture("Texture", TextureState::Common);
    // One texture more than the depth-stencil heap holds cannot fit.
    const std::vector<const ObjectWithName*> tooMany(device.mDescriptorHeapSizes.depthStencil + 1, texture);
    EXPECT_THROW(pass->GetDescriptorTable(*list, DescriptorTableKind::DepthStencil, tooMany), Exception);
    // The failed request kept no slot, so a one-texture table afterwards leaves exactly one in
    // use.
    EXPECT_FALSE(pass->GetDescriptorTable(*list, DescriptorTableKind::DepthStencil, {texture}).fromCache);
    EXPECT_EQ(UsedSlots(context.mDepthStencilHeap), 1);
}

TEST_F(ShaderWrapperBaseTest, TablesOutliveTheirPassUntilTheCommandListHasFinished)
{
    Texture* texture = MakeTexture("Texture", TextureState::Common);
    pass->GetDescriptorTable(*list, DescriptorTableKind::TextureShaderResource, {texture});
    // Destroying the pass does not free its table while the command list using it has not run.
    pass.reset();
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 1) << "the GPU may still read the descriptors";

    queue.Execute(list.get())->Wait();
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 0);
}

TEST_F(ShaderWrapperBaseTest, TexturesAreBoundThroughOneTablePerCommandList)
{
    Texture* source = MakeTexture("Source", TextureState::Common);
    Texture* output = MakeTexture("Output", TextureState::Common);
    OwningPtr<ComputeCommandEncoder> encoder = list->CreateComputeCommandEncoder();
    // Each call binds a one-texture table at the given root index. The same texture and view kind
    // on one list reuse that table, so two root indices and a repeated call still use only two
    // slots.
    pass->SetTexture(*encoder, "Source", 2, source);
    pass->SetTexture(*encoder, "Source", 3, source);
    pass->SetUnorderedAccessTexture(*encoder, "Output", 4, output);
    pass->SetUnorderedAccessTexture(*encoder, "Output", 4, output);
    EXPECT_THAT(Commands(*list),
                ElementsAre("BeginCompute", "SetRootDescriptorTable 2 0 [TextureView:Source]",
                            "SetRootDescriptorTable 3 0 [TextureView:Source]",
                            "SetRootDescriptorTable 4 0 [UnorderedAccessTextureView:Output]",
                            "SetRootDescriptorTable 4 0 [UnorderedAccessTextureView:Output]"));
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 2);

    // A null texture throws with the parameter's name and binds nothing, so the command count
    // stays at five.
    EXPECT_THAT([&] { pass->SetTexture(*encoder, "SourceTexture", 2, nullptr); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter SourceTexture was not set")));
    EXPECT_THAT([&] { pass->SetUnorderedAccessTexture(*encoder, "Destination", 4, nullptr); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter Destination was not set")));
    EXPECT_EQ(Commands(*list).size(), 5u) << "nothing bound for a missing texture";
    encoder->EndEncoding();
}

TEST_F(ShaderWrapperBaseTest, SamplersComeFromTheContextsRenderUtilities)
{
    SamplerDescription linear;
    linear.minFilter = linear.magFilter = Filter::Linear;
    OwningPtr<ComputeCommandEncoder> encoder = list->CreateComputeCommandEncoder();
    // Samplers come from the context's shared utilities. The same description from another pass at
    // another root index reuses one sampler-heap descriptor and takes no resource slot.
    pass->SetSampler(*encoder, 1, linear);
    ProbePass other(device);
    other.SetSampler(*encoder, 0, linear);

    EXPECT_THAT(Commands(*list), ElementsAre("BeginCompute",
                                             "SetRootDescriptorTable 1 0 [SamplerView:{minFilter=1,magFilter=1,}]",
                                             "SetRootDescriptorTable 0 0 [SamplerView:{minFilter=1,magFilter=1,}]"));
    EXPECT_EQ(UsedSlots(context.mSamplerHeap), 1) << "one descriptor shared by both passes and command lists";
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 0);
    encoder->EndEncoding();
}

} // namespace
} // namespace ko
