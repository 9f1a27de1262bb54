/*
 * Records real Vulkan work through the framework's encoders and checks both the images produced
 * and the bookkeeping around them. The fixture registers the embedded test shaders and owns a
 * resource heap and a render-target heap. Helpers build a compute pipeline with two descriptor
 * tables, a position-and-colour graphics pipeline, and a full draw of a conversion shader whose
 * target is read back. A recurring check follows descriptor sets: binding tables allocates a set
 * from the pool of the pipeline's layout, a dispatch or draw retires it to the command list, and
 * the pool's count falls to zero only when the list is destroyed. Other tests cover the errors of
 * descriptor writes, barriers, attachments and pipeline compatibility.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Vulkan/ComputeCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>

#include "Render/Fake/FakeResources.h"
#include "Render/Vulkan/TestShaders.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace ko::test {
namespace {

using render::BufferFlags;
using render::BufferState;
using render::DescriptorHeapType;
using render::DescriptorRangeType;
using render::Format;
using render::MemoryType;
using render::PipelineStage;
using render::ShaderType;
using render::ShaderVisibility;
using render::TextureState;
using render::TextureUsage;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Pointwise;
using ::testing::ThrowsMessage;

class CommandEncoderVulkanTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        // The shaders must be registered before any CreateShaderLibraryFromEmbeddedData call in
        // the helpers and tests.
        RegisterTestShaders(GetRender());
        // 64 resource slots and 8 render-target slots; each test takes its ranges from these two
        // heaps.
        mResources = GetDevice().CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 64);
        mRenderTargets = GetDevice().CreateDescriptorHeap("RenderTargets", DescriptorHeapType::RenderTarget, 8);
    }

    void TearDown() override
    {
        // Both heaps are released before the base fixture's teardown runs.
        mResources.reset();
        mRenderTargets.reset();
        VulkanTest::TearDown();
    }

    // Records the transitions on a copy encoder of the list, outside any render pass.
    void Transition(render::CommandList& list, std::initializer_list<std::pair<render::Texture*, TextureState>> states)
    {
        // A copy encoder records the barriers outside any render pass. Each barrier also updates
        // the texture's mCurrentState at record time, which the binding checks read later.
        auto encoder = list.CreateCopyCommandEncoder();
        for (const auto& [texture, state] : states) {
            encoder->TextureTransitionBarrier(texture, state);
        }
        encoder->EndEncoding();
    }

    OwningPtr<render::Buffer> MakeConstants(const std::vector<float>& values)
    {
        // The buffer is 256 bytes, so values may hold at most 64 floats.
        auto buffer = GetDevice().CreateBuffer("Constants", 256, MemoryType::Upload, {render::BufferUsage::Uniform},
                                               BufferState::GenericRead, BufferFlags::None);
        std::memcpy(buffer->Map(0, 0), values.data(), values.size() * sizeof(float));
        buffer->Unmap();
        return buffer;
    }

    // The pipeline of "TestSampleTwoTextures": table 0 holds t0, t1 and s2, table 1 holds u3.
    struct SamplePass {
        OwningPtr<render::RootSignature> signature;
        OwningPtr<render::ShaderLibrary> library;
        OwningPtr<render::Shader> shader;
        OwningPtr<render::ComputePipelineState> pipeline;
    };

    SamplePass MakeSamplePass()
    {
        SamplePass pass;
        pass.signature = GetDevice().CreateRootSignature("Sample");
        // Table 0 holds two texture views followed by a sampler, matching slots 0 to 2 of the
        // tests' ranges; table 1 holds the unordered-access result, bound from slot 3.
        pass.signature->AddDescriptorTable(
            {{DescriptorRangeType::TextureShaderResource, 2, 0}, {DescriptorRangeType::Sampler, 1, 2}},
            ShaderVisibility::All);
        pass.signature->AddDescriptorTable(DescriptorRangeType::TextureUnorderedAccess, 3, 3, 1, ShaderVisibility::All);
        pass.library = GetDevice().CreateShaderLibraryFromEmbeddedData("TestSampleTwoTextures", {});
        pass.shader = pass.library->GetShader(ShaderType::Compute);
        // The pipeline is built from the signature and shader kept beside it in the struct.
        pass.pipeline = GetDevice().CreateComputePipelineState("Sample", {pass.signature.get(), pass.shader.get()});
        return pass;
    }

    // The pipeline of "TestPositionColor" in the render pass: vertices of a float2 position and a
    // float4 colour, no resources.
    struct PositionColorPass {
        OwningPtr<render::RootSignature> signature;
        OwningPtr<render::ShaderLibrary> library;
        OwningPtr<render::Shader> vertex;
        OwningPtr<render::Shader> pixel;
        // Declared last, so it is destroyed first, before the signature and shaders it was made
        // from.
        OwningPtr<render::GraphicsPipelineState> pipeline;
    };

    PositionColorPass MakePositionColorPass(const std::string& name, render::RenderPass& renderPass)
    {
        PositionColorPass pass;
        pass.signature = GetDevice().CreateRootSignature("Nothing");
        pass.library = GetDevice().CreateShaderLibraryFromEmbeddedData("TestPositionColor", {});
        pass.vertex = pass.library->GetShader(ShaderType::Vertex);
        pass.pixel = pass.library->GetShader(ShaderType::Pixel);
        render::GraphicsPipelineStateDescription description;
        // POSITION is two floats at offset 0 and COLOR four floats at offset 8, so one vertex is
        // 24 bytes, the stride IndexedDrawFromVertexBuffers gives its vertex buffer view.
        description.inputElements = {{"POSITION", 0, Format::RG32Float, 0, 0, -1},
                                     {"COLOR", 0, Format::RGBA32Float, 0, 8, -1}};
        description.mRootSignature = pass.signature.get();
        description.mVertexShader = pass.vertex.get();
        description.mPixelShader = pass.pixel.get();
        // The pipeline is made for this render pass; an encoder of an incompatible pass rejects
        // it.
        description.mRenderPass = &renderPass;
        pass.pipeline = GetDevice().CreateGraphicsPipelineState(name, description);
        return pass;
    }

    const render::DescriptorPoolVulkan& PoolOf(const SamplePass& pass)
    {
        // Reaches the descriptor pool of the pipeline's layout; GetAllocatedSets counts the sets
        // still held from that pool.
        return *dynamic_cast<render::ComputePipelineStateVulkan&>(*pass.pipeline).GetLayout().GetDescriptorPool();
    }

    // Draws the conversion shader over a source of the size of the target and reads the target back.
    std::vector<std::byte> DrawConversion(const std::string& shaderName, render::Texture& source, Format format)
    {
        const auto width = static_cast<uint32_t>(source.mDescription.width);
        const auto height = static_cast<uint32_t>(source.mDescription.height);
        // The target has the source's width and height.
        auto target = MakeTexture(GetDevice(), "Target", format, static_cast<int32_t>(width),
                                  static_cast<int32_t>(height), TextureUsage::RenderTarget);
        auto signature = GetDevice().CreateRootSignature("Convert");
        // Root parameter 0 is the constant buffer holding the width and height as floats;
        // parameter 1 is a table with the one source texture.
        signature->AddRootConstantBufferView(0, ShaderVisibility::All);
        signature->AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 1, 1, 1, ShaderVisibility::All);
        render::RenderPassDescription passDescription;
        passDescription.colorAttachmentsCount = 1;
        passDescription.colorAttachments[0].format = format;
        // The target's mCurrentState takes this final state when the encoder ends, which is
        // checked below.
        passDescription.colorAttachments[0].finalState = TextureState::RenderTarget;
        auto pass = GetDevice().CreateRenderPass("Convert", passDescription);
        auto library = GetDevice().CreateShaderLibraryFromEmbeddedData(shaderName, {});
        auto vertex = library->GetShader(ShaderType::Vertex);
        auto pixel = library->GetShader(ShaderType::Pixel);
        render::GraphicsPipelineStateDescription pipelineDescription;
        pipelineDescription.mRootSignature = signature.get();
        pipelineDescription.mVertexShader = vertex.get();
        pipelineDescription.mPixelShader = pixel.get();
        pipelineDescription.mRenderPass = pass.get();
        pipelineDescription.primitiveTopology = render::PrimitiveTopology::TriangleStrip;
        auto pipeline = GetDevice().CreateGraphicsPipelineState(shaderName, pipelineDescription);
        auto constants = MakeConstants({static_cast<float>(width), static_cast<float>(height)});
        auto sources = mResources->GetDescriptorRange(1);
        auto targets = mRenderTargets->GetDescriptorRange(1);
        GetDevice().CreateRenderTargetView(targets.get(), 0, target.get());

        auto list = GetQueue().CreateCommandList("Convert");
        // The transition must be recorded before SetRootDescriptorTable, because the binding check
        // reads the source's state and rejects a texture that was never transitioned.
        Transition(*list, {{&source, TextureState::PixelShaderResource}});
        GetDevice().CreateTextureView(sources.get(), 0, &source);
        {
            // The pass size equals the target's size; an attachment of another size is rejected,
            // as AttachmentsAndPipelinesMustFitTheRenderPass shows.
            auto encoder = list->CreateGraphicsCommandEncoder({pass.get(), width, height, targets.get()});
            encoder->SetViewport({0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1});
            encoder->SetScissorRect({0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});
            encoder->SetPipelineState(pipeline.get());
            encoder->SetRootSignature(signature.get());
            encoder->SetRootConstantBufferView(0, constants.get(), 0);
            encoder->SetRootDescriptorTable(1, sources.get(), 0);
            // Direct draws share the set; the end of the encoder retires it once.
            encoder->Draw(0, 4);
            encoder->Draw(0, 4);
            encoder->EndEncoding();
        }
        const auto& layout = dynamic_cast<render::GraphicsPipelineStateVulkan&>(*pipeline).GetLayout();
        // Both draws used one set, and it stays allocated after the encoder ends.
        EXPECT_EQ(layout.GetDescriptorPool()->GetAllocatedSets(), 1);
        EXPECT_EQ(target->mCurrentState, TextureState::RenderTarget);
        // Execution alone does not free the set; destroying the list returns it to the pool.
        ExecuteAndWait(GetQueue(), *list);
        list.reset();
        EXPECT_EQ(layout.GetDescriptorPool()->GetAllocatedSets(), 0);
        return ReadTexture(GetDevice(), GetQueue(), *target);
    }

    OwningPtr<render::DescriptorHeap> mResources;
    OwningPtr<render::DescriptorHeap> mRenderTargets;
};

TEST_F(CommandEncoderVulkanTest, ADescriptorTableOfTwoTexturesAndASampler)
{
    std::vector<float> first(64);
    std::vector<float> second(64);
    // The 4x4 RGBA32Float textures hold 64 floats each; second cycles through 0, 0.5 and so on up
    // to 3.
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<float>(i);
        second[i] = static_cast<float>(i % 7) * 0.5f;
    }
    auto firstTexture = MakeTexture(GetDevice(), "First", Format::RGBA32Float, 4, 4, TextureUsage::ShaderResource);
    auto secondTexture = MakeTexture(GetDevice(), "Second", Format::RGBA32Float, 4, 4, TextureUsage::ShaderResource);
    auto result = MakeTexture(GetDevice(), "Result", Format::RGBA32Float, 4, 4);
    UploadTexture(GetDevice(), GetQueue(), *firstTexture, AsBytes(first));
    UploadTexture(GetDevice(), GetQueue(), *secondTexture, AsBytes(second));
    auto sampler = GetDevice().CreateSampler("Point", {});
    const SamplePass pass = MakeSamplePass();
    // Slots 0 and 1 take the two textures, slot 2 the sampler and slot 3 the result.
    auto range = mResources->GetDescriptorRange(4);

    auto list = GetQueue().CreateCommandList("Sample");
    // Both shader-resource states pass the binding check for a compute read, and the result must
    // be in UnorderedAccess to be written.
    Transition(*list,
               {{firstTexture.get(), TextureState::ShaderResource},
                {secondTexture.get(), TextureState::NonPixelShaderResource},
                {result.get(), TextureState::UnorderedAccess}});
    GetDevice().CreateTextureView(range.get(), 0, firstTexture.get());
    GetDevice().CreateTextureView(range.get(), 1, secondTexture.get());
    GetDevice().CreateSamplerView(range.get(), 2, sampler.get());
    GetDevice().CreateUnorderedAccessTextureView(range.get(), 3, result.get());
    {
        auto encoder = list->CreateComputeCommandEncoder();
        encoder->SetPipelineState(pass.pipeline.get());
        encoder->SetRootSignature(pass.signature.get());
        encoder->SetRootDescriptorTable(0, range.get(), 0);
        // Table 1 starts at offset 3 of the same range, so it sees only the result view.
        encoder->SetRootDescriptorTable(1, range.get(), 3);
        encoder->Dispatch(1, 1, 1, 4, 4, 1);
        // The set is retired: a second dispatch binds nothing new and writes the same result.
        encoder->Dispatch(1, 1, 1, 4, 4, 1);
        // After the dispatch the encoder holds no pending set, since the first dispatch retired
        // it.
        EXPECT_EQ(dynamic_cast<render::ComputeCommandEncoderVulkan&>(*encoder).GetCommon().GetPendingDescriptorSet(),
                  nullptr);
        encoder->EndEncoding();
    }
    // One set served both dispatches. It stays allocated through execution and returns to the pool
    // only when the list is destroyed.
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 1);
    ExecuteAndWait(GetQueue(), *list);
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 1);
    list.reset();
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 0);

    std::vector<float> expected(64);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // For example, at i = 3: 3 + 2 * 1.5 = 6.
        expected[i] = first[i] + 2.0f * second[i];
    }
    EXPECT_THAT(FromBytes<float>(ReadTexture(GetDevice(), GetQueue(), *result)), ElementsAreArray(expected));
}

TEST_F(CommandEncoderVulkanTest, RetiredSetsOutliveExecuteAndWaitAndContinue)
{
    auto source = MakeTexture(GetDevice(), "Source", Format::RGBA32Float, 4, 4, TextureUsage::ShaderResource);
    std::vector<float> ones(64, 1.0f);
    UploadTexture(GetDevice(), GetQueue(), *source, AsBytes(ones));
    auto result = MakeTexture(GetDevice(), "Result", Format::RGBA32Float, 4, 4);
    auto sampler = GetDevice().CreateSampler("Point", {});
    const SamplePass pass = MakeSamplePass();
    auto range = mResources->GetDescriptorRange(4);
    auto list = GetQueue().CreateCommandList("Continued");
    Transition(*list, {{source.get(), TextureState::ShaderResource}, {result.get(), TextureState::UnorderedAccess}});
    GetDevice().CreateTextureView(range.get(), 0, source.get());
    // Both texture slots show the same all-ones source, so each result element is 1 + 2 * 1 = 3
    // under the previous test's formula.
    GetDevice().CreateTextureView(range.get(), 1, source.get());
    GetDevice().CreateSamplerView(range.get(), 2, sampler.get());
    GetDevice().CreateUnorderedAccessTextureView(range.get(), 3, result.get());
    auto dispatch = [&] {
        auto encoder = list->CreateComputeCommandEncoder();
        encoder->SetPipelineState(pass.pipeline.get());
        encoder->SetRootSignature(pass.signature.get());
        encoder->SetRootDescriptorTable(0, range.get(), 0);
        encoder->SetRootDescriptorTable(1, range.get(), 3);
        encoder->Dispatch(1, 1, 1, 4, 4, 1);
        encoder->EndEncoding();
    };
    dispatch();
    // Runs the first dispatch and lets the list record again; the set that dispatch retired is
    // still held afterwards.
    list->ExecuteAndWaitAndContinue();
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 1);
    {
        auto encoder = list->CreateCopyCommandEncoder();
        // Makes the second dispatch's write to the result follow the first.
        encoder->TextureUnorderedAccessBarrier(result.get());
        encoder->EndEncoding();
    }
    // The second encoder allocates a new set, so two are held until the list is destroyed.
    dispatch();
    ExecuteAndWait(GetQueue(), *list);
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 2);
    list.reset();
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 0);
    // Both dispatches write the same values, so every element is 3.
    EXPECT_THAT(FromBytes<float>(ReadTexture(GetDevice(), GetQueue(), *result)), ::testing::Each(3.0f));
}

TEST_F(CommandEncoderVulkanTest, DescriptorWritesAreChecked)
{
    const SamplePass pass = MakeSamplePass();
    auto texture = MakeTexture(GetDevice(), "Texture", Format::RGBA32Float, 4, 4, TextureUsage::ShaderResource);
    auto readable = MakeTexture(GetDevice(), "Readable", Format::RGBA32Float, 4, 4, TextureUsage::ShaderResource);
    auto sampler = GetDevice().CreateSampler("Point", {});
    auto range = mResources->GetDescriptorRange(4);
    auto small = mResources->GetDescriptorRange(2);
    auto other = GetDevice().CreateRootSignature("Other");
    auto list = GetQueue().CreateCommandList("Checks");
    Transition(*list, {{readable.get(), TextureState::ShaderResource}});
    // The calls below meet the binding requirements one at a time: a signature, a pipeline whose
    // layout supplies the set, a parameter in range, enough descriptors of matching kinds, no
    // empty slot, and textures in a bindable state.
    auto encoder = list->CreateComputeCommandEncoder();
    EXPECT_THAT([&] { encoder->SetRootDescriptorTable(0, range.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("\"Root signature is not set\"")));
    encoder->SetRootSignature(pass.signature.get());
    // The signature is set but no pipeline is, so there is no set yet to write into.
    EXPECT_THAT([&] { encoder->SetRootDescriptorTable(0, range.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("No descriptor set to write into")));
    encoder->SetPipelineState(pass.pipeline.get());
    // The signature has only parameters 0 and 1.
    EXPECT_THROW(encoder->SetRootDescriptorTable(2, range.get(), 0), std::out_of_range);
    GetDevice().CreateTextureView(small.get(), 0, readable.get());
    GetDevice().CreateTextureView(small.get(), 1, readable.get());
    // Table 0 needs three descriptors, and small has only two.
    EXPECT_THROW(encoder->SetRootDescriptorTable(0, small.get(), 0), std::out_of_range);
    GetDevice().CreateSamplerView(small.get(), 1, sampler.get());
    // Descriptors are checked one by one, so the sampler in slot 1, where binding 1 expects a
    // texture, is reported before the missing third slot.
    EXPECT_THAT([&] { encoder->SetRootDescriptorTable(0, small.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("Descriptor 1 of the range is of Vulkan type 0, but binding 1")));
    // Slot 0 of range has no view yet.
    EXPECT_THAT([&] { encoder->SetRootDescriptorTable(0, range.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("Descriptor 0 of the range bound at binding 0 is empty")));
    GetDevice().CreateTextureView(range.get(), 0, texture.get());
    // Unlike readable, texture was never transitioned.
    EXPECT_THAT([&] { encoder->SetRootDescriptorTable(0, range.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("cannot be bound in texture state 0: transition it first")));
    EXPECT_THAT(
        [&] { encoder->SetRootDescriptorTable(0, nullptr, 0); },
        ThrowsMessage<Exception>(HasSubstr(
            "\"Failed to convert \"range\" of type \"DescriptorRange\" to type \"DescriptorRangeGeneral\".\"")));
    auto constants = MakeConstants({0.0f});
    // Parameter 0 of the bound signature is a descriptor table, not a constant buffer view.
    EXPECT_THAT([&] { encoder->SetRootConstantBufferView(0, constants.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("is not a view of that kind")));
    encoder->SetRootSignature(other.get());
    // other has no root parameters yet, so index 0 is out of range.
    EXPECT_THROW(encoder->SetRootConstantBufferView(0, constants.get(), 0), std::out_of_range);
    other->AddRootConstantBufferView(0, ShaderVisibility::All);
    // Once it has a parameter 0, other still differs from the signature the pipeline was made
    // with.
    EXPECT_THAT([&] { encoder->SetRootConstantBufferView(0, constants.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("is not the one of the bound pipeline state")));
    // Destroyed unused: the pending set goes back to its pool at once.
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 1);
    encoder.reset();
    EXPECT_EQ(PoolOf(pass).GetAllocatedSets(), 0);
}

TEST_F(CommandEncoderVulkanTest, BarriersCheckTheirStatesAndObjects)
{
    auto texture = MakeTexture(GetDevice(), "Texture", Format::RGBA32Float, 4, 4);
    auto buffer = GetDevice().CreateBuffer("Buffer", 64, MemoryType::GpuOnly, {render::BufferUsage::Storage},
                                           BufferState::Common, BufferFlags::AllowUnorderedAccess);
    auto list = GetQueue().CreateCommandList("Barriers");
    auto encoder = list->CreateCopyCommandEncoder();
    // A transition to the state the texture is already in is accepted.
    encoder->TextureTransitionBarrier(texture.get(), TextureState::CopyDest);
    encoder->TextureTransitionBarrier(texture.get(), TextureState::CopyDest);
    // An unordered-access barrier leaves the texture in UnorderedAccess, even when issued twice.
    encoder->TextureUnorderedAccessBarrier(texture.get());
    encoder->TextureUnorderedAccessBarrier(texture.get());
    EXPECT_EQ(texture->mCurrentState, TextureState::UnorderedAccess);
    EXPECT_THAT([&] { encoder->TextureTransitionBarrier(texture.get(), TextureState::Common); },
                ThrowsMessage<Exception>(HasSubstr("which has no Vulkan layout")));
    // The Exception handler comes first, so the test fails if 13 is reported as a framework
    // Exception; it expects a plain std::runtime_error with exactly this text.
    try {
        encoder->TextureTransitionBarrier(texture.get(), static_cast<TextureState>(13));
        ADD_FAILURE() << "no exception";
    } catch (const Exception&) {
        ADD_FAILURE() << "a framework exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to get the Vulkan resource state for the value of 13");
    }
    // The failed transitions left the state as it was.
    EXPECT_EQ(texture->mCurrentState, TextureState::UnorderedAccess);

    encoder->BufferTransitionBarrier(buffer.get(), BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                     PipelineStage::ComputeShader);
    encoder->BufferUnorderedAccessBarrier(buffer.get());
    encoder->BufferTransitionBarrier(buffer.get(), BufferState::CopySource, PipelineStage::ComputeShader,
                                     PipelineStage::BottomOfPipe);
    EXPECT_EQ(buffer->mCurrentState, BufferState::CopySource);
    EXPECT_THAT(
        [&] {
            // For buffers, the invalid state 6 is reported as a framework Exception, unlike the
            // texture case above.
            encoder->BufferTransitionBarrier(buffer.get(), static_cast<BufferState>(6), PipelineStage::Transfer,
                                             PipelineStage::Transfer);
        },
        ThrowsMessage<Exception>(HasSubstr("\"Failed to get the Vulkan resource state for the value of 6\"")));
    EXPECT_THAT(
        [&] {
            encoder->BufferTransitionBarrier(buffer.get(), BufferState::CopyDest, static_cast<PipelineStage>(17),
                                             PipelineStage::Transfer);
        },
        ThrowsMessage<Exception>(HasSubstr("between the pipeline stages 17 and 12")));

    // A FakeTexture is not a TextureVulkan, so the conversion fails.
    FakeTexture foreign("Foreign", MemoryType::GpuOnly, {}, TextureState::Common);
    EXPECT_THAT([&] { encoder->TextureTransitionBarrier(&foreign, TextureState::CopyDest); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to convert \"texture\" of type \"Texture\" to type \"TextureVulkan\".\"")));
    EXPECT_THAT([&] { encoder->BufferUnorderedAccessBarrier(nullptr); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to convert \"buffer\" of type \"Buffer\" to type \"BufferVulkan\".\"")));
    // Only the valid barriers above were recorded, and the list runs them.
    encoder->EndEncoding();
    encoder.reset();
    ExecuteAndWait(GetQueue(), *list);
}

TEST_F(CommandEncoderVulkanTest, ConvertNoneDrawsTheSourceUprightAndUnchanged)
{
    // Every texel differs, so a flip of either axis shows.
    std::vector<uint8_t> texels(4 * 2 * 4);
    // 4x2 RGBA8 is 32 bytes; i * 8 + 3 runs 3, 11 and so on up to 251 without wrapping, so every
    // byte differs.
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<uint8_t>(i * 8 + 3);
    }
    auto source = MakeTexture(GetDevice(), "Source", Format::RGBA8Unorm, 4, 2, TextureUsage::ShaderResource);
    UploadTexture(GetDevice(), GetQueue(), *source, AsBytes(texels));
    EXPECT_THAT(FromBytes<uint8_t>(DrawConversion("ConvertNone", *source, Format::RGBA8Unorm)),
                ElementsAreArray(texels));
}

TEST_F(CommandEncoderVulkanTest, ConvertUnmultiplyDividesByAlphaDownToOneThousandth)
{
    // For texel 0, 0.25 / 0.5 gives 0.5. Texel 1's alpha of 0.0005 leaves its colour unchanged.
    // Texel 2 gives 0.1 / 0.001 = 100, 200 and 50. Every alpha stays as it was, within the
    // tolerance.
    const std::vector<float> texels{0.25f, 0.25f, 0.25f, 0.5f,   0.3f, 0.6f, 0.9f, 0.0005f,
                                    0.1f,  0.2f,  0.05f, 0.001f, 0.0f, 0.0f, 0.0f, 1.0f};
    auto source = MakeTexture(GetDevice(), "Source", Format::RGBA32Float, 2, 2, TextureUsage::ShaderResource);
    UploadTexture(GetDevice(), GetQueue(), *source, AsBytes(texels));
    const std::vector<float> expected{0.5f,   0.5f,   0.5f,  0.5f,   0.3f, 0.6f, 0.9f, 0.0f,
                                      100.0f, 200.0f, 50.0f, 0.001f, 0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_THAT(FromBytes<float>(DrawConversion("ConvertUnmultiply", *source, Format::RGBA32Float)),
                Pointwise(::testing::FloatNear(1e-3f), expected));
}

TEST_F(CommandEncoderVulkanTest, RenderPassesClearByFormatAndLoadTheRest)
{
    auto cleared = MakeTexture(GetDevice(), "Cleared", Format::RGBA32Sint, 2, 2, TextureUsage::RenderTarget);
    auto kept = MakeTexture(GetDevice(), "Kept", Format::R32Uint, 2, 2, TextureUsage::RenderTarget);
    const std::vector<uint32_t> keptTexels{11, 12, 13, 14};
    UploadTexture(GetDevice(), GetQueue(), *kept, AsBytes(keptTexels));
    render::RenderPassDescription description;
    description.colorAttachmentsCount = 2;
    // Cleared with {3.9, -1.2, 0, 7} on a signed-integer format, this reads back as {3, -1, 0, 7},
    // each value truncated toward zero.
    description.colorAttachments[0] = {Format::RGBA32Sint,
                                       render::LoadAction::Clear,
                                       TextureState::Common,
                                       TextureState::RenderTarget,
                                       {3.9, -1.2, 0.0, 7.0}};
    // Loaded, not cleared, so the uploaded 11 to 14 must survive the pass.
    description.colorAttachments[1] = {
        Format::R32Uint, render::LoadAction::Load, TextureState::CopyDest, TextureState::ShaderResource, {}};
    auto pass = GetDevice().CreateRenderPass("Clear", description);
    auto targets = mRenderTargets->GetDescriptorRange(2);
    GetDevice().CreateRenderTargetView(targets.get(), 0, cleared.get());
    GetDevice().CreateRenderTargetView(targets.get(), 1, kept.get());
    auto list = GetQueue().CreateCommandList("Clear");
    {
        auto encoder = list->CreateGraphicsCommandEncoder({pass.get(), 2, 2, targets.get()});
        // An encoder that only begins and ends records just the pass's clears and loads.
        encoder->EndEncoding();
        // Ending twice throws.
        EXPECT_THAT([&] { encoder->EndEncoding(); }, ThrowsMessage<Exception>(HasSubstr("has already ended")));
    }
    // Each texture holds its attachment's final state as soon as encoding ends, before the list
    // runs.
    EXPECT_EQ(cleared->mCurrentState, TextureState::RenderTarget);
    EXPECT_EQ(kept->mCurrentState, TextureState::ShaderResource);
    ExecuteAndWait(GetQueue(), *list);
    list.reset();
    const std::vector<int32_t> clearedTexel{3, -1, 0, 7};
    std::vector<int32_t> expected;
    // Four copies, one for each texel of the 2x2 target.
    for (int i = 0; i < 4; ++i) {
        expected.insert(expected.end(), clearedTexel.begin(), clearedTexel.end());
    }
    EXPECT_THAT(FromBytes<int32_t>(ReadTexture(GetDevice(), GetQueue(), *cleared)), ElementsAreArray(expected));
    EXPECT_THAT(FromBytes<uint32_t>(ReadTexture(GetDevice(), GetQueue(), *kept)), ElementsAreArray(keptTexels));
}

TEST_F(CommandEncoderVulkanTest, IndexedDrawFromVertexBuffers)
{
    // The target is cleared to blue, so any texel the quad misses stays 0, 0, 255, 255.
    auto target = MakeTexture(GetDevice(), "Target", Format::RGBA8Unorm, 4, 4, TextureUsage::RenderTarget);
    render::RenderPassDescription description;
    description.colorAttachmentsCount = 1;
    description.colorAttachments[0] = {Format::RGBA8Unorm,
                                       render::LoadAction::Clear,
                                       TextureState::Common,
                                       TextureState::RenderTarget,
                                       {0.0, 0.0, 1.0, 1.0}};
    auto pass = GetDevice().CreateRenderPass("Quad", description);
    const PositionColorPass quad = MakePositionColorPass("Quad", *pass);

    // The upper half in Direct3D's clip space, red.
    const std::vector<float> vertices{-1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, -1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1};
    const std::vector<uint16_t> indices{0, 1, 2, 2, 1, 3};
    // 24 floats of 4 bytes give 96 bytes: four vertices, each a position followed by the colour
    // red.
    auto vertexBuffer =
        GetDevice().CreateBuffer("Vertices", vertices.size() * 4, MemoryType::Upload, {render::BufferUsage::Vertex},
                                 BufferState::GenericRead, BufferFlags::None);
    std::memcpy(vertexBuffer->Map(0, 0), vertices.data(), vertices.size() * 4);
    vertexBuffer->Unmap();
    // Six 16-bit indices take 12 bytes and form two triangles that share the edge from vertex 1 to
    // vertex 2.
    auto indexBuffer =
        GetDevice().CreateBuffer("Indices", indices.size() * 2, MemoryType::Upload, {render::BufferUsage::Index},
                                 BufferState::GenericRead, BufferFlags::None);
    std::memcpy(indexBuffer->Map(0, 0), indices.data(), indices.size() * 2);
    indexBuffer->Unmap();

    auto targets = mRenderTargets->GetDescriptorRange(1);
    GetDevice().CreateRenderTargetView(targets.get(), 0, target.get());
    auto list = GetQueue().CreateCommandList("Quad");
    {
        auto encoder = list->CreateGraphicsCommandEncoder({pass.get(), 4, 4, targets.get()});
        encoder->SetViewport({0, 0, 4, 4, 0, 1});
        encoder->SetScissorRect({0, 0, 4, 4});
        encoder->SetPipelineState(quad.pipeline.get());
        encoder->SetRootSignature(quad.signature.get());
        // 24 bytes: two position floats plus four colour floats.
        encoder->SetVertexBuffer(vertexBuffer->GetVertexBufferView(24), 0);
        encoder->SetIndexBuffer(indexBuffer->GetIndexBufferView(render::IndexFormat::Uint16));
        encoder->DrawIndexed(0, 6);
        encoder->EndEncoding();
    }
    ExecuteAndWait(GetQueue(), *list);
    list.reset();
    const std::vector<uint8_t> texels = FromBytes<uint8_t>(ReadTexture(GetDevice(), GetQueue(), *target));
    // Rows 0 and 1 must be red and rows 2 and 3 blue: the upper half in clip space lands on the
    // first rows of the read-back image.
    for (std::size_t row = 0; row < 4; ++row) {
        const std::array<uint8_t, 4> expected =
            row < 2 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255};
        for (std::size_t column = 0; column < 4; ++column) {
            // The byte index is (row * 4 + column) * 4; for example, row 2, column 1 starts at
            // byte 36.
            const std::size_t at = (row * 4 + column) * 4;
            EXPECT_THAT(std::vector<uint8_t>(texels.begin() + at, texels.begin() + at + 4), ElementsAreArray(expected))
                << "row " << row << " column " << column;
        }
    }
}

TEST_F(CommandEncoderVulkanTest, AttachmentsAndPipelinesMustFitTheRenderPass)
{
    render::RenderPassDescription description;
    description.colorAttachmentsCount = 1;
    description.colorAttachments[0] = {
        Format::RGBA8Unorm, render::LoadAction::Clear, TextureState::Common, TextureState::RenderTarget, {}};
    auto pass = GetDevice().CreateRenderPass("Pass", description);
    auto small = MakeTexture(GetDevice(), "Small", Format::RGBA8Unorm, 2, 2, TextureUsage::RenderTarget);
    auto wide = MakeTexture(GetDevice(), "Wide", Format::RGBA16Float, 8, 8, TextureUsage::RenderTarget);
    auto targets = mRenderTargets->GetDescriptorRange(2);
    GetDevice().CreateRenderTargetView(targets.get(), 0, small.get());
    GetDevice().CreateRenderTargetView(targets.get(), 1, wide.get());
    auto list = GetQueue().CreateCommandList("Checks");
    EXPECT_THAT(
        [&] {
            // Slot 0's 2x2 texture cannot serve as an attachment of a 4x4 pass.
            list->CreateGraphicsCommandEncoder({pass.get(), 4, 4, targets.get()});
        },
        ThrowsMessage<Exception>(HasSubstr("cannot be an attachment of 4x4")));
    auto secondOnly = mRenderTargets->GetDescriptorRange(1);
    GetDevice().CreateRenderTargetView(secondOnly.get(), 0, wide.get());
    EXPECT_THAT(
        [&] {
            // The 8x8 texture is large enough, but its format differs from the pass's RGBA8Unorm,
            // and the message gives that format as a number.
            list->CreateGraphicsCommandEncoder({pass.get(), 4, 4, secondOnly.get()});
        },
        ThrowsMessage<Exception>(HasSubstr("and format 13 in render pass \"Pass\"")));
    EXPECT_THAT(
        [&] {
            // A null range fails the conversion inside Init, and the message names the call.
            list->CreateGraphicsCommandEncoder({pass.get(), 2, 2, nullptr});
        },
        ThrowsMessage<Exception>(HasSubstr("ko::render::GraphicsCommandEncoderVulkan::Init() with message \"Failed "
                                           "to convert \"*mDescription.mColorAttachments\" of type \"DescriptorRange\"")));
    EXPECT_THAT(
        [&] {
            // A null render pass fails the same way.
            list->CreateGraphicsCommandEncoder({nullptr, 2, 2, targets.get()});
        },
        ThrowsMessage<Exception>(HasSubstr("\"mDescription.mRenderPass\" of type \"RenderPass\"")));

    render::RenderPassDescription otherDescription = description;
    // A pass that differs only in its attachment format, so its pipeline is incompatible with
    // "Pass".
    otherDescription.colorAttachments[0].format = Format::RGBA16Float;
    auto otherPass = GetDevice().CreateRenderPass("Other", otherDescription);
    const PositionColorPass other = MakePositionColorPass("Other", *otherPass);
    // At 2x2, slot 0's small texture fits the pass.
    auto encoder = list->CreateGraphicsCommandEncoder({pass.get(), 2, 2, targets.get()});
    EXPECT_THAT([&] { encoder->SetPipelineState(other.pipeline.get()); },
                ThrowsMessage<Exception>(HasSubstr("was made for a render pass incompatible with \"Pass\"")));
    // The pass that only clears is ended and executed, so the list runs through to completion.
    encoder->EndEncoding();
    encoder.reset();
    ExecuteAndWait(GetQueue(), *list);
}

} // namespace
} // namespace ko::test
