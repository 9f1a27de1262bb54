/*
 * Exercises CopyFromBufferToTexture against the recording fake device. A CPU image is first staged
 * row by row into an upload buffer and copied into a GPU buffer. Upload then records one compute
 * dispatch that converts part of that staged image into one slice of a texture. The tests inspect
 * the staged bytes, the recorded command strings and the constant blocks each dispatch binds,
 * covering padding, staging sizes, kernel and define choice, descriptor range growth and the
 * refusal of bad input. Upload checks its extents against the bytes staged so far, so every upload
 * here follows a staging call.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/RenderUtils/CopyConstants.h>
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>

#include "RenderUtils/CopyFixture.h"
#include "Support/CpuImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::ThrowsMessage;

// The copier is built after the base fixture's device, context and "Frame" list but before the
// atlas, so the descriptors and constants buffer counted below come from its construction alone.
class CopyFromBufferToTextureTest : public test::CopyTest {
protected:
    // Copies the whole current contents of a named live buffer, including bytes past the latest
    // staging, so tests can compare them as plain bytes.
    std::vector<uint8_t> StagedBytes(const std::string& buffer) const
    {
        const std::span<std::byte> bytes = device.GetBuffer(buffer).Bytes();
        std::vector<uint8_t> result(bytes.size());
        std::memcpy(result.data(), bytes.data(), bytes.size());
        return result;
    }

    // Stages a 10 x 10 RGBA U8 image.
    int32_t StageSquare()
    {
        // Stride 40 is the tight 10 pixels times 4 bytes, so the returned pitch is 40 too; the 400
        // bytes give a staging size of 400 + 16 = 416, already a multiple of 16.
        ImageInfo image = test::DescribeCpuImage(square, 10, 10, 40, PixelChannels::RGBA);
        return copier.UploadImageToTmpBuffer(*list, image);
    }

    // Uses the pitch and 10 x 10 full size that StageSquare leaves behind; callers that omit the
    // edge mode get mode 1, whose border columns EdgeModesPickTheBorderColumnsAndRows checks.
    void UploadTile(Texture& destination, const CopyRect& rect, int32_t slice, int32_t edgeMode = 1,
                    glm::ivec2 srcOffset = {0, 0})
    {
        copier.Upload(*list, destination, rect, slice, edgeMode, 40, PixelChannels::RGBA, ChannelFormat::U8,
                      ColorSpace::RGB, Premultiplication::UnPreMultiplied, srcOffset, {10, 10});
    }

    CopyFromBufferToTexture copier{device, "UpdateClipsTextures"};
    std::vector<uint8_t> square = std::vector<uint8_t>(400, 7);
    // Two array slices make slice 1 valid and slice 2 out of range in the rectangle tests.
    Texture* atlas = MakeTexture("Atlas", 64, 32, TextureState::Common, Format::RGBA32Float, 2);
};

TEST_F(CopyFromBufferToTextureTest, ConstructionDeclaresTheRootSignatureAndTakesSixteenDescriptors)
{
    // Sixteen descriptors are held right after construction, and the constants buffer has sixteen
    // 256-byte slots, one per dispatch binding.
    EXPECT_EQ(UsedResourceDescriptors(), 16);
    EXPECT_EQ(device.GetBuffer("UpdateClipsTexturesConstants16").mSize, 16u * 256u);
    const std::vector<test::FakeRootParameter>& parameters =
        device.mRootSignatures.at("UpdateClipsTextures")->mParameters;
    // The layout the kernels read: constants at register 0, the staged GPU buffer as a shader
    // resource at register 1, and a one-entry table with the destination's unordered-access view
    // at register 2.
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].mKind, test::FakeRootParameter::Kind::ConstantBufferView);
    EXPECT_EQ(parameters[0].mShaderRegister, 0u);
    EXPECT_EQ(parameters[1].mKind, test::FakeRootParameter::Kind::ShaderResourceBufferView);
    EXPECT_EQ(parameters[1].mShaderRegister, 1u);
    EXPECT_EQ(parameters[2].mKind, test::FakeRootParameter::Kind::DescriptorTable);
    ASSERT_EQ(parameters[2].mRanges.size(), 1u);
    EXPECT_EQ(parameters[2].mRanges[0].type, DescriptorRangeType::TextureUnorderedAccess);
    EXPECT_EQ(parameters[2].mRanges[0].count, 1u);
    EXPECT_EQ(parameters[2].mRanges[0].baseRegister, 2u);
}

TEST_F(CopyFromBufferToTextureTest, RowsShorterThanThePitchArePaddedWithZeros)
{
    // A larger image first leaves non-zero bytes everywhere in the reused staging buffers.
    std::vector<uint8_t> large(64, 0xAB);
    ImageInfo first = test::DescribeCpuImage(large, 4, 4, 16, PixelChannels::RGBA);
    // 4 x 4 RGBA with stride 16 stages 64 bytes, and 64 + 16 = 80 is already a multiple of 16, so
    // the upload buffer is 80 bytes.
    EXPECT_EQ(copier.UploadImageToTmpBuffer(*list, first), 16);
    EXPECT_EQ(device.GetBuffer("UpdateClipsTexturesUpload").mSize, 80u);

    std::vector<uint8_t> pixels(24);
    std::iota(pixels.begin(), pixels.end(), uint8_t{1});
    // Three RGB pixels make 9 bytes per row while the returned pitch is 12, so each staged row
    // ends with three zero bytes.
    ImageInfo image = test::DescribeCpuImage(pixels, 3, 2, 12, PixelChannels::RGB);
    // This image needs 24 + 16 = 40 bytes, rounded up to 48; the 80-byte buffer from the first
    // image is reused rather than recreated.
    EXPECT_EQ(copier.UploadImageToTmpBuffer(*list, image), 12);

    // Bytes 48-63 keep the first image; 64-79 are the zeros that ended its staging.
    std::vector<uint8_t> expected(80, 0);
    // Bytes 24-47, from the end of the two rows up to this image's 48-byte staging size, come out
    // zero; nothing past byte 48 is touched.
    std::fill(expected.begin() + 48, expected.begin() + 64, uint8_t{0xAB});
    const std::array<uint8_t, 12> row0{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    const std::array<uint8_t, 12> row1{13, 14, 15, 16, 17, 18, 19, 20, 21, 0, 0, 0};
    std::copy(row0.begin(), row0.end(), expected.begin());
    std::copy(row1.begin(), row1.end(), expected.begin() + 12);
    EXPECT_EQ(StagedBytes("UpdateClipsTexturesUpload"), expected);
    EXPECT_EQ(device.CountCalls("CreateBuffer"), 3); // the constants, then the two staging buffers once
    // A map count of zero means every map of the upload buffer during staging was paired with an
    // unmap.
    EXPECT_EQ(device.GetBuffer("UpdateClipsTexturesUpload").GetMapCount(), 0);

    // Executing the list runs the recorded CopyBuffer, so the GPU buffer then holds the same 80
    // bytes as the upload buffer.
    queue.Execute(list.get())->Wait();
    EXPECT_EQ(StagedBytes("UpdateClipsTexturesGPU"), expected);
}

TEST_F(CopyFromBufferToTextureTest, StagingRecordsTheCopyIntoTheGpuBuffer)
{
    std::vector<uint8_t> pixels(32, 9);
    ImageInfo image = test::DescribeCpuImage(pixels, 4, 2, 16, PixelChannels::RGBA);
    EXPECT_EQ(copier.UploadImageToTmpBuffer(*list, image), 16);
    // Staging records one copy pass with a barrier on the GPU buffer before and after the
    // CopyBuffer; the upload buffer gets no barrier.
    EXPECT_THAT(Commands(),
                ElementsAre("BeginCopy", "BufferTransitionBarrier UpdateClipsTexturesGPU 0 1 0 12",
                            "CopyBuffer UpdateClipsTexturesGPU UpdateClipsTexturesUpload",
                            "BufferTransitionBarrier UpdateClipsTexturesGPU 1 3 12 11", "EndEncoding"));
    const test::FakeBuffer& upload = device.GetBuffer("UpdateClipsTexturesUpload");
    const test::FakeBuffer& gpu = device.GetBuffer("UpdateClipsTexturesGPU");
    // 32 bytes of pixels plus 16 gives 48, already a multiple of 16, for both buffers.
    EXPECT_EQ(upload.mSize, 48u);
    EXPECT_EQ(upload.mMemoryType, MemoryType::Upload);
    EXPECT_EQ(upload.mFlags, BufferFlags::DenyShaderResource);
    EXPECT_EQ(gpu.mSize, 48u);
    EXPECT_EQ(gpu.mMemoryType, MemoryType::GpuOnly);
    EXPECT_EQ(gpu.mUsages, std::set<BufferUsage>{BufferUsage::Uniform});
    EXPECT_EQ(gpu.mFlags, BufferFlags::AllowUnorderedAccess);

    // Bytes 32-47 are the zero tail that staging writes after the image.
    std::vector<uint8_t> expected(48, 0);
    std::fill(expected.begin(), expected.begin() + 32, uint8_t{9});
    EXPECT_EQ(StagedBytes("UpdateClipsTexturesUpload"), expected);
}

TEST_F(CopyFromBufferToTextureTest, StagingAgainInOneListWaitsForTheKernelsThatReadTheGpuBuffer)
{
    std::vector<uint8_t> pixels(32, 9);
    ImageInfo image = test::DescribeCpuImage(pixels, 4, 2, 16, PixelChannels::RGBA);
    copier.UploadImageToTmpBuffer(*list, image);
    copier.UploadImageToTmpBuffer(*list, image);
    // The second staging opens with the exact reverse of the first staging's closing barrier, so
    // its copy into the GPU buffer is ordered after any kernel between them that reads that
    // buffer.
    EXPECT_THAT(Commands(), ::testing::Contains("BufferTransitionBarrier UpdateClipsTexturesGPU 3 1 11 12"));
}

TEST_F(CopyFromBufferToTextureTest, BottomUpImagesAreReadUpwardsFromThePixelPointer)
{
    std::vector<uint8_t> memory(32);
    std::fill(memory.begin(), memory.begin() + 16, uint8_t{2}); // the lower row in memory is the image's last
    std::fill(memory.begin() + 16, memory.end(), uint8_t{1});
    // With a negative stride, reading steps backwards from mPixels, which here points at the upper
    // row in memory, the one holding the image's first row.
    ImageInfo image = test::DescribeCpuImage(memory, 4, 2, -16, PixelChannels::RGBA);
    image.mPixels = memory.data() + 16;
    EXPECT_EQ(copier.UploadImageToTmpBuffer(*list, image), 16);
    const std::vector<uint8_t> staged = StagedBytes("UpdateClipsTexturesUpload");
    // Staged rows run top-down: row 0 gets the 1s found at mPixels, and row 1 gets the 2s found 16
    // bytes before it.
    EXPECT_EQ(staged[0], 1);
    EXPECT_EQ(staged[15], 1);
    EXPECT_EQ(staged[16], 2);
    EXPECT_EQ(staged[31], 2);
}

TEST_F(CopyFromBufferToTextureTest, TheStagingSizeIsTheTotalPlusSixteenRoundedUpToSixteen)
{
    // Each pair is total and expected staging size: 100 + 16 = 116 rounds up to 128, 112 + 16 =
    // 128 stays, 113 + 16 = 129 rounds up to 144.
    const std::array<std::pair<int32_t, uint64_t>, 3> cases{{{100, 128}, {112, 128}, {113, 144}}};
    for (const auto& [total, staging] : cases) {
        // A fresh copier with its own name per case, so each case gets its own upload buffer
        // instead of reusing a larger one.
        CopyFromBufferToTexture fresh(device, "Staging" + std::to_string(total));
        std::vector<uint8_t> row(static_cast<std::size_t>(total), 1);
        // One row of total bytes, with source stride, row length and pitch all equal.
        fresh.UploadRows(*list, row.data(), total, total, total, 1);
        EXPECT_EQ(device.GetBuffer("Staging" + std::to_string(total) + "Upload").mSize, staging) << total;
    }
}

TEST_F(CopyFromBufferToTextureTest, InvalidImagesAndRowsAreRefusedBeforeAnythingIsStaged)
{
    std::vector<uint8_t> pixels(64);
    const auto refused = [&](ImageInfo image) {
        EXPECT_THAT([&] { copier.UploadImageToTmpBuffer(*list, image); },
                    ThrowsMessage<Exception>(HasSubstr("\"Invalid image size or row stride for GPU upload\"")));
    };
    // Stride 8 is shorter than the 16 bytes of four RGBA pixels, in either direction.
    refused(test::DescribeCpuImage(pixels, 4, 2, 8, PixelChannels::RGBA));
    refused(test::DescribeCpuImage(pixels, 4, 2, -8, PixelChannels::RGBA));
    // Zero width and negative height get the same refusal as bad strides.
    refused(test::DescribeCpuImage(pixels, 0, 2, 16, PixelChannels::RGBA));
    refused(test::DescribeCpuImage(pixels, 4, -1, 16, PixelChannels::RGBA));
    ImageInfo withoutPixels = test::DescribeCpuImage(pixels, 4, 2, 16, PixelChannels::RGBA);
    withoutPixels.mPixels = nullptr;
    refused(withoutPixels);
    // The stride is tight here, but 65536 rows of 262144 bytes, 2^34 bytes in all, are still
    // refused.
    refused(test::DescribeCpuImage(pixels, 65536, 65536, 262144, PixelChannels::RGBA));

    // Staging refuses BGRA and puts the enum's value in the message, even though GetPipeline has
    // an 8-bit BGRA kernel.
    EXPECT_THAT([&] { copier.UploadImageToTmpBuffer(*list, test::DescribeCpuImage(pixels, 4, 2, 16, PixelChannels::BGRA)); },
                ThrowsMessage<Exception>(HasSubstr("\"Unknown pixel channels of 4.\"")));

    const auto refusedRows = [&](const void* source, int32_t stride, int32_t rowBytes, int32_t pitch, int32_t rows) {
        EXPECT_THAT([&] { copier.UploadRows(*list, source, stride, rowBytes, pitch, rows); },
                    ThrowsMessage<Exception>(HasSubstr("\"Invalid GPU upload buffer size\"")));
    };
    // UploadRows takes source, source stride, row bytes, staged pitch and row count. These calls
    // pass, in turn, a stride shorter than the row, a pitch shorter than the row, a null source,
    // zero rows, and a pitch of 2^30 over two rows.
    refusedRows(pixels.data(), 12, 16, 16, 2);
    refusedRows(pixels.data(), 16, 16, 12, 2);
    refusedRows(nullptr, 16, 16, 16, 2);
    refusedRows(pixels.data(), 16, 16, 16, 0);
    refusedRows(pixels.data(), 16, 16, 1073741824, 2);
    // Every refusal comes before any command is recorded or the upload buffer is created.
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_FALSE(device.HasBuffer("UpdateClipsTexturesUpload"));
}

// A layout paired with the shader name and defines GetPipeline should request for it.
struct ShaderCase {
    PixelChannels mChannels;
    ChannelFormat mFormat;
    ColorSpace mColorSpace;
    Premultiplication mPremultiplication;
    const char* mShader;
    std::set<std::string> mDefines;
};

TEST_F(CopyFromBufferToTextureTest, PicksTheKernelAndDefinesForEachLayout)
{
    // Across these cases, 16-bit formats share a kernel and pass KO_TYPE, sRGB adds KO_SRGB, and
    // ARGB or BGRA add a swizzle define. Premultiplied input with colour and alpha adds
    // KO_ALPHA_PLEMULTIPLY, while premultiplied RGB does not, and alpha-only kernels get no
    // defines at all.
    const std::vector<ShaderCase> cases{
        {PixelChannels::ARGB, ChannelFormat::I16, ColorSpace::sRGB, Premultiplication::PreMultiplied,
         "CopyTo16RGBATexture", {"KO_TYPE=I16", "KO_SRGB", "KO_ARGB", "KO_ALPHA_PLEMULTIPLY"}},
        {PixelChannels::Alpha, ChannelFormat::F32, ColorSpace::sRGB, Premultiplication::PreMultiplied,
         "CopyToF32AlphaTexture", {}},
        {PixelChannels::BGRA, ChannelFormat::U8, ColorSpace::RGB, Premultiplication::PreMultiplied,
         "CopyToU8RGBATexture", {"KO_BGRA", "KO_ALPHA_PLEMULTIPLY"}},
        {PixelChannels::RGB, ChannelFormat::U16, ColorSpace::sRGB, Premultiplication::PreMultiplied,
         "CopyTo16RGBTexture", {"KO_TYPE=U16", "KO_SRGB"}},
        {PixelChannels::RGBA, ChannelFormat::F16, ColorSpace::RGB, Premultiplication::UnPreMultiplied,
         "CopyTo16RGBATexture", {"KO_TYPE=F16"}},
        {PixelChannels::Alpha, ChannelFormat::U8, ColorSpace::RGB, Premultiplication::Opaque, "CopyToU8AlphaTexture",
         {}},
        {PixelChannels::RGBA, ChannelFormat::F32, ColorSpace::sRGB, Premultiplication::Opaque,
         "CopyToF32RGBATexture", {"KO_SRGB"}},
    };
    for (const ShaderCase& shader : cases) {
        SCOPED_TRACE(shader.mShader);
        CopyPipeline& pipeline =
            copier.GetPipeline(shader.mChannels, shader.mFormat, shader.mColorSpace, shader.mPremultiplication);
        EXPECT_NE(pipeline.mPipelineState, nullptr);
        // The newest shader request and device call must belong to this layout, which shows that
        // each case builds its own pipeline.
        EXPECT_EQ(device.mShaderRequests.back(), std::make_pair(std::string(shader.mShader), shader.mDefines));
        EXPECT_EQ(device.Calls().back(), std::string("CreateComputePipelineState ") + shader.mShader);
    }
    // Asking again for the first layout returns its cached pipeline and requests no shader.
    const std::size_t made = device.mShaderRequests.size();
    copier.GetPipeline(PixelChannels::ARGB, ChannelFormat::I16, ColorSpace::sRGB, Premultiplication::PreMultiplied);
    EXPECT_EQ(device.mShaderRequests.size(), made);
}

TEST_F(CopyFromBufferToTextureTest, EveryLayoutHasARegisteredKernelAndBgraOnlyForEightBits)
{
    // Formats 0-4, channel values 0-4, both colour spaces and three premultiplication values.
    // Channel value 4, BGRA by the staging message above, has a kernel only with format 0; every
    // other combination must resolve.
    for (int32_t format = 0; format <= 4; ++format) {
        for (int32_t channels = 0; channels <= 4; ++channels) {
            for (const ColorSpace colorSpace : {ColorSpace::RGB, ColorSpace::sRGB}) {
                for (int32_t premultiplication = 0; premultiplication <= 2; ++premultiplication) {
                    const auto select = [&] {
                        copier.GetPipeline(static_cast<PixelChannels>(channels), static_cast<ChannelFormat>(format),
                                           colorSpace, static_cast<Premultiplication>(premultiplication));
                    };
                    if (channels == 4 && format != 0) {
                        EXPECT_THAT(select, ThrowsMessage<Exception>(HasSubstr("No shader variant found")));
                    } else {
                        EXPECT_NO_THROW(select()) << "format " << format << " channels " << channels;
                    }
                }
            }
        }
    }
}

TEST_F(CopyFromBufferToTextureTest, UnknownLayoutsAreRefusedWithTheirValue)
{
    // Values past the enums are refused before any shader is requested, with the raw value in the
    // message.
    EXPECT_THAT([&] { copier.GetPipeline(PixelChannels::RGBA, static_cast<ChannelFormat>(7), ColorSpace::RGB,
                                         Premultiplication::Opaque); },
                ThrowsMessage<Exception>(HasSubstr("\"Unknown ChannelFormat of 7\"")));
    EXPECT_THAT([&] { copier.GetPipeline(static_cast<PixelChannels>(5), ChannelFormat::U8, ColorSpace::RGB,
                                         Premultiplication::Opaque); },
                ThrowsMessage<Exception>(HasSubstr("\"Unknown PixelChannels of 5\"")));
    EXPECT_THAT(device.mShaderRequests, IsEmpty());
}

TEST_F(CopyFromBufferToTextureTest, UploadRecordsOneDispatchIntoTheSlice)
{
    // Staging records its own commands first, so only the commands after this count belong to
    // Upload.
    StageSquare();
    const std::size_t staged = Commands().size();
    // Slice 1, edge mode 0, pitch 40, ARGB U8 sRGB premultiplied, reading from offset (-1, 2) of
    // the 10 x 10 image into the 12 x 9 rectangle at (3, 4).
    copier.Upload(*list, *atlas, {3, 4, 12, 9}, 1, 0, 40, PixelChannels::ARGB, ChannelFormat::U8, ColorSpace::sRGB,
                  Premultiplication::PreMultiplied, {-1, 2}, {10, 10});
    const std::vector<std::string> upload(Commands().begin() + static_cast<std::ptrdiff_t>(staged), Commands().end());
    // One compute pass binds the first constants slot at offset 0, and its table holds the atlas
    // view followed by unused entries. The 8 x 8 groups cover 12 x 9 as ceil(12/8) = 2 by
    // ceil(9/8) = 2. ARGB U8 uses the RGBA U8 kernel.
    EXPECT_THAT(upload,
                ElementsAre("BeginCompute", "TextureTransitionBarrier Atlas 0 11",
                            "SetPipelineState CopyToU8RGBATexture", "SetRootSignature UpdateClipsTextures",
                            "SetRootConstantBufferView 0 UpdateClipsTexturesConstants16 0",
                            "SetRootShaderResourceBufferView 1 UpdateClipsTexturesGPU 0",
                            ::testing::StartsWith("SetRootDescriptorTable 2 0 [UnorderedAccessTextureView:Atlas,Empty"),
                            "Dispatch 2 2 1 8 8 1", "EndEncoding"));
    // The bound slot carries the call's arguments unchanged, with the slice as dstArrayInd and the
    // padding zeroed.
    const auto constants = BoundConstants<CopyFromBufferToTextureConstants>();
    EXPECT_EQ(constants.srcOffset, glm::ivec2(-1, 2));
    EXPECT_EQ(constants.srcFullSize, glm::ivec2(10, 10));
    EXPECT_EQ(constants.srcRowPitchBytes, 40);
    EXPECT_EQ(constants.dstArrayInd, 1);
    EXPECT_EQ(constants.padding0, glm::ivec2(0, 0));
    EXPECT_EQ(constants.dstOffset, glm::ivec2(3, 4));
    EXPECT_EQ(constants.dstSize, glm::ivec2(12, 9));
    // Upload leaves the atlas in the unordered-access state and records no transition back.
    EXPECT_EQ(atlas->mCurrentState, TextureState::UnorderedAccess);
}

TEST_F(CopyFromBufferToTextureTest, EdgeModesPickTheBorderColumnsAndRows)
{
    StageSquare();
    // Both tiles read from (-1, -1) of the 10 x 10 image. Edge mode 0 takes the left and top
    // border from column and row 9 and the right and bottom from 0; edge mode 1 does the reverse.
    UploadTile(*atlas, {0, 0, 12, 12}, 0, 0, {-1, -1});
    UploadTile(*atlas, {0, 0, 12, 12}, 1, 1, {-1, -1});
    const auto borders = [this](std::size_t binding) {
        const auto constants = BoundConstants<CopyFromBufferToTextureConstants>(binding);
        return std::vector<int32_t>{constants.borderLeftSrcX, constants.borderTopSrcY, constants.borderRightSrcX,
                                    constants.borderBottomSrcY};
    };
    EXPECT_THAT(borders(0), ElementsAre(9, 9, 0, 0));
    EXPECT_THAT(borders(1), ElementsAre(0, 0, 9, 9));
    EXPECT_THAT(Commands(), Contains("TextureTransitionBarrier Atlas 0 11"));
    // Only the first upload transitions the atlas, because the second finds it already in the
    // state it needs.
    EXPECT_EQ(std::count(Commands().begin(), Commands().end(), "TextureTransitionBarrier Atlas 0 11"), 1);
}

TEST_F(CopyFromBufferToTextureTest, TheSeventeenthUploadContinuesInARangeTwiceAsLarge)
{
    StageSquare();
    // These sixteen uploads fill the sixteen-entry range taken at construction.
    for (int32_t tile = 0; tile < 16; ++tile) {
        UploadTile(*atlas, {0, 0, 1, 1}, 0);
    }
    EXPECT_EQ(UsedResourceDescriptors(), 16);
    // The seventeenth upload takes a new range of 32 while the old 16 are still held, hence 48.
    UploadTile(*atlas, {0, 0, 1, 1}, 0);
    EXPECT_EQ(UsedResourceDescriptors(), 48);
    // The table is third from last, before Dispatch and EndEncoding; 31 commas mean 32 entries,
    // the whole new range.
    const std::string table = Commands()[Commands().size() - 3];
    EXPECT_THAT(table, ::testing::StartsWith("SetRootDescriptorTable 2 0 [UnorderedAccessTextureView:Atlas,Empty"));
    EXPECT_EQ(std::count(table.begin(), table.end(), ','), 31);

    // Once the list has finished, the old 16-entry range is released and only the 32 stay in use.
    queue.Execute(list.get())->Wait();
    EXPECT_EQ(UsedResourceDescriptors(), 32);

    // The next image starts again at the first element of the larger range.
    OwningPtr<CommandList> next = queue.CreateCommandList("Next");
    ImageInfo image = test::DescribeCpuImage(square, 10, 10, 40, PixelChannels::RGBA);
    copier.UploadImageToTmpBuffer(*next, image);
    copier.Upload(*next, *atlas, {0, 0, 1, 1}, 0, 1, 40, PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB,
                  Premultiplication::Opaque, {0, 0}, {10, 10});
    EXPECT_THAT(dynamic_cast<test::FakeCommandList&>(*next).Commands(),
                Contains(::testing::StartsWith("SetRootDescriptorTable 2 0 [UnorderedAccessTextureView:Atlas,")));
}

TEST_F(CopyFromBufferToTextureTest, AFullHeapLeavesTheCurrentRangeInPlace)
{
    StageSquare();
    for (int32_t tile = 0; tile < 16; ++tile) {
        UploadTile(*atlas, {0, 0, 1, 1}, 0);
    }
    // Takes every free descriptor, so the copier's next range request cannot be met.
    OwningPtr<DescriptorRange> filler = context.mResourceHeap->GetDescriptorRange(
        dynamic_cast<const DescriptorHeapGeneral&>(*context.mResourceHeap).GetFreeCount());
    const std::size_t recorded = Commands().size();
    // The seventeenth upload throws and records nothing.
    EXPECT_THROW(UploadTile(*atlas, {0, 0, 1, 1}, 0), Exception);
    EXPECT_EQ(Commands().size(), recorded);
    filler.reset();
    // With the filler gone, the copier still holds its first range and adds 32, giving the same 48
    // as the growth test.
    UploadTile(*atlas, {0, 0, 1, 1}, 0);
    EXPECT_EQ(UsedResourceDescriptors(), 48);
}

// One invalid Upload call and a substring of the message it must fail with.
struct InvalidUpload {
    const char* mCase;
    CopyRect mRect;
    int32_t mSlice;
    int32_t mEdgeMode;
    int32_t mPitch;
    glm::ivec2 mFullSize;
    const char* mMessage;
};

TEST_F(CopyFromBufferToTextureTest, RectanglesSlicesAndStagedExtentsOutsideTheirResourcesRecordNothing)
{
    // Measured against the 64 x 32 x 2 atlas and the 416 bytes from StageSquare. 60 + 5 passes the
    // width of 64, 11 rows of pitch 40 need 440 bytes, and pitch 36 is shorter than ten RGBA
    // pixels' 40 bytes.
    const std::array<InvalidUpload, 10> cases{{
        {"past the right edge", {60, 0, 5, 4}, 0, 1, 40, {10, 10}, "outside texture \"Atlas\" of 64x32x2"},
        {"negative position", {0, -1, 5, 4}, 0, 1, 40, {10, 10}, "is empty or outside"},
        {"empty rectangle", {0, 0, 5, 0}, 0, 1, 40, {10, 10}, "is empty or outside"},
        {"slice past the array", {0, 0, 5, 4}, 2, 1, 40, {10, 10}, "in slice 2"},
        {"negative slice", {0, 0, 5, 4}, -1, 1, 40, {10, 10}, "in slice -1"},
        {"unknown edge mode", {0, 0, 5, 4}, 0, 2, 40, {10, 10}, "Unknown edge mode 2"},
        {"more rows than staged", {0, 0, 5, 4}, 0, 1, 40, {10, 11}, "does not fit the 416 staged bytes"},
        {"rows longer than the pitch", {0, 0, 5, 4}, 0, 1, 36, {10, 10}, "with row pitch 36"},
        {"empty staged image", {0, 0, 5, 4}, 0, 1, 40, {0, 10}, "Staged image 0x10"},
        {"wider than staged", {0, 0, 5, 4}, 0, 1, 44, {11, 10}, "Staged image 11x10"},
    }};
    StageSquare();
    const std::size_t staged = Commands().size();
    for (const InvalidUpload& invalid : cases) {
        SCOPED_TRACE(invalid.mCase);
        EXPECT_THAT(
            [&] {
                copier.Upload(*list, *atlas, invalid.mRect, invalid.mSlice, invalid.mEdgeMode, invalid.mPitch,
                              PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, Premultiplication::Opaque,
                              {0, 0}, invalid.mFullSize);
            },
            ThrowsMessage<Exception>(HasSubstr(invalid.mMessage)));
    }
    // None of the rejected calls recorded anything past the staging commands.
    EXPECT_EQ(Commands().size(), staged);
}

TEST_F(CopyFromBufferToTextureTest, UploadingBeforeStagingIsRefused)
{
    // With nothing staged, the extent check sees 0 bytes.
    EXPECT_THAT([&] { UploadTile(*atlas, {0, 0, 5, 4}, 0); },
                ThrowsMessage<Exception>(HasSubstr("does not fit the 0 staged bytes")));
    EXPECT_THAT(Commands(), IsEmpty());
}

TEST_F(CopyFromBufferToTextureTest, AFinishedListReleasesTheRangeItHoldsOnce)
{
    const int32_t before = UsedResourceDescriptors();
    {
        OwningPtr<CommandList> frame = queue.CreateCommandList("Retire");
        // The range of 4 goes to a release callback on the list. It returns to the heap when the
        // executed list finishes, and destroying the list afterwards does not return it a second
        // time.
        frame->AddFinishedCallback(
            MakeOwningAs<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<DescriptorRange>>(
                context.mResourceHeap->GetDescriptorRange(4)));
        EXPECT_EQ(UsedResourceDescriptors(), before + 4);
        queue.Execute(frame.get())->Wait();
        EXPECT_EQ(UsedResourceDescriptors(), before);
    }
    EXPECT_EQ(UsedResourceDescriptors(), before);
}

} // namespace
} // namespace ko
