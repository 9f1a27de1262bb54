/*
 * Tests the Direct3D 12 copy, compute and graphics command encoders, checking which arguments are
 * refused and which native calls result. Each test gets a fresh queue, command list and three
 * descriptor heaps from the fixture. The first tests run encoders on the real command list and
 * check thrown messages, stored resource states and execution. RecordedEncoderDX12Test builds
 * encoders by hand over a RecordingCommandListDX12, so each native call's arguments can be read
 * back in order. Tests that record real work call ExecuteAndWait, which leaves the list open.
 */
#include "Render/DX12/DX12TestFixture.h"
#include "Render/DX12/RecordingCommandListDX12.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/ComputeCommandEncoderDX12.h>
#include <PluginBase/Render/DX12/CopyCommandEncoderDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/GraphicsCommandEncoderDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::BufferState;
using render::DescriptorHeapType;
using render::Format;
using render::LoadAction;
using render::MemoryType;
using render::TextureState;
using render::TextureUsage;

class CommandEncoderDX12Test : public DX12Test {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first because every creation below goes through GetDevice.
        DX12Test::SetUp();
        // The queue comes before the list because the list is created from it.
        mQueue = GetDevice().CreateCommandQueue("Queue");
        mList = mQueue->CreateCommandList("List");
        // Heap sizes: 8 render targets, 2 depth-stencil views and 8 buffer or texture views,
        // enough for the largest range any test takes.
        mTargets = GetDevice().CreateDescriptorHeap("Targets", DescriptorHeapType::RenderTarget, 8);
        mDepths = GetDevice().CreateDescriptorHeap("Depths", DescriptorHeapType::DepthStencil, 2);
        mResources = GetDevice().CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 8);
    }

    void TearDown() override
    {
        // The list is released before the queue that created it, and every object before the base
        // teardown, which runs last.
        mList.reset();
        mQueue.reset();
        mResources.reset();
        mDepths.reset();
        mTargets.reset();
        DX12Test::TearDown();
    }

    // A reference dynamic_cast throws std::bad_cast if the list is not a CommandListDX12, so a
    // wrong device fails loudly here.
    render::CommandListDX12& List() { return dynamic_cast<render::CommandListDX12&>(*mList); }

    // The list stays open after this, so a test can create encoders again; a plain Execute would
    // close it.
    void ExecuteAndWait() { List().ExecuteAndWaitAndContinue(); }

    // width and height are unsigned here but int32_t in the description, hence the casts.
    OwningPtr<render::Texture> MakeTexture(const char* name, uint32_t width, uint32_t height, TextureUsage usage,
                                           TextureState state, int32_t mipLevels = 1, int32_t slices = 1,
                                           Format format = Format::RGBA8Unorm)
    {
        render::TextureDescription description;
        description.format = format;
        description.width = static_cast<int32_t>(width);
        description.height = static_cast<int32_t>(height);
        description.mipLevels = mipLevels;
        description.depthOrArraySize = slices;
        // Only more than one slice makes an array texture; a single slice stays a plain 2D
        // texture.
        description.isArray = slices > 1;
        description.usage = usage;
        // Every test texture lives in GPU-only memory and starts in the state the caller gives.
        return GetDevice().CreateTexture(name, description, MemoryType::GpuOnly, state);
    }

    OwningPtr<render::Buffer> MakeBuffer(const char* name, uint64_t size, MemoryType memoryType)
    {
        // Upload buffers start in GenericRead, the only state Direct3D 12 allows them; every other
        // buffer starts as a copy destination.
        const BufferState state = memoryType == MemoryType::Upload ? BufferState::GenericRead : BufferState::CopyDest;
        return GetDevice().CreateBuffer(name, size, memoryType, {}, state, render::BufferFlags::None);
    }

    // An upload buffer whose byte i is the pattern's value of i.
    OwningPtr<render::Buffer> MakeUpload(uint64_t size, uint8_t seed)
    {
        auto buffer = MakeBuffer("Upload", size, MemoryType::Upload);
        // The buffer stays mapped only while the pattern is written, since the encoders refuse
        // mapped buffers.
        auto* bytes = static_cast<uint8_t*>(buffer->Map(0, 0));
        for (uint64_t i = 0; i < size; ++i) {
            bytes[i] = Pattern(i, seed);
        }
        buffer->Unmap();
        return buffer;
    }

    // The i / 251 term breaks the 256-byte period of i * 13, so bytes 256 apart always differ:
    // byte 0 is seed and byte 256 is seed + 1, because 256 * 13 wraps to 0 and 256 / 251 is 1.
    static uint8_t Pattern(uint64_t i, uint8_t seed) { return static_cast<uint8_t>(i * 13 + i / 251 + seed); }

    std::vector<uint8_t> Read(render::Buffer& buffer)
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer.Map(0, 0));
        // All mSize bytes are copied out before Unmap, so the vector stays valid after the mapping
        // ends.
        std::vector<uint8_t> read(bytes, bytes + buffer.mSize);
        buffer.Unmap();
        return read;
    }

    // colorLoads gives one RGBA8 color attachment per entry, in order; the depth attachment is
    // always present and the stencil attachment only when stencil is true.
    OwningPtr<render::RenderPass> MakeRenderPass(std::vector<LoadAction> colorLoads, LoadAction depthLoad,
                                                 LoadAction stencilLoad, bool stencil)
    {
        render::RenderPassDescription pass;
        pass.colorAttachmentsCount = static_cast<int32_t>(colorLoads.size());
        for (std::size_t i = 0; i < colorLoads.size(); ++i) {
            pass.colorAttachments[i].format = Format::RGBA8Unorm;
            pass.colorAttachments[i].loadAction = colorLoads[i];
            // Every color attachment clears to opaque green; the target test reads this color back
            // from the recorded clear.
            pass.colorAttachments[i].clearColor = {0.0, 1.0, 0.0, 1.0};
        }
        pass.depthAttachment.format = Format::D24UnormS8Uint;
        pass.depthAttachment.loadAction = depthLoad;
        // Depth clears to 0.5 and stencil to 3; the depth-stencil test expects these values in the
        // recorded ClearDepthStencilView.
        pass.depthAttachment.clearDepth = 0.5;
        if (stencil) {
            pass.stencilAttachment.format = Format::D24UnormS8Uint;
            pass.stencilAttachment.loadAction = stencilLoad;
            pass.stencilAttachment.clearStencil = 3;
        }
        return GetDevice().CreateRenderPass("Pass", pass);
    }

    OwningPtr<render::CommandQueue> mQueue;
    OwningPtr<render::CommandList> mList;
    OwningPtr<render::DescriptorHeap> mTargets;
    OwningPtr<render::DescriptorHeap> mDepths;
    OwningPtr<render::DescriptorHeap> mResources;
};

