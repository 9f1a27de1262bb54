// What every back end does alike, run on each: Vulkan and Direct3D 12 (vkd3d), both under the
// Vulkan validation layer.

#include "Render/Contract/BackEnds.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;
using render::BufferFlags;
using render::BufferState;
using render::DescriptorHeapType;
using render::Footprint;
using render::Format;
using render::LoadAction;
using render::MemoryType;
using render::PipelineStage;
using render::TextureDescription;
using render::TextureDimension;
using render::TextureState;
using render::TextureUsage;

// Fixture of the typed suite: each test gets a new render, its device and a queue named "Contract"
// from the back end. Members are destroyed in reverse order, so mBackEnd, declared first, outlives
// the render and still collects validation messages raised while it is torn down.
template <typename BackEnd>
class RenderContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRender = mBackEnd.Start();
        mDevice = mRender->GetAnyDevice();
        mQueue = mDevice->CreateCommandQueue("Contract");
    }

    // The queue is released before the render that made its device, and the validation errors are
    // taken only after both are gone, so messages from destruction count too.
    void TearDown() override
    {
        mQueue.reset();
        mRender.reset();
        EXPECT_THAT(mBackEnd.TakeValidationErrors(), IsEmpty()) << "validation errors";
    }

    // mDevice points into the render and stays valid only while mRender lives.
    render::Device& Device() { return *mDevice; }

    OwningPtr<render::Texture> MakeTexture(const char* name, int32_t width, int32_t height, TextureUsage usage,
                                           int32_t mipLevels = 1, int32_t slices = 1)
    {
        TextureDescription description;
        description.format = Format::RGBA8Unorm;
        description.width = width;
        description.height = height;
        description.mipLevels = mipLevels;
        description.depthOrArraySize = slices;
        // A single slice makes a plain 2D texture; only more than one sets the array flag.
        description.isArray = slices > 1;
        description.usage = usage;
        return mDevice->CreateTexture(name, description, MemoryType::GpuOnly, TextureState::Common);
    }

    OwningPtr<render::Buffer> MakeBuffer(const char* name, uint64_t size, MemoryType memoryType)
    {
        // Upload buffers start in GenericRead; every other buffer starts in CopyDest, ready to be
        // written by a copy.
        const BufferState state = memoryType == MemoryType::Upload ? BufferState::GenericRead : BufferState::CopyDest;
        return mDevice->CreateBuffer(name, size, memoryType, {}, state, BufferFlags::None);
    }

    // The byte at offset i. The i / 251 term breaks the 256-byte period of i * 13, so data read
    // from a wrong row shows: Pattern(0) is 1 but Pattern(256) is 2.
    static uint8_t Pattern(uint64_t i) { return static_cast<uint8_t>(i * 13 + i / 251 + 1); }

    OwningPtr<render::Buffer> MakeUpload(uint64_t size)
    {
        auto buffer = MakeBuffer("Upload", size, MemoryType::Upload);
        auto* bytes = static_cast<uint8_t*>(buffer->Map(0, 0));
        for (uint64_t i = 0; i < size; ++i) {
            bytes[i] = Pattern(i);
        }
        buffer->Unmap();
        return buffer;
    }

    static std::vector<uint8_t> Read(render::Buffer& buffer)
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer.Map(0, 0));
        // Copies all mSize bytes out before unmapping, so the result is kept in the vector.
        std::vector<uint8_t> read(bytes, bytes + buffer.mSize);
        buffer.Unmap();
        return read;
    }

    // Records into a new list of the queue, then submits it and waits.
    template <typename Record>
    void Submit(Record record)
    {
        // Each call records a new list and waits on the event of its submission, so buffers read
        // after Submit hold the GPU's results.
        auto list = mQueue->CreateCommandList("Recorded");
        record(*list);
        mQueue->Execute(list.get())->Wait();
    }

    BackEnd mBackEnd;
    OwningPtr<render::Render> mRender;
    render::Device* mDevice = nullptr;
    OwningPtr<render::CommandQueue> mQueue;
};

