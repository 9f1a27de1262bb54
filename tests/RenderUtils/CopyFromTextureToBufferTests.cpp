/*
 * Exercises CopyFromTextureToBuffer against the recording fake device. EnsureBuffer sizes an
 * unordered-access output buffer and a read-back buffer. Copy records a compute dispatch that
 * converts a texture region into the output buffer in a footprint's layout, and CopyToReadback
 * records the buffer copy into the read-back buffer. ReadBack then copies the rows into CPU memory
 * with any stride. Copy and CopyToReadback need EnsureBuffer to have made large enough buffers
 * first, and every invalid region, layout or stride must be refused before anything is recorded.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/RenderUtils/CopyConstants.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include "RenderUtils/CopyFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::ThrowsMessage;

// A footprint without row padding: the fourth field is the row pitch, width times bytes per pixel,
// and the last is the total over all rows; 10 x 9 at 4 bytes gives pitch 40 and 360 bytes.
Footprint TightFootprint(uint32_t width, uint32_t height, uint32_t bytesPerPixel)
{
    return {width, height, 1, width * bytesPerPixel, width * bytesPerPixel * height};
}

class CopyFromTextureToBufferTest : public test::CopyTest {
protected:
    // Sizes the buffers for the footprint, converts the whole footprint from the source's origin,
    // and restores the source to RenderTarget afterwards.
    void CopyTile(const Footprint& footprint, PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                  bool msaa, Texture& source)
    {
        copier.EnsureBuffer(footprint);
        copier.Copy(*list, footprint, channels, format, colorSpace, msaa, 0, 0, static_cast<int32_t>(footprint.width),
                    static_cast<int32_t>(footprint.height), source, 0, 0, true, TextureState::RenderTarget);
    }

    // Returns the first recorded Dispatch command, or an empty string when there is none.
    std::string DispatchOf(const std::vector<std::string>& commands) const
    {
        for (const std::string& command : commands) {
            if (command.starts_with("Dispatch ")) {
                return command;
            }
        }
        return "";
    }

    // Built before the target, so the constants buffer, root signature and single descriptor
    // checked below come from its construction.
    CopyFromTextureToBuffer copier{device, "CopyUtil"};
    // Starts as a render target, the same state the tests ask Copy to restore.
    Texture* target = MakeTexture("Target", 64, 64, TextureState::RenderTarget);
};

TEST_F(CopyFromTextureToBufferTest, ConstructionDeclaresTheRootSignatureAndTakesOneDescriptor)
{
    EXPECT_THAT(device.Calls(),
                ::testing::IsSupersetOf({"CreateBuffer CopyUtilConstants16", "CreateRootSignature CopyUtil"}));
    EXPECT_EQ(device.GetBuffer("CopyUtilConstants16").mSize, 16u * 256u);
    EXPECT_EQ(UsedResourceDescriptors(), 1);

    // Constants at register 0, a one-entry table with the source's shader-resource view at
    // register 1, and the output buffer as an unordered-access view at register 2.
    const std::vector<test::FakeRootParameter>& parameters = device.mRootSignatures.at("CopyUtil")->mParameters;
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].mKind, test::FakeRootParameter::Kind::ConstantBufferView);
    EXPECT_EQ(parameters[0].mShaderRegister, 0u);
    EXPECT_EQ(parameters[1].mKind, test::FakeRootParameter::Kind::DescriptorTable);
    ASSERT_EQ(parameters[1].mRanges.size(), 1u);
    EXPECT_EQ(parameters[1].mRanges[0].type, DescriptorRangeType::TextureShaderResource);
    EXPECT_EQ(parameters[1].mRanges[0].count, 1u);
    EXPECT_EQ(parameters[1].mRanges[0].baseRegister, 1u);
    EXPECT_FALSE(parameters[1].mRanges[0].hasBinding);
    EXPECT_EQ(parameters[2].mKind, test::FakeRootParameter::Kind::UnorderedAccessBufferView);
    EXPECT_EQ(parameters[2].mShaderRegister, 2u);
}

TEST_F(CopyFromTextureToBufferTest, RecordsTheConversionAndTheReadbackCopy)
{
    const Footprint footprint = TightFootprint(10, 9, 4);
    copier.EnsureBuffer(footprint);
    // Converts the 8 x 7 region starting at source (3, 4) into the 10 x 9 footprint at pixel (1,
    // 2), restoring the source to RenderTarget afterwards.
    copier.Copy(*list, footprint, PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::sRGB, false, 1, 2, 8, 7,
                *target, 3, 4, true, TextureState::RenderTarget);
    copier.CopyToReadback(*list);

    // The source is transitioned before the dispatch and back after it, and the output buffer gets
    // one barrier before the kernel and one before the copy pass. U8 kernels use 2 x 8 groups, so
    // 8 x 7 needs 4 by 1.
    EXPECT_THAT(Commands(),
                ElementsAre("BeginCompute", "TextureTransitionBarrier Target 4 3",
                            "BufferTransitionBarrier CopyUtilRW 0 5 0 11", "SetPipelineState CopyU8SRGBA",
                            "SetRootSignature CopyUtil", "SetRootConstantBufferView 0 CopyUtilConstants16 0",
                            "SetRootDescriptorTable 1 0 [TextureView:Target]",
                            "SetRootUnorderedAccessBufferView 2 CopyUtilRW 0", "Dispatch 4 1 1 2 8 1",
                            "TextureTransitionBarrier Target 3 4", "EndEncoding", "BeginCopy",
                            "BufferTransitionBarrier CopyUtilRW 5 2 11 12", "CopyBuffer CopyUtilReadback CopyUtilRW",
                            "EndEncoding"));
    // dstRowPitchBytes is the footprint's pitch, 10 pixels times 4 bytes = 40; the U8 sRGB RGBA
    // kernel is requested with no defines.
    const auto constants = BoundConstants<CopyFromTextureToBufferConstants>();
    EXPECT_EQ(constants.size, glm::ivec2(8, 7));
    EXPECT_EQ(constants.srcOffset, glm::ivec2(3, 4));
    EXPECT_EQ(constants.dstOffsetPixels, glm::ivec2(1, 2));
    EXPECT_EQ(constants.dstRowPitchBytes, 40);
    EXPECT_THAT(device.mShaderRequests, ElementsAre(Pair("CopyU8SRGBA", std::set<std::string>{})));
}

TEST_F(CopyFromTextureToBufferTest, WithoutRestoreTheSourceStaysReadableAndNoBarrierRepeats)
{
    // The source already sits in the readable state and restore is off, so no texture barrier is
    // recorded and the state is left as it was.
    target->mCurrentState = TextureState::ShaderResource;
    const Footprint footprint = TightFootprint(4, 4, 16);
    copier.EnsureBuffer(footprint);
    copier.Copy(*list, footprint, PixelChannels::RGBA, ChannelFormat::F32, ColorSpace::RGB, false, 0, 0, 4, 4,
                *target, 0, 0, false, TextureState::RenderTarget);
    EXPECT_THAT(Commands(), ::testing::Not(::testing::Contains(HasSubstr("TextureTransitionBarrier"))));
    EXPECT_EQ(target->mCurrentState, TextureState::ShaderResource);
}

// One layout, the kernel expected for it, and the Dispatch it records.
struct KernelCase {
    PixelChannels mChannels;
    ChannelFormat mFormat;
    ColorSpace mColorSpace;
    bool mMsaa;
    const char* mShader;
    const char* mDispatch; // of a 10 x 9 region
};

TEST_F(CopyFromTextureToBufferTest, PicksTheKernelAndGroupsForEachLayout)
{
    // Group widths follow the channel size, with U8 at 2 x 8 (ceil(10/2) = 5, ceil(9/8) = 2),
    // 16-bit at 4 x 8 (3, 2) and F32 at 8 x 8 (2, 2). Kernel names carry an S for sRGB except for
    // alpha-only.
    const std::array<KernelCase, 7> cases{{
        {PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::sRGB, false, "CopyU8SRGBA", "Dispatch 5 2 1 2 8 1"},
        {PixelChannels::Alpha, ChannelFormat::F32, ColorSpace::sRGB, false, "CopyF32Alpha", "Dispatch 2 2 1 8 8 1"},
        {PixelChannels::ARGB, ChannelFormat::I16, ColorSpace::RGB, true, "CopyI16ARGB", "Dispatch 3 2 1 4 8 1"},
        {PixelChannels::RGB, ChannelFormat::U16, ColorSpace::sRGB, false, "CopyU16SRGB", "Dispatch 3 2 1 4 8 1"},
        {PixelChannels::ARGB, ChannelFormat::F16, ColorSpace::sRGB, false, "CopyF16SARGB", "Dispatch 3 2 1 4 8 1"},
        {PixelChannels::Alpha, ChannelFormat::U8, ColorSpace::RGB, true, "CopyU8Alpha", "Dispatch 5 2 1 2 8 1"},
        {PixelChannels::RGB, ChannelFormat::F32, ColorSpace::RGB, false, "CopyF32RGB", "Dispatch 2 2 1 8 8 1"},
    }};
    for (const KernelCase& kernel : cases) {
        SCOPED_TRACE(kernel.mShader);
        // A fresh list per case keeps each case's commands apart.
        OwningPtr<CommandList> tile = queue.CreateCommandList("Tile");
        // Makes the footprint tight for each layout's pixel size.
        const auto bytesPerPixel =
            static_cast<uint32_t>(GetChannelSize(kernel.mFormat) * GetChannelsCount(kernel.mChannels));
        const Footprint footprint = TightFootprint(10, 9, bytesPerPixel);
        copier.EnsureBuffer(footprint);
        copier.Copy(*tile, footprint, kernel.mChannels, kernel.mFormat, kernel.mColorSpace, kernel.mMsaa, 0, 0, 10, 9,
                    *target, 0, 0, true, TextureState::RenderTarget);
        const auto& commands = dynamic_cast<test::FakeCommandList&>(*tile).Commands();
        EXPECT_THAT(commands, ::testing::Contains(std::string("SetPipelineState ") + kernel.mShader));
        EXPECT_EQ(DispatchOf(commands), kernel.mDispatch);
        // MSAA changes only the defines, adding KO_MSAA.
        const std::set<std::string> defines = kernel.mMsaa ? std::set<std::string>{"KO_MSAA"} : std::set<std::string>{};
        EXPECT_EQ(device.mShaderRequests.back(), std::make_pair(std::string(kernel.mShader), defines));
    }
}

TEST_F(CopyFromTextureToBufferTest, EveryLayoutHasARegisteredKernel)
{
    // Five formats, channel values 0-3, two colour spaces and MSAA on or off make 80 combinations,
    // and the count below shows each builds its own pipeline.
    for (int32_t format = 0; format <= 4; ++format) {
        for (int32_t channels = 0; channels <= 3; ++channels) {
            for (const ColorSpace colorSpace : {ColorSpace::RGB, ColorSpace::sRGB}) {
                for (const bool msaa : {false, true}) {
                    EXPECT_NO_THROW(copier.GetPipeline(static_cast<PixelChannels>(channels),
                                                       static_cast<ChannelFormat>(format), colorSpace, msaa))
                        << "format " << format << " channels " << channels;
                }
            }
        }
    }
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 5 * 4 * 2 * 2);
}

TEST_F(CopyFromTextureToBufferTest, TheMsaaPipelineIsCachedApartFromThePlainOne)
{
    // The MSAA pipeline, requested first, and the plain one come from the same shader with
    // different defines; asking for MSAA again returns the cached one.
    CopyPipeline& msaa = copier.GetPipeline(PixelChannels::ARGB, ChannelFormat::I16, ColorSpace::RGB, true);
    CopyPipeline& plain = copier.GetPipeline(PixelChannels::ARGB, ChannelFormat::I16, ColorSpace::RGB, false);
    EXPECT_NE(&msaa, &plain);
    EXPECT_EQ(&copier.GetPipeline(PixelChannels::ARGB, ChannelFormat::I16, ColorSpace::RGB, true), &msaa);
    EXPECT_THAT(device.mShaderRequests, ElementsAre(Pair("CopyI16ARGB", std::set<std::string>{"KO_MSAA"}),
                                                    Pair("CopyI16ARGB", std::set<std::string>{})));
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 2);
}

TEST_F(CopyFromTextureToBufferTest, UnknownLayoutsFailBeforeAnythingIsRecordedOrCached)
{
    const Footprint footprint = TightFootprint(4, 4, 4);
    copier.EnsureBuffer(footprint);
    EXPECT_THAT(
        [&] {
            // Copy refuses format 5 and BGRA with the raw value in the message, before any
            // pipeline is created or command recorded; a valid copy afterwards still works.
            copier.Copy(*list, footprint, PixelChannels::RGBA, static_cast<ChannelFormat>(5), ColorSpace::RGB, false,
                        0, 0, 4, 4, *target, 0, 0, true, TextureState::RenderTarget);
        },
        ThrowsMessage<Exception>(HasSubstr("\"Unknown ChannelFormat of 5\"")));
    EXPECT_THAT(
        [&] {
            copier.Copy(*list, footprint, PixelChannels::BGRA, ChannelFormat::U8, ColorSpace::sRGB, false, 0, 0, 4, 4,
                        *target, 0, 0, true, TextureState::RenderTarget);
        },
        ThrowsMessage<Exception>(HasSubstr("\"Unknown PixelChannels of 4\"")));
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 0);

    CopyTile(footprint, PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, false, *target);
    EXPECT_THAT(Commands(), ::testing::Contains("SetPipelineState CopyU8RGBA"));
}

TEST_F(CopyFromTextureToBufferTest, BuffersGrowOnlyAndEndOnAWordBoundary)
{
    copier.EnsureBuffer(TightFootprint(3, 3, 3)); // 27 bytes of packed RGB
    // 27 rounds up to 28, a multiple of four, for both buffers; the read-back buffer starts as a
    // copy destination.
    EXPECT_EQ(device.GetBuffer("CopyUtilRW").mSize, 28u);
    EXPECT_EQ(device.GetBuffer("CopyUtilReadback").mSize, 28u);
    EXPECT_EQ(device.GetBuffer("CopyUtilRW").mFlags, BufferFlags::AllowUnorderedAccess);
    EXPECT_EQ(device.GetBuffer("CopyUtilReadback").mMemoryType, MemoryType::ReadBack);
    EXPECT_EQ(device.GetBuffer("CopyUtilReadback").mCurrentState, BufferState::CopyDest);

    // 16 bytes fit the existing 28, so nothing is created: the buffers never shrink.
    copier.EnsureBuffer(TightFootprint(2, 2, 4));
    EXPECT_EQ(device.CountCalls("CreateBuffer"), 3);

    // 256 bytes exceed 28, so both buffers are recreated at exactly 256.
    copier.EnsureBuffer(TightFootprint(8, 8, 4));
    EXPECT_EQ(device.CountCalls("CreateBuffer"), 5);
    EXPECT_EQ(device.GetBuffer("CopyUtilRW").mSize, 256u);
    EXPECT_EQ(device.GetBuffer("CopyUtilReadback").mSize, 256u);
}

TEST_F(CopyFromTextureToBufferTest, AFailedReadbackBufferIsMadeAsLargeAsTheOutputBufferNextTime)
{
    copier.EnsureBuffer(TightFootprint(4, 4, 4));
    device.mFailingBuffer = "CopyUtilReadback";
    // Growing from 64 to 256 bytes fails when the read-back buffer is created, and no read-back
    // buffer is left afterwards.
    EXPECT_THROW(copier.EnsureBuffer(TightFootprint(8, 8, 4)), RenderException);
    EXPECT_FALSE(device.HasBuffer("CopyUtilReadback"));

    device.mFailingBuffer.clear();
    // A later 64-byte request still makes the read-back buffer 256 bytes, the size the output
    // buffer reached in the failed call, so CopyToReadback can copy all of it.
    copier.EnsureBuffer(TightFootprint(4, 4, 4));
    EXPECT_EQ(device.GetBuffer("CopyUtilReadback").mSize, 256u);
    copier.CopyToReadback(*list);
    EXPECT_THAT(Commands(), ::testing::Contains("CopyBuffer CopyUtilReadback CopyUtilRW"));
}

TEST_F(CopyFromTextureToBufferTest, ReadBackCopiesRowsWithTheDestinationStride)
{
    const Footprint footprint = TightFootprint(2, 3, 4); // rows of 8 bytes
    copier.EnsureBuffer(footprint);
    std::span<std::byte> readback = device.GetBuffer("CopyUtilReadback").Bytes();
    // Fills the read-back buffer with 1, 2, 3, ... so each copied byte shows where it came from.
    for (std::size_t i = 0; i < readback.size(); ++i) {
        readback[i] = static_cast<std::byte>(i + 1);
    }

    std::vector<std::byte> padded(3 * 12, std::byte{0xEE});
    // A 12-byte stride copies 8 bytes per row and leaves the 4 padding bytes of each destination
    // row untouched.
    copier.ReadBack(footprint, padded.data(), 12);
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t i = 0; i < 12; ++i) {
            const std::byte expected = i < 8 ? static_cast<std::byte>(row * 8 + i + 1) : std::byte{0xEE};
            EXPECT_EQ(padded[row * 12 + i], expected) << "row " << row << " byte " << i;
        }
    }

    std::vector<std::byte> tight(3 * 8);
    copier.ReadBack(footprint, tight.data(), 8);
    EXPECT_TRUE(std::equal(tight.begin(), tight.end(), readback.begin()));

    std::vector<std::byte> bottomUp(3 * 8);
    // A negative stride writes row 0 at the pointer and each later row 8 bytes lower, so row 0
    // lands at 16 and row 2, starting with byte 17, lands at 0.
    copier.ReadBack(footprint, bottomUp.data() + 16, -8);
    EXPECT_EQ(bottomUp[16], std::byte{1});
    EXPECT_EQ(bottomUp[0], std::byte{17});
    // A map count of zero shows each read-back map was matched by an unmap.
    EXPECT_EQ(device.GetBuffer("CopyUtilReadback").GetMapCount(), 0);
}

TEST_F(CopyFromTextureToBufferTest, ReadBackRefusesRowsThatWouldOverlapOrLeaveTheBuffer)
{
    const Footprint footprint = TightFootprint(2, 3, 4);
    std::vector<std::byte> destination(64);
    // Before EnsureBuffer there is no read-back buffer large enough, so even a valid stride is
    // refused.
    EXPECT_THAT([&] { copier.ReadBack(footprint, destination.data(), 8); },
                ThrowsMessage<Exception>(HasSubstr("exceeds the read-back buffer of \"CopyUtil\"")));
    copier.EnsureBuffer(footprint);
    // A stride of 7 in either direction is shorter than the 8-byte rows. A null destination, and a
    // 2 x 4 footprint whose 32 bytes exceed the 24-byte buffer, are refused as well.
    EXPECT_THAT([&] { copier.ReadBack(footprint, destination.data(), 7); },
                ThrowsMessage<Exception>(HasSubstr("row stride 7 cannot take rows of 8 bytes")));
    EXPECT_THAT([&] { copier.ReadBack(footprint, destination.data(), -7); },
                ThrowsMessage<Exception>(HasSubstr("row stride -7")));
    EXPECT_THROW(copier.ReadBack(footprint, nullptr, 8), Exception);
    EXPECT_THROW(copier.ReadBack(TightFootprint(2, 4, 4), destination.data(), 8), Exception);
}

struct InvalidCopy {
    const char* mCase;
    Footprint mFootprint;
    bool mMsaa;
    std::array<int32_t, 4> mRegion; // dstX, dstY, width, height
    std::array<int32_t, 2> mSource;
    const char* mMessage;
};

TEST_F(CopyFromTextureToBufferTest, RegionsOutsideTheFootprintTheBufferOrTheSourceRecordNothing)
{
    copier.EnsureBuffer(TightFootprint(8, 8, 4));
    // Measured against 256-byte buffers and the 64 x 64 target. Pitch 28 is under 8 x 4 = 32,
    // eight rows of 32 exceed a 200-byte total, 8 x 9 needs 288, and an 8-wide source at x 57 ends
    // at 65. With MSAA the 8 x 8 region reads 16 x 16 source pixels, so x 49 ends at 65.
    const std::array<InvalidCopy, 9> cases{{
        {"row pitch shorter than a row", {8, 8, 1, 28, 256}, false, {0, 0, 8, 8}, {0, 0},
         "Invalid read-back footprint"},
        {"rows beyond the total", {8, 8, 1, 32, 200}, false, {0, 0, 8, 8}, {0, 0}, "Invalid read-back footprint"},
        {"footprint beyond the buffer", {8, 9, 1, 32, 288}, false, {0, 0, 8, 8}, {0, 0}, "smaller than the footprint"},
        {"region past the right edge", TightFootprint(8, 8, 4), false, {1, 0, 8, 8}, {0, 0}, "outside the footprint"},
        {"negative region", TightFootprint(8, 8, 4), false, {0, -1, 8, 8}, {0, 0}, "outside the footprint"},
        {"empty region", TightFootprint(8, 8, 4), false, {0, 0, 0, 8}, {0, 0}, "is empty or outside"},
        {"source past the edge", TightFootprint(8, 8, 4), false, {0, 0, 8, 8}, {57, 0}, "outside texture \"Target\""},
        {"supersampled source too small", TightFootprint(8, 8, 4), true, {0, 0, 8, 8}, {49, 0}, "16x16 at (49, 0)"},
        {"negative source", TightFootprint(8, 8, 4), false, {0, 0, 8, 8}, {0, -2}, "outside texture"},
    }};
    for (const InvalidCopy& invalid : cases) {
        SCOPED_TRACE(invalid.mCase);
        EXPECT_THAT(
            [&] {
                copier.Copy(*list, invalid.mFootprint, PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB,
                            invalid.mMsaa, invalid.mRegion[0], invalid.mRegion[1], invalid.mRegion[2],
                            invalid.mRegion[3], *target, invalid.mSource[0], invalid.mSource[1], true,
                            TextureState::RenderTarget);
            },
            ThrowsMessage<Exception>(HasSubstr(invalid.mMessage)));
    }
    EXPECT_THAT(Commands(), IsEmpty());

    // At (48, 48) the 16 x 16 MSAA source area ends exactly at 64, so this copy is accepted.
    copier.Copy(*list, TightFootprint(8, 8, 4), PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, true, 0, 0, 8,
                8, *target, 48, 48, true, TextureState::RenderTarget);
    EXPECT_THAT(Commands(), ::testing::Contains("SetPipelineState CopyU8RGBA"));
}

TEST_F(CopyFromTextureToBufferTest, CopyingBeforeTheBuffersExistIsRefused)
{
    EXPECT_THAT(
        [&] {
            // Without EnsureBuffer, even a 4 x 4 x 4 = 64-byte footprint is larger than the output
            // buffer, and CopyToReadback throws too.
            copier.Copy(*list, TightFootprint(4, 4, 4), PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, false,
                        0, 0, 4, 4, *target, 0, 0, true, TextureState::RenderTarget);
        },
        ThrowsMessage<Exception>(HasSubstr("smaller than the footprint's 64 bytes")));
    EXPECT_THROW(copier.CopyToReadback(*list), Exception);
    EXPECT_THAT(Commands(), IsEmpty());
}

TEST_F(CopyFromTextureToBufferTest, OneTileAfterAnotherReusesTheDescriptorAndConvertsIntoTheReadbackBuffer)
{
    const Footprint footprint = TightFootprint(4, 2, 4);
    CopyTile(footprint, PixelChannels::ARGB, ChannelFormat::U8, ColorSpace::RGB, false, *target);
    copier.CopyToReadback(*list);
    // The first tile is converted, copied to read-back, and its list run to completion.
    queue.Execute(list.get())->Wait();

    OwningPtr<CommandList> next = queue.CreateCommandList("Next");
    // The next list's first barrier on the output buffer is the reverse of the read-back copy's
    // barrier, and the single descriptor is reused rather than a new one taken.
    copier.Copy(*next, footprint, PixelChannels::ARGB, ChannelFormat::U8, ColorSpace::RGB, false, 0, 0, 4, 2, *target,
                4, 0, true, TextureState::RenderTarget);
    EXPECT_THAT(dynamic_cast<test::FakeCommandList&>(*next).Commands(),
                ::testing::Contains("BufferTransitionBarrier CopyUtilRW 2 5 12 11"))
        << "the kernel waits for the previous tile's read-back copy";
    EXPECT_EQ(UsedResourceDescriptors(), 1);
}

} // namespace
} // namespace ko
