/*
 * Checks MakeInputTextures on a Vulkan device, run inside RENDER calls that EffectMainAE handles
 * in the test host, with layer pixels supplied through host::Layers. SetUp brings up the host, the
 * layers and the manager, sends GLOBAL_SETUP and makes a high-quality context current. TearDown
 * undoes these steps in reverse and checks both audits. MakeDuringRender installs a Render
 * operation that builds a checkout cache and a provider for that call only, makes textures for the
 * requests and hands them to the test body. The body reads texels back through the current
 * context's queue and compares them with the layer pixels quantised to 8 bits.
 */
#include "AE/TestPlugin.h"
#include "Parameters/ParameterFakes.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/ClipsTextures.h>
#include <PluginBase/Exception.h>
#include <PluginBase/InputClips.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Layers.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Rgba = std::array<float, 4>;

// Positions of the description: the source layer, a slider and the occlusion layer.
constexpr int32_t kSource = 0;
// Position 2 because the slider at position 1 sits between the two clip parameters.
constexpr int32_t kOcclusion = 2;

// A layer whose every pixel differs from its neighbours, in 8-bit steps.
host::Image Pattern(int width, int height, int originX, int originY)
{
    // Starts filled with {} and then has every pixel overwritten; the origin becomes the clip's
    // offset.
    host::Image image = host::Image::Filled(width, height, {});
    image.mOriginX = originX;
    image.mOriginY = originY;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Channel 0, which Expected reads as alpha, runs from 0.2 to 1.0 and is never zero.
            // The other channels follow x, y and 7x + y modulo 256, over 255. At (3, 2) this gives
            // alpha 0.2, then 3/255, 2/255 and 23/255.
            image.At(x, y) = {static_cast<float>((x + y) % 5 + 1) / 5.0f, static_cast<float>(x % 256) / 255.0f,
                              static_cast<float>(y % 256) / 255.0f, static_cast<float>((x * 7 + y) % 256) / 255.0f};
        }
    }
    return image;
}

// What the atlas holds for a host pixel: straight RGBA of the 8-bit values the host stored.
Rgba Expected(const host::Image& image, int x, int y)
{
    // Rounds to the nearest 8-bit step, e.g. 0.2 x 255 = 51 gives 51/255.
    const auto quantise = [](float value) { return std::round(value * 255.0f) / 255.0f; };
    // Coordinates outside the layer read the nearest edge pixel. The host's ARGB is reordered to
    // RGBA, so index 0 goes last.
    const host::Argb& pixel = image.At(std::clamp(x, 0, image.mWidth - 1), std::clamp(y, 0, image.mHeight - 1));
    return {quantise(pixel[1]), quantise(pixel[2]), quantise(pixel[3]), quantise(pixel[0])};
}