using BackEnds = ::testing::Types<VulkanBackEnd, DX12BackEnd>;
// BackEndNames names the instances "Vulkan" and "DX12".
TYPED_TEST_SUITE(RenderContractTest, BackEnds, BackEndNames);

// The plug-in sets the sizes after Render::Create has made the devices.
TYPED_TEST(RenderContractTest, HeapSizesSetAfterCreationAreThoseOfEveryNewContext)
{
    // The four sizes are checked below as those of the resource, render target, depth stencil and
    // sampler heaps, in that order.
    this->mRender->SetDescriptorHeapSizes({16, 4, 2, 8});
    render::CurrentThreadContextGuard guard(this->Device(), render::kContextKindHighQuality);
    render::Device::ThreadContext& context = this->Device().GetCurrentThreadContext();
    EXPECT_EQ(context.mCommandQueue->GetName(), "Context 0");
    // The whole range is taken and released in an inner scope, so the larger request fails because
    // it exceeds the capacity, for example 17 from the resource heap of 16, and not because the
    // heap is still in use.
    const auto expectCapacity = [](render::DescriptorHeap& heap, int32_t capacity) {
        {
            auto whole = heap.GetDescriptorRange(capacity);
        }
        EXPECT_THROW(heap.GetDescriptorRange(capacity + 1), Exception) << heap.GetName();
    };
    expectCapacity(*context.mResourceHeap, 16);
    expectCapacity(*context.mRenderTargetHeap, 4);
    expectCapacity(*context.mDepthStencilHeap, 2);
    expectCapacity(*context.mSamplerHeap, 8);
    auto list = context.mCommandQueue->CreateCommandList("Bound");
    // Binding the resized heaps in a submitted list shows the back end accepts them.
    list->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());
    context.mCommandQueue->Execute(list.get())->Wait();
}

// Descriptions that describe no texture are refused alike, with the framework's text, before
// anything is created; so are mip levels past a full chain, each back end in its own words.
TYPED_TEST(RenderContractTest, TextureDescriptionsAreRefusedAlike)
{
    TextureDescription valid;
    valid.format = Format::RGBA8Unorm;
    valid.width = 8;
    valid.height = 8;
    valid.usage = TextureUsage::ShaderResource;
    // Each case breaks one field of a copy of the valid description and gives a part of the
    // expected message.
    struct Case {
        const char* what;
        void (*breaks)(TextureDescription&);
        const char* message;
    };
    // An 8x8 texture has a full chain of four levels, 8, 4, 2 and 1, so five is one too many.
    const Case cases[] = {
        {"no width", [](TextureDescription& d) { d.width = 0; },
         "Texture \"Broken\" cannot be 0x8x1 with 1 mip levels and 1 samples of quality 0: the width, height and "
         "sample count start at 1"},
        {"tall 1D", [](TextureDescription& d) { d.dimension = TextureDimension::Texture1D; },
         "a 1D texture has a height of 1"},
        {"three samples", [](TextureDescription& d) { d.sampleCount = 3; }, "the sample count is a power of two"},
        {"five mips", [](TextureDescription& d) { d.mipLevels = 5; }, "one texel along the largest side"},
        {"no format", [](TextureDescription& d) { d.format = Format::Unknown; },
         "\"Texture \"Broken\" cannot have the format Unknown\""},
    };
    for (const Case& c : cases) {
        TextureDescription broken = valid;
        c.breaks(broken);
        EXPECT_THAT([&] { this->Device().CreateTexture("Broken", broken, MemoryType::GpuOnly, TextureState::Common); },
                    ThrowsMessage<Exception>(HasSubstr(c.message)))
            << c.what;
    }
    // Four levels is the full chain, and its last level is 8 >> 3 = 1 texel wide.
    TextureDescription mips = valid;
    mips.mipLevels = 4;
    auto full = this->Device().CreateTexture("Mips", mips, MemoryType::GpuOnly, TextureState::Common);
    EXPECT_EQ(full->GetFootprint({3, 0}).width, 1u);
}

