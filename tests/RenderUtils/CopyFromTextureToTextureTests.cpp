/*
 * Tests the compute copy that moves a source image, or a luma texture plus a chroma plane
 * converted from YUV, into a rectangle of one slice of an array texture. Each test records the
 * copy on the fixture's command list and then checks the recorded command strings, the shader
 * variants the fake device was asked for and the constant record that was bound. The fixture holds
 * a 100x40 source, a 50x20 chroma plane and a 128x64 atlas with 3 slices. Descriptor counts are
 * compared before and after, because a copy holds descriptors until its list finishes on the
 * queue.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/RenderUtils/CopyConstants.h>
#include <PluginBase/RenderUtils/CopyFromTextureToTexture.h>

#include "RenderUtils/CopyFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::ThrowsMessage;

// Builds a matcher for a four-float row in which each element may differ from the expected value
// by at most 2e-6, which leaves room for float rounding in the computed colour matrix.
auto Row(float x, float y, float z, float w)
{
    constexpr float kTolerance = 0.000002f;
    return ElementsAre(FloatNear(x, kTolerance), FloatNear(y, kTolerance), FloatNear(z, kTolerance),
                       FloatNear(w, kTolerance));
}

// Turns a vec4 into a vector so the element-wise gmock matchers from Row can be applied to it.
std::vector<float> Values(const glm::vec4& row)
{
    return {row.x, row.y, row.z, row.w};
}

class CopyFromTextureToTextureTest : public test::CopyTest {
protected:
    // Describes a premultiplied sRGB ARGB image of the given size backed by the texture; width and
    // height may be smaller than the texture itself.
    ImageInfo GpuImage(Texture* texture, int32_t width, int32_t height)
    {
        ImageInfo image;
        image.mWidth = width;
        image.mHeight = height;
        image.mTexture = texture;
        image.mPixelChannels = PixelChannels::ARGB;
        image.mColorSpace = ColorSpace::sRGB;
        image.mPreMultiplication = Premultiplication::PreMultiplied;
        return image;
    }

    // Copies a 10x10 image of the source into an 8x8 rectangle of atlas slice 0 with the YUV
    // planes and returns the constants of that copy. The counter picks which bound record to read,
    // so several calls in one test each get their own copy's constants.
    CopyFromTextureToTextureConstants CopyYuv(const YuvPlaneInfo& yuv)
    {
        copier.Copy(*list, *atlas, {0, 0, 8, 8}, 0, GpuImage(source, 10, 10), {0, 0}, {10, 10}, 1, &yuv);
        return BoundConstants<CopyFromTextureToTextureConstants>(yuvCopies++);
    }

    // Built in the fixture, so construction-time work such as the constant buffer and the root
    // signature is already done when each test starts.
    CopyFromTextureToTexture copier{device};
    Texture* source = MakeTexture("Source", 100, 40, TextureState::RenderTarget, Format::RGBA16Float, 1, false);
    Texture* chroma = MakeTexture("Chroma", 50, 20, TextureState::Common, Format::RG16Float, 1, false);
    // Three slices, so slice indices 0 to 2 are valid and slice 3 is rejected in the invalid-input
    // test.
    Texture* atlas = MakeTexture("Atlas", 128, 64, TextureState::Common, Format::RGBA32Float, 3);
    std::size_t yuvCopies = 0;
};

TEST_F(CopyFromTextureToTextureTest, ConstructionDeclaresTheRootSignature)
{
    // The constant buffer name carries its slot count: 16 slots of 256 bytes, matching the naming
    // checked in the dynamic constants tests.
    EXPECT_EQ(device.GetBuffer("CopyTextureConstants16").mSize, 16u * 256u);
    // The layout is a constant buffer at register 0, a table of two shader-resource textures from
    // register 1 (luma and chroma) and one unordered-access texture at register 3.
    const std::vector<test::FakeRootParameter>& parameters = device.mRootSignatures.at("CopyTexture")->mParameters;
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].mKind, test::FakeRootParameter::Kind::ConstantBufferView);
    EXPECT_EQ(parameters[0].mShaderRegister, 0u);
    ASSERT_EQ(parameters[1].mRanges.size(), 1u);
    EXPECT_EQ(parameters[1].mRanges[0].type, DescriptorRangeType::TextureShaderResource);
    EXPECT_EQ(parameters[1].mRanges[0].count, 2u);
    EXPECT_EQ(parameters[1].mRanges[0].baseRegister, 1u);
    ASSERT_EQ(parameters[2].mRanges.size(), 1u);
    EXPECT_EQ(parameters[2].mRanges[0].type, DescriptorRangeType::TextureUnorderedAccess);
    EXPECT_EQ(parameters[2].mRanges[0].count, 1u);
    EXPECT_EQ(parameters[2].mRanges[0].baseRegister, 3u);
    // Construction alone must not take any resource descriptors.
    EXPECT_EQ(UsedResourceDescriptors(), 0);
}

TEST_F(CopyFromTextureToTextureTest, RecordsOneDispatchAndRestoresTheSourceState)
{
    const int32_t before = UsedResourceDescriptors();
    ImageInfo image = GpuImage(source, 90, 30);
    // The destination rectangle is 100x30 at (2, 3) in slice 2, and the source offset is (-1, -1).
    // The last two arguments turn clamping off and pass no YUV planes.
    copier.Copy(*list, *atlas, {2, 3, 100, 30}, 2, image, {-1, -1}, {90, 30}, 0, nullptr);
    // Dispatch 13 4 1 follows from 8x8 groups over the 100x30 destination rectangle: ceil(100 / 8)
    // = 13 and ceil(30 / 8) = 4. Without a chroma plane the source view fills both texture slots,
    // and the last barrier returns the source to the state it was in before the copy.
    EXPECT_THAT(
        Commands(),
        ElementsAre("BeginCompute", "TextureTransitionBarrier Source 4 3", "TextureTransitionBarrier Atlas 0 11",
                    "SetRootSignature CopyTexture", "SetPipelineState CopyNativeTexture",
                    "SetRootConstantBufferView 0 CopyTextureConstants16 0",
                    "SetRootDescriptorTable 1 0 [TextureView:Source,TextureView:Source,"
                    "UnorderedAccessTextureView:Atlas]",
                    "SetRootDescriptorTable 2 2 [UnorderedAccessTextureView:Atlas]", "Dispatch 13 4 1 8 8 1",
                    "TextureTransitionBarrier Source 3 4", "EndEncoding"));
    // A plain two-dimensional source asks for the shader with no defines.
    EXPECT_THAT(device.mShaderRequests, ElementsAre(Pair("CopyNativeTexture", std::set<std::string>{})));

    const auto constants = BoundConstants<CopyFromTextureToTextureConstants>();
    EXPECT_EQ(constants.srcOffset, glm::ivec2(-1, -1));
    EXPECT_EQ(constants.outputSize, glm::ivec2(90, 30));
    EXPECT_EQ(constants.dstOffset, glm::ivec2(2, 3));
    EXPECT_EQ(constants.dstSize, glm::ivec2(100, 30));
    EXPECT_EQ(constants.srcSize, glm::ivec2(90, 30));
    // Without YUV planes, chromaSize is the full source texture size (100x40), and the chroma
    // offset, subsampling and matrix rows stay zero.
    EXPECT_EQ(constants.chromaSize, glm::ivec2(100, 40));
    EXPECT_EQ(constants.chromaOffset, glm::vec2(0.0f));
    EXPECT_EQ(constants.subsample, glm::vec2(0.0f));
    EXPECT_EQ(constants.matrixR, glm::vec4(0.0f));
    EXPECT_EQ(constants.matrixG, glm::vec4(0.0f));
    EXPECT_EQ(constants.matrixB, glm::vec4(0.0f));
    EXPECT_EQ(constants.dstSlice, 2);
    EXPECT_EQ(constants.isYuv, 0);
    EXPECT_EQ(constants.channels, 3);
    EXPECT_EQ(constants.colorSpace, 1);
    EXPECT_EQ(constants.premultiplication, 1);
    // Clamping was passed as 0 here, so edge wrapping is on; the next test shows the reverse.
    EXPECT_EQ(constants.wrapEdges, 1);
    EXPECT_EQ(constants.padding, glm::ivec2(0, 0));

    // The copy takes three descriptors, two source views and one destination view, and they are
    // freed only once the list has run and been waited on.
    EXPECT_EQ(UsedResourceDescriptors(), before + 3);
    queue.Execute(list.get())->Wait();
    EXPECT_EQ(UsedResourceDescriptors(), before);
}

TEST_F(CopyFromTextureToTextureTest, ClampingClearsTheWrapFlag)
{
    copier.Copy(*list, *atlas, {0, 0, 10, 10}, 0, GpuImage(source, 10, 10), {0, 0}, {10, 10}, 1, nullptr);
    EXPECT_EQ(BoundConstants<CopyFromTextureToTextureConstants>().wrapEdges, 0);
}

TEST_F(CopyFromTextureToTextureTest, ArraySourcesUseTheirOwnVariantAndEachVariantIsMadeOnce)
{
    // The last argument marks this texture as an array source. It is created already in the
    // shader-resource state, so no barrier for it is expected.
    Texture* layered = MakeTexture("Layered", 16, 16, TextureState::ShaderResource, Format::RGBA32Float, 2, true);
    copier.Copy(*list, *atlas, {0, 0, 16, 16}, 0, GpuImage(layered, 16, 16), {0, 0}, {16, 16}, 1, nullptr);
    copier.Copy(*list, *atlas, {0, 0, 16, 16}, 1, GpuImage(source, 16, 16), {0, 0}, {16, 16}, 1, nullptr);
    copier.Copy(*list, *atlas, {0, 0, 16, 16}, 2, GpuImage(layered, 16, 16), {0, 0}, {16, 16}, 1, nullptr);
    // The first array copy requests the KO_SOURCE_ARRAY variant and the plain copy requests the
    // default one. The third copy reuses the array variant, so only two pipelines are ever
    // created.
    EXPECT_THAT(device.mShaderRequests, ElementsAre(Pair("CopyNativeTexture", std::set<std::string>{"KO_SOURCE_ARRAY"}),
                                                    Pair("CopyNativeTexture", std::set<std::string>{})));
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 2);
    EXPECT_THAT(Commands(), ::testing::Not(::testing::Contains(HasSubstr("TextureTransitionBarrier Layered"))));
}

TEST_F(CopyFromTextureToTextureTest, AFailedPipelineIsTriedAgainByTheNextCopy)
{
    // The failure makes pipeline creation throw, and the copy must then record nothing.
    device.FailOn("CreateComputePipelineState");
    EXPECT_THROW(copier.Copy(*list, *atlas, {0, 0, 4, 4}, 0, GpuImage(source, 4, 4), {0, 0}, {4, 4}, 1, nullptr),
                 RenderException);
    EXPECT_THAT(Commands(), IsEmpty());
    device.StopFailing();
    // The failed pipeline must not have been cached, so this copy asks the device for one again.
    copier.Copy(*list, *atlas, {0, 0, 4, 4}, 0, GpuImage(source, 4, 4), {0, 0}, {4, 4}, 1, nullptr);
    EXPECT_EQ(device.CountCalls("CreateComputePipelineState"), 1);
}

TEST_F(CopyFromTextureToTextureTest, EightBitLimitedRangeBt601)
{
    // Default plane settings are used here: 8-bit, limited range, BT.601 and 2x2 subsampling.
    YuvPlaneInfo yuv;
    yuv.mChroma = chroma;
    yuv.mChromaOffset = {0.5f, 0.25f};
    const auto constants = CopyYuv(yuv);
    EXPECT_THAT(Values(constants.matrixR), Row(1.164383f, 0.0f, 1.596027f, -0.874202f));
    EXPECT_THAT(Values(constants.matrixG), Row(1.164383f, -0.391762f, -0.812968f, 0.531668f));
    EXPECT_THAT(Values(constants.matrixB), Row(1.164383f, 2.017232f, 0.0f, -1.085631f));
    EXPECT_EQ(constants.isYuv, 1);
    // chromaSize is the 10x10 image divided by the 2x2 subsampling, giving 5x5.
    EXPECT_EQ(constants.chromaSize, glm::ivec2(5, 5));
    EXPECT_EQ(constants.chromaOffset, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(constants.subsample, glm::vec2(2.0f, 2.0f));
    // With YUV planes, the second texture slot holds the chroma view instead of a second source
    // view.
    EXPECT_THAT(Commands(), ::testing::Contains("SetRootDescriptorTable 1 0 [TextureView:Source,TextureView:Chroma,"
                                                "UnorderedAccessTextureView:Atlas]"));
    EXPECT_THAT(Commands(), ::testing::Contains("TextureTransitionBarrier Chroma 3 0"));
    // The chroma plane is moved into a readable state for the copy and returned to Common
    // afterwards.
    EXPECT_EQ(chroma->mCurrentState, TextureState::Common);
}

TEST_F(CopyFromTextureToTextureTest, EightBitFullRangeBt709)
{
    YuvPlaneInfo yuv;
    yuv.mChroma = chroma;
    yuv.mFullRange = true;
    yuv.mBT709 = true;
    yuv.mSubsampling = {2, 1};
    const auto constants = CopyYuv(yuv);
    EXPECT_THAT(Values(constants.matrixR), Row(1.0f, 0.0f, 1.574800f, -0.790488f));
    EXPECT_THAT(Values(constants.matrixB), Row(1.0f, 1.855600f, 0.0f, -0.931439f));
    // With subsampling {2, 1} the 10x10 image gives a chroma plane of 10 / 2 = 5 wide and 10 / 1 =
    // 10 high.
    EXPECT_EQ(constants.chromaSize, glm::ivec2(5, 10));
    EXPECT_EQ(constants.subsample, glm::vec2(2.0f, 1.0f));
}

TEST_F(CopyFromTextureToTextureTest, TenBitLimitedRangeBt601UsesSixteenBitSteps)
{
    YuvPlaneInfo yuv;
    yuv.mChroma = chroma;
    yuv.mBitDepth = 10;
    yuv.mSubsampling = {3, 4};
    const auto constants = CopyYuv(yuv);
    // Ten-bit samples change the luma and chroma scale factors, but the last column of the R row
    // keeps the 8-bit value.
    EXPECT_THAT(Values(constants.matrixR), Row(1.168932f, 0.0f, 1.602261f, -0.874202f));
    EXPECT_NEAR(constants.matrixG.x, 1.168932f, 0.000002f);
    // The expected value is built from the same factors rather than written out as a literal, so
    // it gets a looser tolerance.
    EXPECT_NEAR(constants.matrixB.y, 2.0f * (1.0f - 0.114f) * 1.142840f, 0.00001f);
    // The chroma size is rounded up: ceil(10 / 3) = 4 wide and ceil(10 / 4) = 3 high.
    EXPECT_EQ(constants.chromaSize, glm::ivec2(4, 3));
}

TEST_F(CopyFromTextureToTextureTest, InvalidSourcesPlanesAndDestinationsRecordNothingAndTakeNoDescriptors)
{
    // A 4-sample texture made directly through the device, because MakeTexture does not take a
    // sample count.
    Texture* multisampled = [&] {
        TextureDescription description;
        description.format = Format::RGBA8Unorm;
        description.width = 16;
        description.height = 16;
        description.sampleCount = 4;
        description.usage = TextureUsage::RenderTarget;
        textures.push_back(device.CreateTexture("Multisampled", description, MemoryType::GpuOnly,
                                                TextureState::RenderTarget));
        return textures.back().get();
    }();
    Texture* layered = MakeTexture("Layered", 16, 16, TextureState::Common, Format::RGBA32Float, 2, true);
    const int32_t before = UsedResourceDescriptors();

    // One invalid call: the case name for the trace, every argument that varies, and a substring
    // the thrown message must contain.
    struct Attempt {
        const char* mCase;
        Texture* mDestination;
        CopyRect mRect;
        int32_t mSlice;
        ImageInfo mImage;
        glm::ivec2 mOutputSize;
        std::optional<YuvPlaneInfo> mYuv;
        const char* mMessage;
    };
    const auto planes = [&](Texture* chromaPlane, int32_t bitDepth, glm::ivec2 subsampling) {
        YuvPlaneInfo yuv;
        yuv.mChroma = chromaPlane;
        yuv.mBitDepth = bitDepth;
        yuv.mSubsampling = subsampling;
        return std::optional<YuvPlaneInfo>(yuv);
    };
    ImageInfo withoutTexture = GpuImage(nullptr, 8, 8);
    // Messages written with escaped quotes must appear in quotes in the thrown text. The rectangle
    // case fails because 121 + 8 = 129 is wider than the 128-texel atlas. The wider-image case
    // fails because 101 is wider than the 100-texel source.
    const std::vector<Attempt> attempts{
        {"no texture", atlas, {0, 0, 8, 8}, 0, withoutTexture, {8, 8}, {}, "\"Invalid source texture dimensions\""},
        {"empty image", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 0, 8), {8, 8}, {}, "Invalid source texture"},
        {"empty output", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 0}, {}, "Invalid source texture"},
        {"no chroma", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8}, planes(nullptr, 8, {2, 2}),
         "\"Missing YUV chroma plane\""},
        {"12-bit samples", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8}, planes(chroma, 12, {2, 2}),
         "\"YUV texture conversion requires NV12/P010 and positive subsampling\""},
        {"no subsampling", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8}, planes(chroma, 8, {2, 0}),
         "requires NV12/P010 and positive subsampling"},
        {"onto itself", source, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8}, {},
         "\"Texture conversion requires distinct source/destination and valid source extent\""},
        {"onto the chroma plane", chroma, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8}, planes(chroma, 8, {2, 2}),
         "requires distinct source/destination"},
        {"image wider than its texture", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 101, 8), {8, 8}, {},
         "valid source extent"},
        {"multisampled source", atlas, {0, 0, 8, 8}, 0, GpuImage(multisampled, 8, 8), {8, 8}, {},
         "\"Texture conversion requires matching 2D plane views\""},
        {"array luma, plain chroma", atlas, {0, 0, 8, 8}, 0, GpuImage(layered, 8, 8), {8, 8},
         planes(chroma, 8, {2, 2}), "requires matching 2D plane views"},
        {"multisampled chroma", atlas, {0, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8},
         planes(multisampled, 8, {2, 2}), "requires matching 2D plane views"},
        {"rectangle past the edge", atlas, {121, 0, 8, 8}, 0, GpuImage(source, 8, 8), {8, 8}, {},
         "rectangle 8x8 at (121, 0) in slice 0 is empty or outside texture \"Atlas\" of 128x64x3"},
        {"empty rectangle", atlas, {0, 0, 0, 8}, 0, GpuImage(source, 8, 8), {8, 8}, {}, "is empty or outside"},
        {"slice past the array", atlas, {0, 0, 8, 8}, 3, GpuImage(source, 8, 8), {8, 8}, {}, "in slice 3"},
    };
    // Every other argument is fixed: a zero source offset, clamping on, and YUV planes passed only
    // when the case sets them.
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.mCase);
        EXPECT_THAT(
            [&] {
                copier.Copy(*list, *attempt.mDestination, attempt.mRect, attempt.mSlice, attempt.mImage, {0, 0},
                            attempt.mOutputSize, 1, attempt.mYuv ? &*attempt.mYuv : nullptr);
            },
            ThrowsMessage<Exception>(HasSubstr(attempt.mMessage)));
    }
    // All cases are rejected before anything is recorded, any descriptor is taken or any shader is
    // requested.
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_EQ(UsedResourceDescriptors(), before);
    EXPECT_THAT(device.mShaderRequests, IsEmpty());
}

} // namespace
} // namespace ko