// Each refused call must throw before touching the native list, so the encoder can still end
// cleanly afterwards.
TEST_F(CommandEncoderDX12Test, CopiesAreCheckedBeforeTheyAreRecorded)
{
    auto texture = MakeTexture("Texture", 32, 8, TextureUsage::ShaderResource, TextureState::CopyDest);
    auto other = MakeTexture("Other", 16, 8, TextureUsage::ShaderResource, TextureState::CopyDest);
    auto upload = MakeUpload(4096, 0);
    auto small = MakeBuffer("Small", 1024, MemoryType::ReadBack);
    auto encoder = mList->CreateCopyCommandEncoder();

    // A mapped source is refused; it is unmapped straight away so the remaining checks fail only
    // for their own reason.
    upload->Map(0, 0);
    EXPECT_THAT([&] { encoder->CopyBufferRegion(small.get(), 0, upload.get(), 0, 16); },
                ThrowsMessage<Exception>(HasSubstr("The buffer Upload must be unmapped.")));
    upload->Unmap();
    // The 1024-byte destination cannot take 16 bytes at offset -16, nor at 1020, since that run
    // would end at 1036.
    EXPECT_THAT([&] { encoder->CopyBufferRegion(small.get(), -16, upload.get(), 0, 16); },
                ThrowsMessage<Exception>(HasSubstr("does not lie inside")));
    EXPECT_THAT([&] { encoder->CopyBufferRegion(small.get(), 1020, upload.get(), 0, 16); },
                ThrowsMessage<Exception>(HasSubstr("does not lie inside")));
    // CopyBuffer copies the whole source, and 4096 bytes do not fit into 1024.
    EXPECT_THAT([&] { encoder->CopyBuffer(small.get(), upload.get()); },
                ThrowsMessage<Exception>(HasSubstr("Cannot copy the 4096 bytes of buffer Upload")));
    // The 32x8 source is wider than the 16x8 destination.
    EXPECT_THAT([&] { encoder->CopyTexture(other.get(), {0, 0}, texture.get(), {0, 0}); },
                ThrowsMessage<Exception>(HasSubstr("Cannot copy 32x8x1 texels of texture Texture")));
    // The texture was made with one mip level, so only level 0 exists.
    EXPECT_THAT([&] { encoder->CopyToTextureFromBuffer(texture.get(), {1, 0}, upload.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("has no mip level 1")));
    EXPECT_THAT([&] { encoder->CopyToTextureFromBuffer(texture.get(), {0, 0}, upload.get(), 256); },
                ThrowsMessage<Exception>(HasSubstr("is not aligned")));
    // A region that does not fit inside the destination texture is refused.
    EXPECT_THAT(
        [&] { encoder->CopyToTextureFromBuffer(texture.get(), {0, 0}, 30, 0, upload.get(), {4, 1, 1, 256, 0}, 0); },
                ThrowsMessage<Exception>(HasSubstr("The destination region")));
    // The texture's 32 RGBA8 texels per row come to only 128 bytes, yet the copy is refused
    // against 1024 bytes; the size checked is larger than the 32 * 8 * 4 = 1024 bare texel bytes.
    EXPECT_THAT([&] { encoder->CopyToBufferFromTexture(small.get(), 0, texture.get(), {0, 0}); },
                ThrowsMessage<Exception>(HasSubstr("does not lie inside the buffer's 1024 bytes")));
    // Nothing was recorded, so the encoder ends without the list being executed.
    encoder->EndEncoding();
}

// Checks which barriers change the state each resource stores, then runs them on the device.
TEST_F(CommandEncoderDX12Test, UploadBuffersStayReadableAndTransitionsKeepTheStoredStates)
{
    auto upload = MakeUpload(256, 0);
    auto texture = MakeTexture("Texture", 8, 8, TextureUsage::UnorderedAccess, TextureState::CopyDest);
    auto buffer = GetDevice().CreateBuffer("Storage", 256, MemoryType::GpuOnly, {}, BufferState::UnorderedAccess,
                                           render::BufferFlags::AllowUnorderedAccess);
    auto encoder = mList->CreateComputeCommandEncoder();
    // An upload buffer keeps GenericRead even when asked for CopySource, because Direct3D 12
    // allows it no other state.
    encoder->BufferTransitionBarrier(upload.get(), BufferState::CopySource, render::PipelineStage::Transfer,
                                     render::PipelineStage::Transfer);
    EXPECT_EQ(upload->mCurrentState, BufferState::GenericRead);
    encoder->TextureTransitionBarrier(texture.get(), TextureState::UnorderedAccess);
    EXPECT_EQ(texture->mCurrentState, TextureState::UnorderedAccess);
    encoder->TextureUnorderedAccessBarrier(texture.get());
    encoder->BufferUnorderedAccessBarrier(buffer.get());
    // The texture passes through Common to Present; the stored state follows every request.
    encoder->TextureTransitionBarrier(texture.get(), TextureState::Common);
    encoder->TextureTransitionBarrier(texture.get(), TextureState::Present);
    EXPECT_EQ(texture->mCurrentState, TextureState::Present);
    encoder->EndEncoding();
    // Runs the recorded barriers on the device, not only through the encoder's checks.
    ExecuteAndWait();

}

// Builds a signature with a table of two buffer views at parameter 0 and a root constant buffer
// view at parameter 1, then checks the bounds the encoder enforces on each.
TEST_F(CommandEncoderDX12Test, RootTablesAndViewsAreBoundFromCheckedArguments)
{
    auto rootSignature = GetDevice().CreateRootSignature("Signature");
    rootSignature->AddDescriptorTable(render::DescriptorRangeType::BufferShaderResource, 0, 0, 2,
                                      render::ShaderVisibility::All);
    rootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    auto buffer = MakeBuffer("Constants", 1024, MemoryType::GpuOnly);
    auto range = mResources->GetDescriptorRange(2);
    // The two views fill slots 0 and 1 of the two-descriptor range.
    GetDevice().CreateShaderResourceBufferView(range.get(), 0, buffer.get(), 0, 256, 0);
    GetDevice().CreateShaderResourceBufferView(range.get(), 1, buffer.get(), 0, 16, 16);
    // The resource heap is bound before the encoder sets a table that points into it.
    mList->SetDescriptorHeaps(mResources.get(), nullptr);
    auto encoder = mList->CreateComputeCommandEncoder();
    encoder->SetRootSignature(rootSignature.get());
    // Starting the table at slot 1 fits a range of 2; starting at 2 would point one past its end,
    // as the next check shows.
    encoder->SetRootDescriptorTable(0, range.get(), 1);
    encoder->SetRootConstantBufferView(1, buffer.get(), 256);
    EXPECT_THAT([&] { encoder->SetRootDescriptorTable(0, range.get(), 2); },
                ThrowsMessage<Exception>(HasSubstr("lies outside the range of 2 descriptors")));
    // A negative byte offset into the constant buffer is refused.
    EXPECT_THAT([&] { encoder->SetRootConstantBufferView(1, buffer.get(), -256); },
                ThrowsMessage<Exception>(HasSubstr("cannot start at byte -256")));
    auto mapped = MakeBuffer("Mapped", 256, MemoryType::Upload);
    mapped->Map(0, 0);
    // Root views refuse mapped buffers just as copies do; the buffer is unmapped again before the
    // encoder ends.
    EXPECT_THAT([&] { encoder->SetRootShaderResourceBufferView(1, mapped.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("The buffer Mapped must be unmapped.")));
    mapped->Unmap();
    encoder->EndEncoding();
    ExecuteAndWait();
}

// Execute closes the list, so new encoders are refused until ExecuteAndWaitAndContinue has run and
// the list accepts them again.
TEST_F(CommandEncoderDX12Test, AnExecutedListRefusesEncodersUntilReopened)
{
    mQueue->Execute(mList.get())->Wait();
    EXPECT_THAT([&] { mList->CreateCopyCommandEncoder(); },
                ThrowsMessage<Exception>(HasSubstr("Command list \"List\" has been executed")));
    mList->ExecuteAndWaitAndContinue();
    mList->CreateCopyCommandEncoder()->EndEncoding();
}

// Encoders over a recording native list, for what needs pipelines or must be seen call by call.
class RecordedEncoderDX12Test : public CommandEncoderDX12Test {
protected:
    // The encoder writes to mRecording instead of the list's native command list, while still
    // taking the device and list for its checks and descriptor handles.
    OwningPtr<render::GraphicsCommandEncoder> MakeGraphics(render::RenderPass& pass, render::DescriptorRange& targets,
                                                           render::DescriptorRange* depth)
    {
        render::GraphicsCommandEncoderDescription description;
        description.mRenderPass = &pass;
        description.mColorAttachments = &targets;
        description.mDepthAttachment = depth;
        return MakeOwningAs<render::GraphicsCommandEncoder, render::GraphicsCommandEncoderDX12>(
            GetDevice(), List(), mRecording, description);
    }

    // Only topology and stencil reference are set; tests read them back from the recorded
    // IASetPrimitiveTopology and OMSetStencilRef calls.
    render::GraphicsPipelineStateDX12 MakePipeline(render::PrimitiveTopology topology, uint8_t stencilReference)
    {
        render::GraphicsPipelineStateDescription description;
        description.primitiveTopology = topology;
        description.stencilRef = stencilReference;
        return render::GraphicsPipelineStateDX12("Pipeline", description, nullptr);
    }

    // The CPU descriptor handle's address, the same number the recording stores for handle
    // arguments.
    static uint64_t Handle(render::DescriptorRange& range, int32_t index)
    {
        return dynamic_cast<render::DescriptorRangeDX12&>(range).GetCPUHandle(index).ptr;
    }

    // Collects every call, barrier and clear color the hand-made encoders issue; tests that check
    // call by call clear it first.
    RecordingCommandListDX12 mRecording;
};

// Two color targets, the first loaded and the second cleared, with a depth target whose load
// action is DontCare.
TEST_F(RecordedEncoderDX12Test, TargetsAreBoundAndOnlyClearedAttachmentsCleared)
{
    auto targets = mTargets->GetDescriptorRange(2);
    auto depth = mDepths->GetDescriptorRange(1);
    auto pass = MakeRenderPass({LoadAction::Load, LoadAction::Clear}, LoadAction::DontCare, LoadAction::DontCare,
                               false);
    MakeGraphics(*pass, *targets, depth.get())->EndEncoding();
    const auto bound = mRecording.Calls("OMSetRenderTargets");
    ASSERT_EQ(bound.size(), 1u);
    // One call binds both targets: count 2, the first handle, TRUE so the rest follow it in the
    // range, and the depth handle.
    EXPECT_THAT(bound[0].arguments, ElementsAre(2, Handle(*targets, 0), TRUE, Handle(*depth, 0)));
    const auto clears = mRecording.Calls("ClearRenderTargetView");
    ASSERT_EQ(clears.size(), 1u);
    // Only the cleared target, at index 1, gets a clear, with the pass's green.
    EXPECT_EQ(clears[0].arguments[0], Handle(*targets, 1));
    EXPECT_THAT(mRecording.clearColors[0], ElementsAre(0.0f, 1.0f, 0.0f, 1.0f));
    // DontCare depth leads to no depth or stencil clear.
    EXPECT_TRUE(mRecording.Calls("ClearDepthStencilView").empty());

    // A pass with two color attachments needs two descriptors, so a range of one is refused while
    // the encoder is built.
    auto tooFew = mTargets->GetDescriptorRange(1);
    EXPECT_THAT([&] { MakeGraphics(*pass, *tooFew, nullptr); },
                ThrowsMessage<Exception>(HasSubstr("lies outside the range of 1 descriptors")));
}

TEST_F(RecordedEncoderDX12Test, DepthAndStencilClearAsTheirLoadActionsSay)
{
    struct Case {
        LoadAction depth;
        LoadAction stencil;
        bool hasStencil;
        // Expected native clear flags for a case.
        uint64_t flags; // 0: no clear
    };
    // Depth clears whenever its load action is Clear; stencil clears only when the pass has a
    // stencil attachment and its action is Clear. In the fourth case stencil says Clear but has no
    // attachment, so only the depth flag is left.
    const std::vector<Case> cases{
        {LoadAction::Clear, LoadAction::Clear, true, D3D12_CLEAR_FLAG_DEPTH | D3D12_CLEAR_FLAG_STENCIL},
        {LoadAction::Load, LoadAction::Clear, true, D3D12_CLEAR_FLAG_STENCIL},
        {LoadAction::Clear, LoadAction::Load, true, D3D12_CLEAR_FLAG_DEPTH},
        {LoadAction::Clear, LoadAction::Clear, false, D3D12_CLEAR_FLAG_DEPTH},
        {LoadAction::Load, LoadAction::Clear, false, 0},
    };
    auto targets = mTargets->GetDescriptorRange(1);
    auto depth = mDepths->GetDescriptorRange(1);
    for (const Case& c : cases) {
        // Emptied per case so Calls sees only this case's encoder.
        mRecording.calls.clear();
        auto pass = MakeRenderPass({LoadAction::Load}, c.depth, c.stencil, c.hasStencil);
        MakeGraphics(*pass, *targets, depth.get())->EndEncoding();
        const auto clears = mRecording.Calls("ClearDepthStencilView");
        if (c.flags == 0) {
            EXPECT_TRUE(clears.empty());
            continue;
        }
        ASSERT_EQ(clears.size(), 1u);
        // Arguments: depth handle, flags, 500 recorded for the pass's clear depth of 0.5, stencil
        // 3 only when a stencil attachment exists and 0 otherwise, then no rectangles.
        EXPECT_THAT(clears[0].arguments, ElementsAre(Handle(*depth, 0), c.flags, 500, c.hasStencil ? 3 : 0, 0));
    }
}

TEST_F(RecordedEncoderDX12Test, EveryDrawUsesItsPipelinesTopologyAndTheArgumentOrder)
{
    auto targets = mTargets->GetDescriptorRange(1);
    auto pass = MakeRenderPass({LoadAction::Load}, LoadAction::DontCare, LoadAction::DontCare, false);
    auto encoder = MakeGraphics(*pass, *targets, nullptr);
    // Drawing before any pipeline state is set is refused.
    EXPECT_THAT([&] { encoder->Draw(0, 3); }, ThrowsMessage<Exception>(HasSubstr("needs a pipeline state")));
    render::GraphicsPipelineStateDX12 strip = MakePipeline(render::PrimitiveTopology::TriangleStrip, 7);
    encoder->SetPipelineState(&strip);
    // Draw and DrawIndexed become one-instance DrawInstanced and DrawIndexedInstanced calls.
    encoder->Draw(1, 4);
    encoder->DrawInstanced(2, 3, 4, 5);
    render::GraphicsPipelineStateDX12 lines = MakePipeline(render::PrimitiveTopology::LineList, 0);
    encoder->SetPipelineState(&lines);
    encoder->DrawIndexed(6, 7);
    encoder->DrawIndexedInstanced(8, 9, 10, 11);
    encoder->EndEncoding();

    // The strip pipeline's stencil reference 7 is set on the native list.
    EXPECT_THAT(mRecording.Calls("OMSetStencilRef")[0].arguments, ElementsAre(7));
    const auto topologies = mRecording.Calls("IASetPrimitiveTopology");
    // The topology is set before each of the four draws, from whichever pipeline is current.
    ASSERT_EQ(topologies.size(), 4u);
    EXPECT_EQ(topologies[0].arguments[0], static_cast<uint64_t>(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP));
    EXPECT_EQ(topologies[1].arguments[0], static_cast<uint64_t>(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP));
    EXPECT_EQ(topologies[2].arguments[0], static_cast<uint64_t>(D3D_PRIMITIVE_TOPOLOGY_LINELIST));
    EXPECT_EQ(topologies[3].arguments[0], static_cast<uint64_t>(D3D_PRIMITIVE_TOPOLOGY_LINELIST));
    const auto draws = mRecording.Calls("DrawInstanced");
    ASSERT_EQ(draws.size(), 2u);
    // Draw(1, 4) takes start then count: 4 vertices, 1 instance, starting at vertex 1.
    // DrawInstanced(2, 3, 4, 5) gives 3 vertices from vertex 2 and 5 instances from instance 4.
    EXPECT_THAT(draws[0].arguments, ElementsAre(4, 1, 1, 0));
    EXPECT_THAT(draws[1].arguments, ElementsAre(3, 5, 2, 4));
    const auto indexed = mRecording.Calls("DrawIndexedInstanced");
    ASSERT_EQ(indexed.size(), 2u);
    // DrawIndexed(6, 7) gives 7 indices from index 6; DrawIndexedInstanced(8, 9, 10, 11) gives 9
    // indices from 8 and 11 instances from 10, with base vertex 0 in both.
    EXPECT_THAT(indexed[0].arguments, ElementsAre(7, 1, 6, 0, 0));
    EXPECT_THAT(indexed[1].arguments, ElementsAre(9, 11, 8, 0, 10));
}

// Checks that each indirect command uses the device's matching signature and the offset inside the
// 64-byte argument buffer.
TEST_F(RecordedEncoderDX12Test, IndirectCommandsUseTheDevicesSignatures)
{
    auto targets = mTargets->GetDescriptorRange(1);
    auto pass = MakeRenderPass({LoadAction::Load}, LoadAction::DontCare, LoadAction::DontCare, false);
    auto arguments = GetDevice().CreateBuffer("Arguments", 64, MemoryType::GpuOnly, {render::BufferUsage::Indirect},
                                              BufferState::IndirectArgument, render::BufferFlags::None);
    // The native resource address, to compare with the buffer argument recorded for
    // ExecuteIndirect.
    const auto resource = reinterpret_cast<uint64_t>(dynamic_cast<render::BufferDX12&>(*arguments).GetNativeResource());
    auto graphics = MakeGraphics(*pass, *targets, nullptr);
    render::GraphicsPipelineStateDX12 triangles = MakePipeline(render::PrimitiveTopology::TriangleList, 0);
    graphics->SetPipelineState(&triangles);
    // 16 bytes of draw arguments at offset 16 end at 32; 20 bytes of indexed arguments at 44 end
    // exactly at 64.
    graphics->DrawInstancedIndirect(arguments.get(), 16);
    graphics->DrawIndexedInstancedIndirect(arguments.get(), 44);
    // Draw arguments at 52 would end at 68, past the buffer.
    EXPECT_THAT([&] { graphics->DrawInstancedIndirect(arguments.get(), 52); },
                ThrowsMessage<Exception>(HasSubstr("does not lie inside the buffer's 64 bytes")));
    // A compute encoder over the same recording, so its calls follow the graphics ones in one
    // list.
    render::ComputeCommandEncoderDX12 compute(GetDevice(), List(), mRecording);
    compute.DispatchIndirect(arguments.get(), 0);
    compute.Dispatch(1, 2, 3, 8, 8, 1);

    const auto indirect = mRecording.Calls("ExecuteIndirect");
    ASSERT_EQ(indirect.size(), 3u);
    // Turns a signature pointer into the number the recording stores.
    const auto signature = [](ID3D12CommandSignature* native) { return reinterpret_cast<uint64_t>(native); };
    // ExecuteIndirect gets the signature, one command, the argument buffer and offset, and no
    // count buffer.
    EXPECT_THAT(indirect[0].arguments,
                ElementsAre(signature(GetDevice().GetDrawCommandSignature()), 1, resource, 16, 0, 0));
    EXPECT_THAT(indirect[1].arguments,
                ElementsAre(signature(GetDevice().GetDrawIndexedCommandSignature()), 1, resource, 44, 0, 0));
    EXPECT_THAT(indirect[2].arguments,
                ElementsAre(signature(GetDevice().GetDispatchCommandSignature()), 1, resource, 0, 0, 0));
    // Only the first three Dispatch arguments, 1, 2 and 3, reach the native call.
    EXPECT_THAT(mRecording.Calls("Dispatch")[0].arguments, ElementsAre(1, 2, 3));
}

// A barrier reaches the native list only when the native state actually changes; the stored state
// follows every request.
TEST_F(RecordedEncoderDX12Test, BarriersAreRecordedOnlyForNativeChanges)
{
    auto upload = MakeUpload(256, 0);
    auto texture = MakeTexture("Texture", 8, 8, TextureUsage::ShaderResource, TextureState::Common);
    // Pins the stored state to Common before the checks.
    texture->mCurrentState = TextureState::Common;
    render::CopyCommandEncoderDX12 encoder(GetDevice(), List(), mRecording);
    encoder.BufferTransitionBarrier(upload.get(), BufferState::CopySource, render::PipelineStage::Transfer,
                                    render::PipelineStage::Transfer);
    // Common and Present share one native Direct3D 12 state, so this changes only the stored
    // state.
    encoder.TextureTransitionBarrier(texture.get(), TextureState::Present);
    EXPECT_EQ(texture->mCurrentState, TextureState::Present);
    // Neither the upload transition nor Common to Present recorded anything.
    EXPECT_TRUE(mRecording.barriers.empty());
    // Direct3D 12 makes upload buffers only in GenericRead; one stored otherwise is refused.
    upload->mCurrentState = BufferState::Common;
    EXPECT_THAT(
        [&] {
            encoder.BufferTransitionBarrier(upload.get(), BufferState::CopySource, render::PipelineStage::Transfer,
                                            render::PipelineStage::Transfer);
        },
        ThrowsMessage<Exception>(HasSubstr("Upload buffer must be in GenericRead state.")));
    // Restored so the buffer is back in the only state an upload buffer may hold.
    upload->mCurrentState = BufferState::GenericRead;
    encoder.TextureTransitionBarrier(texture.get(), TextureState::CopySource);
    // Present to CopySource does change the native state, so exactly one barrier is recorded,
    // starting from COMMON.
    ASSERT_EQ(mRecording.barriers.size(), 1u);
    EXPECT_EQ(mRecording.barriers[0].Transition.StateBefore, D3D12_RESOURCE_STATE_COMMON);
    EXPECT_EQ(mRecording.barriers[0].Transition.StateAfter, D3D12_RESOURCE_STATE_COPY_SOURCE);
}

} // namespace
} // namespace ko::test