// Only a 3D texture or an array reads its depth or array size: a 2D texture that is neither has
// footprints of depth 1, whatever the field holds, and copies through them like any other.
TYPED_TEST(RenderContractTest, A2DTextureOfDepthAboveOneHasDepthOne)
{
    TextureDescription description;
    description.format = Format::RGBA8Unorm;
    description.width = 8;
    description.height = 4;
    description.usage = TextureUsage::ShaderResourceCopySource;
    // Zero, a negative value and one far too large are all ignored for a 2D texture that is not an
    // array.
    for (int32_t depth : {0, -3, 65536}) {
        description.depthOrArraySize = depth;
        auto unread = this->Device().CreateTexture("Unread", description, MemoryType::GpuOnly, TextureState::Common);
        EXPECT_EQ(unread->GetFootprint({0, 0}).depth, 1u) << depth;
    }
    description.depthOrArraySize = 6;
    auto texture = this->Device().CreateTexture("Deep", description, MemoryType::GpuOnly, TextureState::Common);
    const Footprint footprint = texture->GetFootprint({0, 0});
    EXPECT_EQ(footprint.width, 8u);
    EXPECT_EQ(footprint.height, 4u);
    EXPECT_EQ(footprint.depth, 1u);

    // One subresource's totalBytes sizes both buffers, so the upload is laid out exactly as the
    // read-back footprint.
    const uint64_t size = footprint.totalBytes;
    auto upload = this->MakeUpload(size);
    auto readBack = this->MakeBuffer("ReadBack", size, MemoryType::ReadBack);
    this->Submit([&](render::CommandList& list) {
        auto encoder = list.CreateCopyCommandEncoder();
        encoder->TextureTransitionBarrier(texture.get(), TextureState::CopyDest);
        encoder->CopyToTextureFromBuffer(texture.get(), {0, 0}, upload.get(), 0);
        encoder->TextureTransitionBarrier(texture.get(), TextureState::CopySource);
        encoder->CopyToBufferFromTexture(readBack.get(), 0, texture.get(), {0, 0});
        encoder->EndEncoding();
    });
    const std::vector<uint8_t> read = this->Read(*readBack);
    for (uint32_t row = 0; row < footprint.height; ++row) {
        // Only the first width * 4 = 32 bytes of each row are texels; the rest up to rowPitch is
        // padding and is not compared. Since both buffers follow the same footprint, byte i must
        // come back as Pattern(i).
        for (uint32_t i = row * footprint.rowPitch; i < row * footprint.rowPitch + footprint.width * 4; ++i) {
            ASSERT_EQ(read[i], this->Pattern(i)) << "byte " << i;
        }
    }
}

TYPED_TEST(RenderContractTest, MapsNestAndRefuseReadRangesOutsideTheBuffer)
{
    auto buffer = this->MakeBuffer("Nested", 512, MemoryType::ReadBack);
    // A nested map returns the same base pointer, not one offset by 256, and each Map needs its
    // own Unmap: two here, so the third throws.
    void* first = buffer->Map(0, 0);
    EXPECT_EQ(buffer->Map(256, 64), first);
    std::memset(first, 7, 512);
    buffer->Unmap();
    buffer->Unmap();
    EXPECT_THAT([&] { buffer->Unmap(); }, ThrowsMessage<Exception>(HasSubstr("\"The buffer Nested is not mapped.\"")));
    // Refused ranges: one starting at the end even though empty, 256 + 300 = 556 past 512 bytes, a
    // negative offset and a negative size.
    for (const auto& [offset, size] : {std::pair{512, 0}, std::pair{256, 300}, std::pair{-4, 4}, std::pair{0, -1}}) {
        EXPECT_THAT([&] { buffer->Map(offset, size); },
                    ThrowsMessage<Exception>(HasSubstr(fmt::format("\"Failed to map buffer Nested: the read range at "
                                                                   "{} over {} bytes lies outside its 512 bytes\"",
                                                                   offset, size))));
    }
    // A refused map leaves the buffer unmapped.
    EXPECT_THROW(buffer->Unmap(), Exception);
    // The 7s written through the first mapping are still there at the last byte.
    EXPECT_EQ(static_cast<const uint8_t*>(buffer->Map(0, 0))[511], 7);
    buffer->Unmap();
}