// Input textures made inside RENDER calls of the host stand-in, from its layers checked out into a
// clip checkout cache.
class InputClipsVulkanTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        TestPluginScript::Get().Reset();
        mHost = std::make_unique<host::EffectHost>(host::Module::FromEntryPoints(&EffectMainAE));
        mLayers = std::make_unique<host::Layers>(*mHost);
        mManager.InitFor(HostApplication::AfterEffects);
        ASSERT_EQ(mHost->Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
        // Makes a high-quality context current on this thread; ContextQueue and the readbacks use
        // it.
        mGuard = std::make_unique<render::CurrentThreadContextGuard>(GetDevice(), render::kContextKindHighQuality);
    }

    void TearDown() override
    {
        // Released first, while the device is still up. The layers are reset before the host
        // because they were built on it.
        mGuard.reset();
        EXPECT_EQ(mHost->Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_THAT(mLayers->Audit(), IsEmpty());
        EXPECT_THAT(mHost->Audit(), IsEmpty());
        mLayers.reset();
        mHost.reset();
        TestPluginScript::Get().Reset();
        VulkanTest::TearDown();
    }

    int32_t HostIndex(int32_t position) const { return mManager.GetDescriptions().at(position).hostIndex; }

    // The input textures of requests, made during a RENDER; body reads them inside the call.
    void MakeDuringRender(const std::vector<InputClipRequest>& requests, const CustomInputContentFactory& custom,
                          const std::function<void(std::unordered_map<int32_t, InputClipTexture>&)>& body)
    {
        // Captures the arguments by reference. They remain valid because the Send below runs the
        // operation before this function returns.
        TestPluginScript::Get().mOperations["Render"] = [&] {
            // The cache and provider live only for this call. The first test counts one checkout
            // and one checkin after a render.
            ClipCheckoutCacheAE cache;
            ClipContentProviderFromClipDataAE provider(mManager, cache);
            std::unordered_map<int32_t, InputClipTexture> textures;
            MakeInputTextures(textures, GetClipsTextures(GetDevice()), provider, custom, mManager, requests);
            // The body runs while the textures and the cache still exist, so it must read
            // everything it needs here.
            body(textures);
        };
        EXPECT_EQ(mHost->Send(PF_Cmd_RENDER), PF_Err_NONE) << mHost->LastMessage();
    }

    static InputClipRequest Request(int32_t position, bool empty = false)
    {
        InputClipRequest request;
        request.mIndex = position;
        request.mEmpty = empty;
        // A single frame at time 0.
        request.mFrames = {{0, 1, 24}};
        return request;
    }

    render::CommandQueue& ContextQueue() { return *GetDevice().GetCurrentThreadContext().mCommandQueue; }

    std::vector<Rgba> ReadTexels(render::Texture& texture, uint32_t slice)
    {
        // Reinterprets the readback of one slice as float RGBA texels.
        return FromBytes<Rgba>(ReadTexture(GetDevice(), ContextQueue(), texture, slice));
    }

    void ExpectTexel(const Rgba& actual, const Rgba& expected, const std::string& where)
    {
        for (std::size_t c = 0; c < 4; ++c) {
            // The tolerance is far below one 8-bit step, so any channel off by a whole step fails.
            EXPECT_NEAR(actual[c], expected[c], 1e-6f) << where << " channel " << c;
        }
    }

    // Positions 0, 1 and 2 carry the ids 1, 2 and 3; the texture name below uses the id.
    TestManager mManager{Document({Param("SourceClip", 1), Slider(2), Param("Clip", 3)})};
    std::unique_ptr<host::EffectHost> mHost;
    std::unique_ptr<host::Layers> mLayers;
    std::unique_ptr<render::CurrentThreadContextGuard> mGuard;
};

TEST_F(InputClipsVulkanTest, EmptySourceGetsThePlaceholderAndTheOcclusionLayerItsAtlas)
{
    const host::Image occlusion = Pattern(9, 7, 4, -3);
    mLayers->SetLayer(HostIndex(kOcclusion), occlusion);
    // The source request is marked empty, so only the occlusion layer is checked out.
    MakeDuringRender({Request(kSource, true), Request(kOcclusion)}, {}, [&](auto& textures) {
        ASSERT_EQ(textures.size(), 2u);
        const InputClipTexture& empty = textures.at(kSource);
        EXPECT_EQ(empty.mAtlasInfo.mIsEmpty, 1u);
        EXPECT_EQ(empty.mAtlasInfo.mFullSize, glm::vec2(1, 1));
        ASSERT_NE(empty.mTexture, nullptr);
        EXPECT_EQ(empty.mTexture->GetName(), "Empty");
        EXPECT_EQ(empty.mOffsetX, 0);

        const InputClipTexture& clip = textures.at(kOcclusion);
        EXPECT_EQ(clip.mAtlasInfo.mIsEmpty, 0u);
        EXPECT_EQ(clip.mAtlasInfo.mFullSize, glm::vec2(9, 7));
        EXPECT_EQ(clip.mAtlasInfo.mPartsCount, glm::vec2(1, 1));
        // The offsets come from the layer's origin, (4, -3).
        EXPECT_EQ(clip.mOffsetX, 4);
        EXPECT_EQ(clip.mOffsetY, -3);
        ASSERT_NE(clip.mTexture, nullptr);
        EXPECT_EQ(clip.mTexture->GetName(), "ClipParameter 3");
        const std::vector<Rgba> texels = ReadTexels(*clip.mTexture, 0);
        // The row pitch is the texture's width, which may exceed the layer's 9 pixels.
        const int pitch = clip.mTexture->mDescription.width;
        for (int y = 0; y < occlusion.mHeight; ++y) {
            for (int x = 0; x < occlusion.mWidth; ++x) {
                ExpectTexel(texels[static_cast<std::size_t>(y * pitch + x)], Expected(occlusion, x, y),
                            fmt::format("texel ({}, {})", x, y));
            }
        }
    });
    // The checkout and checkin balance within the one render.
    EXPECT_EQ(mLayers->ParamCheckoutCount(), 1);
    EXPECT_EQ(mLayers->ParamCheckinCount(), 1);
}

