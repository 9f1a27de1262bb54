/*
 * Exercises ComputeShaderWrapperBase through KernelPass, a subclass that supplies defines, a root
 * signature layout, the resources it uses and how to bind them. Dispatch first collects which
 * resources the pass reads and writes and records the needed barriers through ResourceTransitions.
 * It then opens a compute pass that sets the pipeline, root signature and parameters before
 * dispatching. GetPipeline builds the shader, root signature and pipeline state lazily and caches
 * them per set of defines. The fake device and command list log calls as strings, which the tests
 * compare exactly.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include "Render/Fake/FakeResources.h"
#include "RenderUtils/RenderUtilsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Reads a texture and a buffer and writes a texture: constants at root 0, tables at 1 and 2.
class KernelPass : public ComputeShaderWrapperBase {
public:
    explicit KernelPass(Device& device, std::array<int32_t, 3> groupSize = {8, 8, 1})
        : ComputeShaderWrapperBase(device, "TestKernel", groupSize[0], groupSize[1], groupSize[2])
        , mConstants(device, "TestKernelConstants", 256, 16)
    {
    }

    // The returned set is the pipeline cache key; tests change mDefines to force a second
    // pipeline.
    std::set<std::string> GetDefines() const override { return mDefines; }

    // Counted so tests can tell a cached pipeline from a rebuilt one.
    void InitRootSignature(RootSignature& rootSignature) override
    {
        ++mInitCount;
        rootSignature.AddRootConstantBufferView(0, ShaderVisibility::All);
        rootSignature.AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 1, 1, 1, ShaderVisibility::All);
        rootSignature.AddDescriptorTable(DescriptorRangeType::TextureUnorderedAccess, 2, 2, 1, ShaderVisibility::All);
    }

    // Declares usage for barrier planning only. The parameters buffer is listed only when set and
    // is never bound, so it gets a barrier but no root slot.
    void CollectParametersUsing(ParametersUsing& parametersUsing) override
    {
        UseTexture(parametersUsing, "Source", mSource, ShaderType::Compute);
        UseUnorderedAccessTexture(parametersUsing, "Destination", mDestination, ShaderType::Compute);
        if (mParameters) {
            parametersUsing.mBuffersRead[mParameters].insert(ShaderType::Compute);
        }
    }

    // Binds in root index order 0, 1, 2, as laid out in InitRootSignature. mStep lands in a new
    // slice of mConstants on each call, which the log shows as offset 0 and then 256.
    void SetParameters(GraphicsAndComputeCommandEncoderBase& encoder) override
    {
        SetRootConstants(encoder, mConstants, 0, mStep);
        SetTexture(encoder, "Source", 1, mSource);
        SetUnorderedAccessTexture(encoder, "Destination", 2, mDestination);
    }

    std::set<std::string> mDefines;
    int mInitCount = 0;
    DynamicConstantsBufferBase mConstants;
    std::array<int32_t, 4> mStep{};
    Texture* mSource = nullptr;
    Texture* mDestination = nullptr;
    Buffer* mParameters = nullptr;
};

class ComputeShaderWrapperBaseTest : public test::RenderUtilsTest {
protected:
    KernelPass pass{device};
    ResourceTransitions transitions{*list};
};

TEST_F(ComputeShaderWrapperBaseTest, DispatchTransitionsBindsAndDispatchesInOrder)
{
    pass.mSource = MakeTexture("Source", TextureState::Common);
    pass.mDestination = MakeTexture("Destination", TextureState::Common);
    pass.mParameters = MakeBuffer("Parameters", 64, {BufferUsage::Storage});
    // Dispatching twice shows that the barriers depend on the state each resource was left in by
    // the previous dispatch.
    pass.Dispatch(transitions, 100, 100, 3);
    pass.Dispatch(transitions, 100, 100, 3);

    EXPECT_THAT(Commands(*list),
                ElementsAre("BeginCopy", "TextureTransitionBarrier Source 0 3",
                            "TextureTransitionBarrier Destination 0 11", "BufferTransitionBarrier Parameters 0 3 0 16",
                            "EndEncoding", "BeginCompute",
                            "SetPipelineState TestKernelPipelineState", "SetRootSignature TestKernelRootSignature",
                            "SetRootConstantBufferView 0 TestKernelConstants16 0",
                            "SetRootDescriptorTable 1 0 [TextureView:Source]",
                            "SetRootDescriptorTable 2 0 [UnorderedAccessTextureView:Destination]",
                            "Dispatch 13 13 3 8 8 1", "EndEncoding",
                            // The second writes after the first: only the unordered-access barrier.
                            "BeginCopy", "TextureUnorderedAccessBarrier Destination", "EndEncoding", "BeginCompute",
                            "SetPipelineState TestKernelPipelineState", "SetRootSignature TestKernelRootSignature",
                            "SetRootConstantBufferView 0 TestKernelConstants16 256",
                            "SetRootDescriptorTable 1 0 [TextureView:Source]",
                            "SetRootDescriptorTable 2 0 [UnorderedAccessTextureView:Destination]",
                            "Dispatch 13 13 3 8 8 1", "EndEncoding"));
    // The two dispatches bind the same two views and leave only two slots used in the resource
    // heap.
    EXPECT_EQ(UsedSlots(context.mResourceHeap), 2);
}

TEST_F(ComputeShaderWrapperBaseTest, GroupCountsCoverTheSizeInThreads)
{
    pass.mSource = MakeTexture("Source", TextureState::ShaderResource);
    pass.mDestination = MakeTexture("Destination", TextureState::Common);
    // Group counts are the size divided by the group size, rounded up: 100 over 8 gives 13, 9 over
    // 8 gives 2, 0 gives 0, and depth 0 over group depth 1 gives 0.
    const std::vector<std::tuple<int32_t, int32_t, int32_t, std::string>> cases{
        {100, 100, 3, "Dispatch 13 13 3 8 8 1"},
        {0, 100, 1, "Dispatch 0 13 1 8 8 1"},
        {8, 9, 1, "Dispatch 1 2 1 8 8 1"},
        {1, 1, 0, "Dispatch 1 1 0 8 8 1"},
        {2147483647, 1, 1, "Dispatch 268435456 1 1 8 8 1"},
    };
    // 2147483647 over 8 rounds up to 268435456, which is 2^28; adding 7 before dividing would
    // overflow int32, so this case checks that the rounding avoids that.
    for (const auto& [width, height, depth, dispatch] : cases) {
        pass.Dispatch(transitions, width, height, depth);
        // The dispatch command is second to last, just before EndEncoding.
        EXPECT_EQ(Commands(*list)[Commands(*list).size() - 2], dispatch);
    }
    const std::size_t recorded = Commands(*list).size();
    EXPECT_THAT([&] { pass.Dispatch(transitions, -20, 8, 1); },
                ThrowsMessage<Exception>(HasSubstr("Dispatch size -20x8x1 of \"TestKernel\" is negative")));
    // A negative size is refused before any barrier or command is recorded.
    EXPECT_EQ(Commands(*list).size(), recorded);
}

TEST_F(ComputeShaderWrapperBaseTest, PipelineObjectsAreMadeOncePerDefinesKey)
{
    const ComputeShaderWrapperBase::Pipeline& plain = pass.GetPipeline();
    // The second call returns the same cached object without rebuilding.
    EXPECT_EQ(&pass.GetPipeline(), &plain);
    EXPECT_EQ(pass.mInitCount, 1);
    EXPECT_THAT(device.Calls(), ::testing::IsSupersetOf({"CreateShaderLibraryFromEmbeddedData TestKernel",
                                                         "CreateRootSignature TestKernelRootSignature",
                                                         "CreateComputePipelineState TestKernelPipelineState"}));
    const auto& description = dynamic_cast<test::FakeComputePipelineState&>(*plain.mPipelineState).mDescription;
    EXPECT_EQ(description.mRootSignature, plain.mRootSignature.get());
    EXPECT_EQ(description.mComputeShader, plain.mComputeShader.get());
    EXPECT_EQ(dynamic_cast<test::FakeShader&>(*plain.mComputeShader).mStage.mEntryPoint, "CSMain");

    // A new define set is a new cache key: it selects the CSMsaa entry point, builds a second
    // pipeline and calls InitRootSignature again.
    pass.mDefines = {"KO_MSAA=1"};
    const ComputeShaderWrapperBase::Pipeline& msaa = pass.GetPipeline();
    EXPECT_NE(&msaa, &plain);
    EXPECT_EQ(dynamic_cast<test::FakeShader&>(*msaa.mComputeShader).mStage.mEntryPoint, "CSMsaa");
    EXPECT_EQ(pass.mInitCount, 2);
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 2);
}

TEST_F(ComputeShaderWrapperBaseTest, AFailedPipelineIsTriedAgainWhole)
{
    device.FailOn("CreateComputePipelineState");
    // Nothing from the failed attempt is kept: the retry creates the shader library again, and
    // CreateComputePipelineState is counted once.
    EXPECT_THROW(pass.GetPipeline(), RenderException);
    device.StopFailing();
    EXPECT_NE(pass.GetPipeline().mPipelineState, nullptr);
    EXPECT_EQ(device.CountCalls("CreateShaderLibraryFromEmbeddedData"), 2);
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 1);
}

TEST_F(ComputeShaderWrapperBaseTest, MissingTexturesAndGroupSizesAreRefused)
{
    pass.mSource = MakeTexture("Source", TextureState::ShaderResource);
    // A null destination texture is refused, and the message names its parameter.
    EXPECT_THAT([&] { pass.Dispatch(transitions, 8, 8, 1); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter Destination was not set")));
    // A zero thread-group dimension is refused already in the constructor.
    EXPECT_THAT([&] { KernelPass(device, {8, 0, 1}); },
                ThrowsMessage<Exception>(HasSubstr("Thread-group size 8x0x1 of \"TestKernel\" is not positive")));
}

} // namespace
} // namespace ko