// Whole subresources follow the layout that GetFootprint reports, which differs between back ends;
// regions follow the footprint the caller gives.
TYPED_TEST(RenderContractTest, EveryCopyFormMovesTheBytes)
{
    // Two mips of a two-slice array: 16x8, then 8x4 texels of 4 bytes.
    auto texture = this->MakeTexture("Array", 16, 8, TextureUsage::ShaderResourceCopySource, 2, 2);
    // Same 8x4 size as mip 1, so CopyTexture can copy that whole subresource into it.
    auto copy = this->MakeTexture("Copy", 8, 4, TextureUsage::ShaderResourceCopySource);
    auto upload = this->MakeUpload(4096);
    auto readBack = this->MakeBuffer("ReadBack", 8192, MemoryType::ReadBack);
    auto gpu = this->MakeBuffer("Gpu", 4096, MemoryType::GpuOnly);
    auto gpuCopy = this->MakeBuffer("GpuCopy", 4096, MemoryType::GpuOnly);
    // Mip 1 of slice 1, the subresource that the whole-subresource copies use.
    const Footprint mip = texture->GetFootprint({1, 1});
    ASSERT_EQ(mip.width, 8u);
    ASSERT_EQ(mip.height, 4u);
    const Footprint copied = copy->GetFootprint({0, 0});
    // Caller footprints with a 256-byte row pitch: rows is 8x2 texels for the upload source, box
    // is 16x4 texels for the read-back destination.
    const Footprint rows{8, 2, 1, 256, 0};
    const Footprint box{16, 4, 1, 256, 0};

    this->Submit([&](render::CommandList& list) {
        auto encoder = list.CreateCopyCommandEncoder();
        encoder->TextureTransitionBarrier(texture.get(), TextureState::CopyDest);
        encoder->TextureTransitionBarrier(copy.get(), TextureState::CopyDest);
        // Mip 1 of slice 1 whole from byte 512, then 8x2 texels from byte 1024 to (4, 1) of mip 0, slice 0.
        encoder->CopyToTextureFromBuffer(texture.get(), {1, 1}, upload.get(), 512);
        encoder->CopyToTextureFromBuffer(texture.get(), {0, 0}, 4, 1, upload.get(), rows, 1024);
        encoder->TextureTransitionBarrier(texture.get(), TextureState::CopySource);
        // Copies mip 1 of slice 1 into the only subresource of copy.
        encoder->CopyTexture(copy.get(), {0, 0}, texture.get(), {1, 1});
        encoder->TextureTransitionBarrier(copy.get(), TextureState::CopySource);
        encoder->CopyToBufferFromTexture(readBack.get(), 0, copy.get(), {0, 0});
        // The texels (4, 1)-(12, 3) of mip 0, slice 0 to (2, 1) of a footprint at byte 2048.
        encoder->CopyToBufferFromTexture(readBack.get(), box, 2048, 2, 1, texture.get(), {0, 0}, 4, 1, 8, 2);
        // 1024 upload bytes go to offset 512 of gpu, gpu is copied whole into gpuCopy, and bytes
        // 512 to 1535 of that reach read-back offset 4096, so read[4096 + b] must equal
        // Pattern(b).
        encoder->CopyBufferRegion(gpu.get(), 512, upload.get(), 0, 1024);
        // Both GPU buffers start in CopyDest and are moved to CopySource before a copy reads them.
        encoder->BufferTransitionBarrier(gpu.get(), BufferState::CopySource, PipelineStage::Transfer,
                                         PipelineStage::Transfer);
        encoder->CopyBuffer(gpuCopy.get(), gpu.get());
        encoder->BufferTransitionBarrier(gpuCopy.get(), BufferState::CopySource, PipelineStage::Transfer,
                                         PipelineStage::Transfer);
        encoder->CopyBufferRegion(readBack.get(), 4096, gpuCopy.get(), 512, 1024);
        encoder->EndEncoding();
    });

    const std::vector<uint8_t> read = this->Read(*readBack);
    // Row r of copy must hold upload bytes from 512 + r * mip.rowPitch, since the
    // whole-subresource upload followed the back end's own footprint; each row's 8 texels, 32
    // bytes, are read at copy's own row pitch.
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t byte = 0; byte < 32; ++byte) {
            ASSERT_EQ(read[row * copied.rowPitch + byte], this->Pattern(512 + row * mip.rowPitch + byte))
                << row << " " << byte;
        }
    }
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t byte = 0; byte < 32; ++byte) {
            // Row r of the region sits at box row 1 + r, texel 2, and came from byte 1024 + r *
            // 256 of the upload.
            ASSERT_EQ(read[2048 + (1 + row) * 256 + 8 + byte], this->Pattern(1024 + row * 256 + byte))
                << row << " " << byte;
        }
    }
    for (uint32_t byte = 0; byte < 1024; ++byte) {
        ASSERT_EQ(read[4096 + byte], this->Pattern(byte)) << byte;
    }
}