// A device whose textures are at most 32 texels wide puts a 70 x 40 layer into tiles of 30 x 30
// content texels with one-texel borders: three columns, two rows, one slice each.
TEST_F(InputClipsVulkanTest, LayerLargerThanTheMaximumTextureSizeIsTiled)
{
    // Lowered for this test only, so a small layer needs tiling.
    GetDevice().mMaxTextureSize = 32;
    const host::Image source = Pattern(70, 40, 0, 0);
    mLayers->SetLayer(HostIndex(kSource), source);
    MakeDuringRender({Request(kSource)}, {}, [&](auto& textures) {
        const InputClipTexture& clip = textures.at(kSource);
        EXPECT_EQ(clip.mAtlasInfo.mPartsCount, glm::vec2(3, 2));
        EXPECT_EQ(clip.mAtlasInfo.mPartContentSize, glm::vec2(30, 30));
        EXPECT_EQ(clip.mAtlasInfo.mPartContentOffset, glm::vec2(1, 1));
        // 3 columns x 2 rows gives 6 slices.
        ASSERT_EQ(clip.mTexture->mDescription.depthOrArraySize, 6);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Slices go row by row: slice 5 is column 2 of row 1.
                const int slice = column + row * 3;
                const std::vector<Rgba> texels = ReadTexels(*clip.mTexture, static_cast<uint32_t>(slice));
                // Edge tiles hold less: column 2 has 70 - 60 = 10 columns and row 1 has 40 - 30 =
                // 10 rows.
                const int contentWidth = std::min(30, source.mWidth - column * 30);
                const int contentHeight = std::min(30, source.mHeight - row * 30);
                for (int v = 1; v <= contentHeight; ++v) {
                    for (int u = 1; u <= contentWidth; ++u) {
                        // The content starts one texel in from each edge, with a row pitch of 32.
                        // Texel (1, 1) of slice 5 holds source pixel (60, 30).
                        ExpectTexel(texels[static_cast<std::size_t>(v * 32 + u)],
                                    Expected(source, column * 30 + u - 1, row * 30 + v - 1),
                                    fmt::format("slice {} texel ({}, {})", slice, u, v));
                    }
                }
            }
        }
    });
}

TEST_F(InputClipsVulkanTest, PluginContentIsUploadedAndMissingContentIsRefused)
{
    InputClipRequest custom = Request(kOcclusion);
    // This clip type makes the factory, not the host layer, supply the content.
    custom.mResultClipType = ResultClipType::PluginTexture;
    std::vector<float> pixels{0.25f, 0.5f, 0.75f, 1.0f};
    const CustomInputContentFactory make = [&](const InputClipRequest& request, int32_t requestIndex,
                                               int32_t frameIndex) {
        EXPECT_EQ(request.mIndex, kOcclusion);
        EXPECT_EQ(requestIndex, 0);
        EXPECT_EQ(frameIndex, 0);
        ImageInfo image;
        image.mWidth = 1;
        image.mHeight = 1;
        // 16 bytes is one pixel of four 4-byte floats.
        image.mRowBytes = 16;
        image.mChannelFormat = ChannelFormat::F32;
        image.mPreMultiplication = Premultiplication::UnPreMultiplied;
        // Points into pixels, which outlives the render call.
        image.mPixels = reinterpret_cast<uint8_t*>(pixels.data());
        return MakeOwning<ImageInfo>(image);
    };
    MakeDuringRender({custom}, make, [&](auto& textures) {
        ExpectTexel(ReadTexels(*textures.at(kOcclusion).mTexture, 0).front(), {0.25f, 0.5f, 0.75f, 1.0f}, "texel");
    });

    int code = 0;
    std::string text;
    // A second render whose factory returns nothing.
    TestPluginScript::Get().mOperations["Render"] = [&] {
        ClipCheckoutCacheAE cache;
        ClipContentProviderFromClipDataAE provider(mManager, cache);
        std::unordered_map<int32_t, InputClipTexture> textures;
        const CustomInputContentFactory none = [](const InputClipRequest&, int32_t, int32_t) {
            return OwningPtr<ImageInfo>();
        };
        // Caught inside the operation, so the host call itself succeeds and the code and text are
        // read afterwards.
        try {
            MakeInputTextures(textures, GetClipsTextures(GetDevice()), provider, none, mManager, {custom});
        } catch (const Exception& exception) {
            code = exception.mCode;
            text = exception.what();
        }
    };
    EXPECT_EQ(mHost->Send(PF_Cmd_RENDER), PF_Err_NONE);
    EXPECT_EQ(code, 512);
    // "input clip 2" is the request's index, kOcclusion.
    EXPECT_THAT(text, HasSubstr("The plugin made no content for input clip 2 frame 0"));
}

} // namespace
} // namespace ko::test
