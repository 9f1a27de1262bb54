/*
 * Tests the fake render back end. They cover finished work and completion events on the fake
 * queue, completion that the test controls step by step, buffer copies, and the command logs and
 * state tracking of the encoders. They also cover root signature order, shader libraries,
 * descriptor-range casts and texture footprints. The fixture makes a FakeRender, binds its device
 * to the current thread, and takes that thread context's queue, so every test submits to the same
 * fake queue. Members are initialised in declaration order, and each one uses the one before it.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/Texture.h>

#include "Render/Fake/FakeCommands.h"
#include "Render/Fake/FakeRender.h"
#include "Render/Fake/FakeResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ko::test {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Appends "callback" when its list finishes, so a test can check its order against finished
// functions.
class LoggingCallback : public CommandListFinishedCallback {
public:
    explicit LoggingCallback(std::vector<std::string>& log)
        : mLog(log)
    {
    }
    void OnCommandListFinished() override { mLog.push_back("callback"); }

private:
    std::vector<std::string>& mLog;
};

class FakeBackEndTest : public ::testing::Test {
protected:
    // The returned reference stays valid while buffers grows, since the vector moves only the
    // owning pointers and not the buffers. The dynamic_cast throws std::bad_cast if the device
    // makes anything but a FakeBuffer.
    FakeBuffer& MakeBuffer(const std::string& name, uint64_t size, MemoryType memoryType = MemoryType::GpuOnly)
    {
        buffers.push_back(device.CreateBuffer(name, size, memoryType, {BufferUsage::Storage}, BufferState::Common,
                                              BufferFlags::None));
        return dynamic_cast<FakeBuffer&>(*buffers.back());
    }

    // The 8x4 size matches the render pass extent used later and the footprint numbers checked at
    // the end.
    Texture& MakeTexture(const std::string& name, TextureState state)
    {
        TextureDescription description;
        description.format = Format::RGBA8Unorm;
        description.width = 8;
        description.height = 4;
        description.usage = TextureUsage::RenderTarget;
        textures.push_back(device.CreateTexture(name, description, MemoryType::GpuOnly, state));
        return *textures.back();
    }

    FakeRender render;
    FakeDevice& device = render.GetFakeDevice();
    // Must come before context: GetCurrentThreadContext reads the binding this guard sets up.
    CurrentThreadContextGuard guard{device, kContextKindHighQuality};
    Device::ThreadContext& context = device.GetCurrentThreadContext();
    FakeCommandQueue& queue = dynamic_cast<FakeCommandQueue&>(*context.mCommandQueue);
    // Declared after the device, so these resources are destroyed before it and before the render.
    std::vector<OwningPtr<Buffer>> buffers;
    std::vector<OwningPtr<Texture>> textures;
};

TEST_F(FakeBackEndTest, FinishedWorkRunsOnceWhenTheGpuIsDone)
{
    std::vector<std::string> log;
    OwningPtr<CommandList> list = queue.CreateCommandList("Frame");
    list->AddFinishedCallback(MakeOwningAs<CommandListFinishedCallback, LoggingCallback>(log));
    list->AddFinishedFunction([&] { log.push_back("function"); });

    // Execute only counts the submission; nothing completes until the test waits or completes it.
    OwningPtr<CommandQueueCompletionEvent> event = queue.Execute(list.get());
    EXPECT_EQ(queue.mExecuteCount, 1u);
    EXPECT_FALSE(event->IsCompleted());
    EXPECT_TRUE(log.empty());

    event->Wait();
    EXPECT_TRUE(event->IsCompleted());
    // The function runs before the callback even though the callback was added first.
    EXPECT_THAT(log, ElementsAre("function", "callback"));
    list.reset();
    // Resetting the list after completion does not run the work again.
    EXPECT_THAT(log, ElementsAre("function", "callback"));
}

TEST_F(FakeBackEndTest, TheTestDecidesWhenTheGpuFinishes)
{
    std::vector<std::string> log;
    OwningPtr<CommandList> first = queue.CreateCommandList("First");
    OwningPtr<CommandList> second = queue.CreateCommandList("Second");
    first->AddFinishedFunction([&] { log.push_back("first"); });
    second->AddFinishedFunction([&] { log.push_back("second"); });
    auto firstEvent = queue.Execute(first.get());
    auto secondEvent = queue.Execute(second.get());

    // Completes the first submission only, so the second event stays pending and only "first" is
    // logged.
    queue.CompleteUpTo(1);
    EXPECT_TRUE(firstEvent->IsCompleted());
    EXPECT_FALSE(secondEvent->IsCompleted());
    EXPECT_THAT(log, ElementsAre("first"));
    queue.CompleteAll();
    EXPECT_THAT(log, ElementsAre("first", "second"));
    // A list that has already finished cannot be submitted again.
    EXPECT_THROW(queue.Execute(first.get()), Exception);
}

TEST_F(FakeBackEndTest, AnUnsubmittedListRunsItsWorkWhenDestroyed)
{
    std::vector<std::string> log;
    OwningPtr<CommandList> list = queue.CreateCommandList("Unused");
    list->AddFinishedFunction([&] { log.push_back("function"); });
    list.reset();
    // The work runs at destruction without any submission.
    EXPECT_THAT(log, ElementsAre("function"));
    // Completes anything still pending before the fixture tears down.
    queue.CompleteAll();
}

TEST_F(FakeBackEndTest, BufferBytesAreReadableAndCopiesLandWhenTheGpuFinishes)
{
    FakeBuffer& upload = MakeBuffer("Upload", 16, MemoryType::Upload);
    FakeBuffer& readBack = MakeBuffer("Readback", 16, MemoryType::ReadBack);
    // Only the ReadBack buffer is counted, not the Upload one.
    EXPECT_EQ(device.mReadBackBufferCount, 1u);

    const std::array<uint8_t, 4> values{1, 2, 3, 4};
    // Map ignores its range, so the offset is added by hand. Bytes 1 to 4 go to upload[4..7], and
    // the region copy then moves them to readBack[8..11].
    std::memcpy(static_cast<uint8_t*>(upload.Map(0, 0)) + 4, values.data(), values.size());
    upload.Unmap();

    OwningPtr<CommandList> list = queue.CreateCommandList("Copy");
    OwningPtr<CopyCommandEncoder> encoder = list->CreateCopyCommandEncoder();
    encoder->CopyBufferRegion(&readBack, 8, &upload, 4, 4);
    encoder->EndEncoding();
    auto event = queue.Execute(list.get());
    // The copy is recorded but not applied until the GPU work is waited on.
    EXPECT_EQ(readBack.Bytes()[8], std::byte{0});
    event->Wait();
    EXPECT_EQ(readBack.Bytes()[8], std::byte{1});
    EXPECT_EQ(readBack.Bytes()[11], std::byte{4});

    auto& commands = dynamic_cast<FakeCommandList&>(*list).Commands();
    EXPECT_THAT(commands, ElementsAre("BeginCopy", "CopyBufferRegion Readback 8 Upload 4 4", "EndEncoding"));
}

TEST_F(FakeBackEndTest, CopiesRefuseMappedBuffersAndRangesOutside)
{
    FakeBuffer& source = MakeBuffer("Source", 16);
    FakeBuffer& destination = MakeBuffer("Destination", 16);
    OwningPtr<CommandList> list = queue.CreateCommandList("Copy");
    OwningPtr<CopyCommandEncoder> encoder = list->CreateCopyCommandEncoder();
    source.Map(0, 0);
    EXPECT_THAT([&] { encoder->CopyBuffer(&destination, &source); },
                ThrowsMessage<Exception>(HasSubstr("Buffer \"Source\" is mapped")));
    source.Unmap();
    // The destination range is 12 + 8 = 20 bytes, which passes the 16-byte buffer.
    EXPECT_THROW(encoder->CopyBufferRegion(&destination, 12, &source, 0, 8), Exception);
    EXPECT_THROW(encoder->CopyBufferRegion(&destination, 0, &source, 0, -1), Exception);
}

TEST_F(FakeBackEndTest, EncodersLogTheirCallsAndTrackStates)
{
    Texture& target = MakeTexture("Target", TextureState::Common);
    FakeBuffer& constants = MakeBuffer("Constants", 256);
    OwningPtr<CommandList> list = queue.CreateCommandList("Draw");
    // Set on the list before any encoder exists, so it is the first logged command.
    list->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());

    // A one-descriptor range from the render target heap; the view goes into slot 0.
    OwningPtr<DescriptorRange> targets = context.mRenderTargetHeap->GetDescriptorRange(1);
    device.CreateRenderTargetView(targets.get(), 0, &target);
    RenderPassDescription passDescription;
    passDescription.colorAttachmentsCount = 1;
    passDescription.colorAttachments[0].format = Format::RGBA8Unorm;
    passDescription.colorAttachments[0].finalState = TextureState::ShaderResource;
    OwningPtr<RenderPass> pass = device.CreateRenderPass("Pass", passDescription);

    OwningPtr<CopyCommandEncoder> copy = list->CreateCopyCommandEncoder();
    copy->TextureTransitionBarrier(&target, TextureState::RenderTarget);
    copy->EndEncoding();
    EXPECT_EQ(target.mCurrentState, TextureState::RenderTarget);

    OwningPtr<GraphicsCommandEncoder> graphics =
        list->CreateGraphicsCommandEncoder({pass.get(), 8, 4, targets.get(), nullptr, nullptr});
    graphics->SetRootConstantBufferView(0, &constants, 64);
    graphics->Draw(0, 4);
    graphics->EndEncoding();
    // Ending the encoder moved the target from RenderTarget to the attachment's finalState.
    EXPECT_EQ(target.mCurrentState, TextureState::ShaderResource);

    OwningPtr<ComputeCommandEncoder> compute = list->CreateComputeCommandEncoder();
    compute->BufferTransitionBarrier(&constants, BufferState::UnorderedAccess, PipelineStage::Transfer,
                                     PipelineStage::ComputeShader);
    // No root signature is set on this encoder, and the call is still only logged.
    compute->SetRootDescriptorTable(1, targets.get(), 0);
    compute->Dispatch(4, 2, 1, 8, 8, 1);
    compute->EndEncoding();
    EXPECT_EQ(constants.mCurrentState, BufferState::UnorderedAccess);

    EXPECT_THAT(dynamic_cast<FakeCommandList&>(*list).Commands(),
                ElementsAre("SetDescriptorHeaps PluginBase_CB_SR_UA_Heap PluginBaseSamplerHeap", "BeginCopy",
                            "TextureTransitionBarrier Target 0 4", "EndEncoding",
                            "BeginRenderPass Pass 8x4 [RenderTargetView:Target] null",
                            "SetRootConstantBufferView 0 Constants 64", "Draw 0 4", "EndRenderPass", "BeginCompute",
                            "BufferTransitionBarrier Constants 0 5 12 11",
                            "SetRootDescriptorTable 1 0 [RenderTargetView:Target]", "Dispatch 4 2 1 8 8 1",
                            "EndEncoding"));
}

TEST_F(FakeBackEndTest, RootParametersAreNumberedInDeclarationOrder)
{
    OwningPtr<RootSignature> signature = device.CreateRootSignature("Pass");
    // This five-argument overload comes from the base class. The test expects it to reach the
    // override as a one-range table with hasBinding set and binding 1.
    signature->AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 1, 1, 1, ShaderVisibility::Pixel);
    // The two-argument overload is expected to record binding 0.
    signature->AddRootConstantBufferView(0, ShaderVisibility::All);
    signature->AddDescriptorTable({{DescriptorRangeType::Sampler, 1, 2, false, 0}}, ShaderVisibility::Pixel);

    const auto& parameters = dynamic_cast<FakeRootSignature&>(*signature).mParameters;
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].mKind, FakeRootParameter::Kind::DescriptorTable);
    EXPECT_TRUE(parameters[0].mRanges[0].hasBinding);
    EXPECT_EQ(parameters[0].mRanges[0].binding, 1u);
    EXPECT_EQ(parameters[1].mKind, FakeRootParameter::Kind::ConstantBufferView);
    EXPECT_EQ(parameters[1].mBinding, 0u);
    EXPECT_EQ(parameters[2].mRanges[0].type, DescriptorRangeType::Sampler);
}

TEST_F(FakeBackEndTest, ShaderLibrariesComeFromTheRegistry)
{
    // Static so that its data pointer stays valid after the variant is registered.
    static constexpr std::array<uint8_t, 3> kCode{7, 8, 9};
    EmbeddedShaderVariant variant;
    variant.mCompute = {"CSMain", kCode.size(), kCode.data()};
    render.SetEmbeddedShaderData("TestKernel", {variant});

    // Empty defines select the registered variant, while adding KO_MSAA below matches none.
    OwningPtr<ShaderLibrary> library = device.CreateShaderLibraryFromEmbeddedData("TestKernel", {});
    OwningPtr<Shader> shader = library->GetShader(ShaderType::Compute);
    EXPECT_EQ(dynamic_cast<FakeShader&>(*shader).mStage.mEntryPoint, "CSMain");
    // The variant's vertex stage has no entry point, so it counts as absent.
    EXPECT_THROW(library->GetShader(ShaderType::Vertex), Exception);
    EXPECT_THAT([&] { device.CreateShaderLibraryFromEmbeddedData("TestKernel", {"KO_MSAA"}); },
                ThrowsMessage<Exception>(HasSubstr("No shader variant found for 'TestKernel' with defines")));

    // Creating the library succeeds; the failure only comes when GetShader tries to compile.
    OwningPtr<ShaderLibrary> fromSource = device.CreateShaderLibraryFromSource(
        "Source", "[numthreads(1,1,1)] void CSMain() {}", {{ShaderType::Compute, {"CSMain", "6_0", false}}});
    EXPECT_THAT([&] { fromSource->GetShader(ShaderType::Compute); },
                ThrowsMessage<Exception>(HasSubstr("Shader compiling unavailable")));
}

TEST_F(FakeBackEndTest, ViewsIntoAnotherRangeImplementationFailTheCast)
{
    // A range made outside the general descriptor heaps, so the view call's cast to
    // DescriptorRangeGeneral fails.
    class ForeignRange : public DescriptorRange { };
    ForeignRange foreign;
    Texture& texture = MakeTexture("Texture", TextureState::Common);
    EXPECT_THAT(
        [&] { device.CreateTextureView(&foreign, 0, &texture); },
        ThrowsMessage<Exception>(HasSubstr(
            "\"Failed to convert \"range\" of type \"DescriptorRange\" to type \"DescriptorRangeGeneral\".\"")));
}

TEST_F(FakeBackEndTest, TightFootprints)
{
    Texture& texture = MakeTexture("Texture", TextureState::Common);
    // Mip level 1 of the 8x4 texture gives 4x2, with a 16-byte pitch and 32 bytes in all.
    const Footprint mip1 = texture.GetFootprint({1, 0});
    EXPECT_EQ(mip1.width, 4u);
    EXPECT_EQ(mip1.height, 2u);
    EXPECT_EQ(mip1.depth, 1u);
    EXPECT_EQ(mip1.rowPitch, 16u);
    EXPECT_EQ(mip1.totalBytes, 32u);
    // At mip 5, 8 >> 5 is 0 and is clamped to 1.
    EXPECT_EQ(texture.GetFootprint({5, 0}).width, 1u);
}

} // namespace
} // namespace ko::test