// Copies that do not fit their resources, or that read a mapped buffer, are refused while they are
// recorded; the texts of the region checks are each back end's own.
TYPED_TEST(RenderContractTest, CopiesOutsideTheirResourcesOrFromMappedBuffersAreRefused)
{
    auto texture = this->MakeTexture("Texture", 16, 8, TextureUsage::ShaderResourceCopySource);
    auto other = this->MakeTexture("Other", 8, 8, TextureUsage::ShaderResourceCopySource);
    auto upload = this->MakeUpload(4096);
    auto small = this->MakeBuffer("Small", 256, MemoryType::ReadBack);
    auto list = this->mQueue->CreateCommandList("Refused");
    auto encoder = list->CreateCopyCommandEncoder();
    encoder->TextureTransitionBarrier(texture.get(), TextureState::CopyDest);
    encoder->TextureTransitionBarrier(other.get(), TextureState::CopyDest);

    // The upload stays mapped only for the next copy, which must be refused.
    upload->Map(0, 0);
    EXPECT_THAT([&] { encoder->CopyBufferRegion(small.get(), 0, upload.get(), 0, 16); },
                ThrowsMessage<Exception>(HasSubstr("\"The buffer Upload must be unmapped.\"")));
    upload->Unmap();
    // A null source fails the checked cast to the back end's buffer class, whose name each back
    // end gives in kBufferClass.
    EXPECT_THAT([&] { encoder->CopyBufferRegion(small.get(), 0, nullptr, 0, 16); },
                ThrowsMessage<Exception>(HasSubstr(fmt::format("of type \"Buffer\" to type \"{}\".",
                                                               TypeParam::kBufferClass))));
    // 250 + 16 = 266 passes the end of the 256-byte destination.
    EXPECT_THROW(encoder->CopyBufferRegion(small.get(), 250, upload.get(), 0, 16), Exception);
    EXPECT_THROW(encoder->CopyBufferRegion(small.get(), 0, upload.get(), -16, 16), Exception);
    // A whole copy of 4096 bytes does not fit into 256.
    EXPECT_THROW(encoder->CopyBuffer(small.get(), upload.get()), Exception);
    // Other is 8x8 and texture 16x8, so a whole-subresource copy between them does not fit.
    EXPECT_THROW(encoder->CopyTexture(other.get(), {0, 0}, texture.get(), {0, 0}), Exception);
    // The texture has one mip, so mip 1 does not exist.
    EXPECT_THROW(encoder->CopyToTextureFromBuffer(texture.get(), {1, 0}, upload.get(), 0), Exception);
    // A region 4 texels wide starting at x 14 reaches x 18, past the width of 16.
    EXPECT_THROW(encoder->CopyToTextureFromBuffer(texture.get(), {0, 0}, 14, 0, upload.get(), {4, 1, 1, 256, 0}, 0),
                 Exception);
    // The 16x8 texture holds 512 bytes of texels, more than the 256-byte buffer.
    EXPECT_THROW(encoder->CopyToBufferFromTexture(small.get(), 0, texture.get(), {0, 0}), Exception);
    // Refused calls leave the encoder usable, so the list still ends and runs with only its
    // barriers.
    encoder->EndEncoding();
    this->mQueue->Execute(list.get())->Wait();
}

// A pass clears the attachments whose load action says so and keeps the others.
TYPED_TEST(RenderContractTest, RenderPassesClearOnlyTheAttachmentsTheyClear)
{
    auto first = this->MakeTexture("First", 16, 16, TextureUsage::RenderTarget);
    auto second = this->MakeTexture("Second", 16, 16, TextureUsage::RenderTarget);
    // Two render target descriptors, one per attachment, at slots 0 and 1 of the same range.
    auto heap = this->Device().CreateDescriptorHeap("Targets", DescriptorHeapType::RenderTarget, 2);
    auto targets = heap->GetDescriptorRange(2);
    this->Device().CreateRenderTargetView(targets.get(), 0, first.get());
    this->Device().CreateRenderTargetView(targets.get(), 1, second.get());
    // Only the first attachment's load action varies; the second is always cleared to secondColor.
    const auto makePass = [&](const char* name, LoadAction firstLoad, render::ClearColor firstColor,
                              render::ClearColor secondColor) {
        render::RenderPassDescription pass;
        pass.colorAttachmentsCount = 2;
        pass.colorAttachments[0] = {Format::RGBA8Unorm, firstLoad, TextureState::RenderTarget,
                                    TextureState::RenderTarget, firstColor};
        pass.colorAttachments[1] = {Format::RGBA8Unorm, LoadAction::Clear, TextureState::RenderTarget,
                                    TextureState::RenderTarget, secondColor};
        return this->Device().CreateRenderPass(name, pass);
    };
    // Both attachments are cleared to green, so first is already green when the next pass loads
    // it.
    auto green = makePass("Green", LoadAction::Clear, {0.0, 1.0, 0.0, 1.0}, {0.0, 1.0, 0.0, 1.0});
    // The first attachment's colour would show if it were cleared.
    auto blueSecond = makePass("BlueSecond", LoadAction::Load, {1.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0});
    // Each 16x16 texture needs at least 16 * 16 * 4 = 1024 bytes; each is copied into its own
    // 4096-byte half.
    auto readBack = this->MakeBuffer("ReadBack", 2 * 4096, MemoryType::ReadBack);

    this->Submit([&](render::CommandList& list) {
        auto toTargets = list.CreateCopyCommandEncoder();
        toTargets->TextureTransitionBarrier(first.get(), TextureState::RenderTarget);
        toTargets->TextureTransitionBarrier(second.get(), TextureState::RenderTarget);
        toTargets->EndEncoding();
        for (render::RenderPass* pass : {green.get(), blueSecond.get()}) {
            // Each encoder is ended at once, so only the passes' load actions touch the targets.
            list.CreateGraphicsCommandEncoder({pass, 16, 16, targets.get()})->EndEncoding();
        }
        auto copy = list.CreateCopyCommandEncoder();
        copy->TextureTransitionBarrier(first.get(), TextureState::CopySource);
        copy->TextureTransitionBarrier(second.get(), TextureState::CopySource);
        copy->CopyToBufferFromTexture(readBack.get(), 0, first.get(), {0, 0});
        copy->CopyToBufferFromTexture(readBack.get(), 4096, second.get(), {0, 0});
        copy->EndEncoding();
    });
    const std::vector<uint8_t> read = this->Read(*readBack);
    // Byte offset of texel (15, 15) of first, by its footprint's row pitch, which may include
    // padding. It must still be green (0, 255, 0, 255) because blueSecond loads it, while second's
    // first texel is blue from the last clear.
    const uint32_t lastTexel = 15 * first->GetFootprint({0, 0}).rowPitch + 15 * 4;
    EXPECT_THAT(std::vector<uint8_t>(read.begin() + lastTexel, read.begin() + lastTexel + 4),
                ElementsAre(0, 255, 0, 255));
    EXPECT_THAT(std::vector<uint8_t>(read.begin() + 4096, read.begin() + 4100), ElementsAre(0, 0, 255, 255));
}

// Records its run into a shared vector held by reference, which must outlive the callback.
class OrderRecorder : public render::CommandListFinishedCallback {
public:
    explicit OrderRecorder(std::vector<std::string>& order)
        : mOrder(order)
    {
    }
    void OnCommandListFinished() override { mOrder.push_back("callback"); }

private:
    std::vector<std::string>& mOrder;
};

// Each submission counts; a waited-for event is complete; what a list runs when the GPU has finished
// it runs once, functions first, and not at a blocking submission that continues the list.
TYPED_TEST(RenderContractTest, SubmissionsCountCompleteAndFinishOnce)
{
    auto upload = this->MakeUpload(64);
    auto readBack = this->MakeBuffer("ReadBack", 64, MemoryType::ReadBack);
    std::vector<std::string> order;
    auto list = this->mQueue->CreateCommandList("Twice");
    // A back end's list, unlike the base class, supports blocking submission.
    EXPECT_TRUE(list->SupportsBlockingSubmission());
    list->AddFinishedCallback(MakeOwningAs<render::CommandListFinishedCallback, OrderRecorder>(order));
    list->AddFinishedFunction([&order] { order.push_back("function"); });
    const auto record = [&](int32_t offset) {
        auto encoder = list->CreateCopyCommandEncoder();
        encoder->CopyBufferRegion(readBack.get(), offset, upload.get(), offset, 32);
        encoder->EndEncoding();
    };
    record(0);
    // Submits and waits but keeps the list open for more recording; the finish work does not run,
    // so order stays empty.
    list->ExecuteAndWaitAndContinue();
    EXPECT_THAT(order, IsEmpty());
    // Byte 31 is the last of the first 32-byte copy.
    EXPECT_EQ(this->Read(*readBack)[31], this->Pattern(31));
    record(32);
    // After this submission the list no longer records, as checked below.
    auto event = this->mQueue->Execute(list.get());
    event->Wait();
    EXPECT_TRUE(event->IsCompleted());
    // The count includes the blocking submission, so it is two.
    EXPECT_EQ(this->mQueue->mExecuteCount.load(), 2u);
    EXPECT_EQ(this->Read(*readBack)[63], this->Pattern(63));
    // Recording after Execute is refused, with the list's name in the text.
    EXPECT_THAT([&] { list->CreateCopyCommandEncoder(); },
                ThrowsMessage<Exception>(HasSubstr("Command list \"Twice\"")));
    // Destroying the list runs the finish work once, function before callback, even though the
    // callback was added first.
    list.reset();
    EXPECT_THAT(order, ElementsAre("function", "callback"));
}

} // namespace
} // namespace ko::test
