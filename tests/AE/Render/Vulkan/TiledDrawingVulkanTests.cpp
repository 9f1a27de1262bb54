/*
 * Tests the render plug-in's tiled drawing on a real Vulkan device, drawing into host worlds.
 * SetUp registers the tile shader, points the script's draw at DrawTestTile, makes a high-quality
 * thread context current and uploads the source layer. Each test then calls Draw, which fills the
 * output geometry from a world and runs DrawTiledToOutput. The test checks the pixels against the
 * expected picture and checks the tiles that the plug-in's Draw recorded. Tests change the
 * device's mMaxTextureSize or the script's draw to force tiling and failures.
 */
#include "AE/RenderPlugin.h"
#include "AE/Render/Vulkan/RenderPictures.h"
#include "AE/Render/Vulkan/TileDrawPass.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <PluginBase/ClipsTextures.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Device.h>

#include <GlimmerholdHost/Worlds.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tiled drawing of the render plug-in on the machine's Vulkan device, into host worlds.
class TiledDrawingTest : public VulkanTest {
protected:
    void SetUp() override
    {
        // The base fixture must run first, because the render and device used below come from it.
        VulkanTest::SetUp();
        RegisterTileDrawShader(GetRender());
        Script().Reset();
        // Reset clears mDraw, so the drawing function is set only after it.
        Script().mDraw = &DrawTestTile;
        // Makes a context current on this thread, which GetCurrentThreadContext in GetPass and
        // DrawTestTile rely on.
        mGuard = std::make_unique<render::CurrentThreadContextGuard>(GetDevice(), render::kContextKindHighQuality);
        mDrawInfo.mInputTextures = UploadSource(mSource);
    }

    void TearDown() override
    {
        // Clears the draw info before the guard is released and the base fixture is torn down,
        // which is the reverse of SetUp's order.
        mDrawInfo = {};
        mGuard.reset();
        Script().Reset();
        VulkanTest::TearDown();
    }

    static RenderPluginScript& Script() { return RenderPluginScript::Get(); }

    std::unordered_map<int32_t, InputClipTexture> UploadSource(const host::Image& source)
    {
        // Converts the source image to a float world, so the clip texture is always RGBA32Float
        // whatever the test image holds.
        host::World world(source, host::WorldDepth::Float);
        ImageInfo image = Describe(world);
        ClipsTextures& clips = GetClipsTextures(GetDevice());
        clips.Update(kSourceLayer, "ClipSource", 0, 1, image, {render::Format::RGBA32Float, 1});
        return clips.GetTextures({kSourceLayer}, {}, render::Format::RGBA32Float);
    }

    // Draws the world's rectangle of the layer.
    void Draw(host::World& world, bool msaa = false)
    {
        const ImageInfo output = Describe(world);
        mDrawInfo.mMSAA = msaa;
        // The tile geometry comes from the world's offset and size; for example, a 96x64 world at
        // offset 5, 3 gives pivot 5, 3 and size 96x64.
        mDrawInfo.mOutputInfo.mPivotX = output.mOffsetX;
        mDrawInfo.mOutputInfo.mPivotY = output.mOffsetY;
        mDrawInfo.mOutputInfo.mOutputWidth = output.mWidth;
        mDrawInfo.mOutputInfo.mOutputHeight = output.mHeight;
        mDrawInfo.mOutputInfo.mNativeOrigin = 1;
        mPlugin.DrawTiledToOutput(GetDevice(), mDrawInfo, output);
    }

    static std::vector<std::vector<int32_t>> Tiles()
    {
        std::vector<std::vector<int32_t>> tiles;
        for (const RenderPluginScript::DrawCall& call : Script().DrawCalls()) {
            const OutputInfo& output = call.mOutput;
            tiles.push_back({output.mPivotX, output.mPivotY, output.mOutputWidth, output.mOutputHeight});
        }
        return tiles;
    }

    // Declared before mPlugin, so the source image exists before the plug-in registers itself with
    // the script.
    host::Image mSource = TestSourceLayer();
    RenderPlugin mPlugin;
    DrawInfo mDrawInfo;
    std::unique_ptr<render::CurrentThreadContextGuard> mGuard;
};

class TiledDrawingDepthTest : public TiledDrawingTest, public ::testing::WithParamInterface<host::WorldDepth> {
};

// One tile fills the whole output: the pattern, the source where it lies and, at every 16th pixel,
// an alpha too small to divide by.
TEST_P(TiledDrawingDepthTest, OneTileFillsTheOutput)
{
    host::World world(96, 64, GetParam(), 5, 3);
    Draw(world);
    ExpectPicture(world, &mSource, false);
    EXPECT_THAT(Tiles(), ElementsAre(ElementsAre(5, 3, 96, 64)));
    // With a single tile, the target is exactly the output's size.
    const std::vector<RenderPluginScript::DrawCall> calls = Script().DrawCalls();
    EXPECT_EQ(calls[0].mTargetWidth, 96);
    EXPECT_EQ(calls[0].mTargetHeight, 64);
    WritePicture(world, "OneTile" + std::to_string(static_cast<int>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Depths, TiledDrawingDepthTest,
                         ::testing::Values(host::WorldDepth::Bits8, host::WorldDepth::Bits16,
                                           host::WorldDepth::Float));

TEST_F(TiledDrawingTest, AlphaBelowOneThousandthKeepsTheColourUndividedAndBecomesZero)
{
    // Pixel 15, 15 of a 16x16 float world falls on the low-alpha pattern.
    host::World world(16, 16, host::WorldDepth::Float);
    Draw(world);
    const host::Argb pixel = world.Read(15, 15);
    // Alpha (index 0) is written as zero while each colour keeps its factor of 0.0005, so the
    // colour is not divided by the alpha.
    EXPECT_FLOAT_EQ(pixel[0], 0.0f);
    EXPECT_FLOAT_EQ(pixel[1], 0.25f * 0.0005f);
    EXPECT_FLOAT_EQ(pixel[2], 0.5f * 0.0005f);
    EXPECT_FLOAT_EQ(pixel[3], 0.75f * 0.0005f);
}

// Tiles of at most the device's edge, column by column, give the picture of one tile.
TEST_F(TiledDrawingTest, TilesGoColumnByColumnAndGiveThePictureOfOneTile)
{
    host::World single(1000, 600, host::WorldDepth::Float);
    Draw(single);
    ASSERT_EQ(Script().DrawCalls().size(), 1u);
    // Forgets the single-tile call so that Tiles() shows only the tiled draw below.
    Script().mDrawCalls.clear();

    GetDevice().mMaxTextureSize = 512;
    host::World tiled(1000, 600, host::WorldDepth::Float);
    Draw(tiled);
    // With an edge of 512, the 1000x600 output splits into columns of 512 and 488 and rows of 512
    // and 88, and each column is finished before the next begins.
    EXPECT_THAT(Tiles(), ElementsAre(ElementsAre(0, 0, 512, 512), ElementsAre(0, 512, 512, 88),
                                     ElementsAre(512, 0, 488, 512), ElementsAre(512, 512, 488, 88)));
    const std::vector<RenderPluginScript::DrawCall> calls = Script().DrawCalls();
    EXPECT_GE(calls[0].mTargetWidth, 512);
    EXPECT_GE(calls[0].mTargetHeight, 512);
    for (int y = 0; y < 600; ++y) {
        const auto* singleRow = static_cast<const std::byte*>(single.Get()->data) + y * single.Get()->rowbytes;
        const auto* tiledRow = static_cast<const std::byte*>(tiled.Get()->data) + y * tiled.Get()->rowbytes;
        // Each row is 1000 float ARGB pixels of 16 bytes, and the two outputs must match byte for
        // byte.
        ASSERT_TRUE(std::equal(singleRow, singleRow + 1000 * 16, tiledRow)) << "row " << y;
    }
    EXPECT_TRUE(tiled.Guarded());
    WritePicture(tiled, "Tiled1000x600");
}

TEST_F(TiledDrawingTest, MsaaDrawsTwiceTheSizeAndReducesEveryBlock)
{
    host::World world(40, 24, host::WorldDepth::Float, 22, 6);
    // Under MSAA everything doubles: pivot 22, 6 becomes 44, 12, size 40x24 becomes 80x48, and
    // scale 0.5, 0.25 becomes 1.0, 0.5.
    mDrawInfo.mOutputInfo.mScaleX = 0.5f;
    mDrawInfo.mOutputInfo.mScaleY = 0.25f;
    Draw(world, true);
    const std::vector<RenderPluginScript::DrawCall> calls = Script().DrawCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].mMSAA);
    EXPECT_THAT(Tiles(), ElementsAre(ElementsAre(44, 12, 80, 48)));
    EXPECT_FLOAT_EQ(calls[0].mOutput.mScaleX, 1.0f);
    EXPECT_FLOAT_EQ(calls[0].mOutput.mScaleY, 0.5f);
    ExpectPicture(world, &mSource, true);
    WritePicture(world, "Msaa");
}

TEST_F(TiledDrawingTest, MsaaHalvesTheTileEdge)
{
    GetDevice().mMaxTextureSize = 32;
    host::World world(40, 24, host::WorldDepth::Float);
    Draw(world, true);
    // An edge of 32 covers 16 output pixels, which is 32 in the doubled 80x48 space. That gives
    // columns at 0, 32 and 64 (the last 16 wide) and rows of 32 and 16.
    EXPECT_THAT(Tiles(), ElementsAre(ElementsAre(0, 0, 32, 32), ElementsAre(0, 32, 32, 16),
                                     ElementsAre(32, 0, 32, 32), ElementsAre(32, 32, 32, 16),
                                     ElementsAre(64, 0, 16, 32), ElementsAre(64, 32, 16, 16)));
    ExpectPicture(world, &mSource, true);
}

TEST_F(TiledDrawingTest, ASmallerOutputReusesTheTargetsOfALargerOne)
{
    host::World large(96, 64, host::WorldDepth::Float);
    Draw(large);
    host::World small(40, 24, host::WorldDepth::Float, 30, 10);
    Draw(small);
    const std::vector<RenderPluginScript::DrawCall> calls = Script().DrawCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The second, smaller draw gets the same target texture, which keeps its 96x64 size.
    EXPECT_EQ(calls[1].mTarget, calls[0].mTarget);
    EXPECT_EQ(calls[1].mTargetWidth, 96);
    EXPECT_EQ(calls[1].mTargetHeight, 64);
    ExpectPicture(small, &mSource, false);
}

// A plug-in that records nothing leaves a cleared, fully transparent output.
TEST_F(TiledDrawingTest, APluginThatRecordsNothingGivesATransparentOutput)
{
    // Without mDraw the plug-in's Draw is still recorded but adds no commands.
    Script().mDraw = nullptr;
    host::World world(24, 8, host::WorldDepth::Bits8);
    // Fills the world with opaque white first, so zeros afterwards show that the output was
    // cleared.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            world.Write(x, y, {1.0f, 1.0f, 1.0f, 1.0f});
        }
    }
    Draw(world);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(world.Read(x, y), (host::Argb{0.0f, 0.0f, 0.0f, 0.0f})) << x << ", " << y;
        }
    }
    EXPECT_TRUE(world.Guarded());
}

TEST_F(TiledDrawingTest, AnOutputWithoutPixelsDrawsNothing)
{
    // A 0x0 output never calls the plug-in's Draw.
    host::World world(0, 0, host::WorldDepth::Bits8);
    Draw(world);
    EXPECT_TRUE(Script().DrawCalls().empty());
}

// Tiles read back before a failing draw stay in the output.
TEST_F(TiledDrawingTest, AFailingDrawKeepsTheTilesBeforeIt)
{
    // An edge of 16 splits the 24-pixel width into tiles at x 0 and 16, and the second one fails.
    GetDevice().mMaxTextureSize = 16;
    Script().mDraw = [](OwningPtr<render::CommandList>& list, render::Device& device, const DrawInfo& drawInfo,
                        render::Texture& target) {
        if (drawInfo.mOutputInfo.mPivotX > 0) {
            KO_FAIL("The tile at {} failed", drawInfo.mOutputInfo.mPivotX);
        }
        DrawTestTile(list, device, drawInfo, target);
    };
    host::World world(24, 8, host::WorldDepth::Float);
    try {
        Draw(world);
        FAIL() << "the draw did not fail";
    } catch (const Exception& exception) {
        EXPECT_THAT(exception.what(), HasSubstr("The tile at 16 failed"));
    }
    for (int x = 0; x < 24; ++x) {
        // The first 16 pixels come from the successful tile; the other 8 stay zero.
        const host::Argb expected = x < 16 ? ExpectedPixel(x, 0, &mSource, false) : host::Argb{};
        const host::Argb actual = world.Read(x, 0);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual[c], expected[c], 1e-5f) << x;
        }
    }
}

TEST_F(TiledDrawingTest, RefusesWhatItCannotDraw)
{
    host::World world(8, 8, host::WorldDepth::Float);
    ImageInfo output = Describe(world);
    mDrawInfo.mOutputInfo.mOutputWidth = 8;
    mDrawInfo.mOutputInfo.mOutputHeight = 8;

    ImageInfo unknownFormat = output;
    // A channel format with no render format is refused before anything is drawn.
    unknownFormat.mChannelFormat = static_cast<ChannelFormat>(9);
    EXPECT_THAT([&] { mPlugin.DrawTiledToOutput(GetDevice(), mDrawInfo, unknownFormat); },
                ::testing::ThrowsMessage<Exception>(
                    HasSubstr("Failed to get a render format for the channel format of 9")));

    ImageInfo narrowRows = output;
    // 8 float ARGB pixels need 128 bytes, so 124 bytes per row is too few.
    narrowRows.mRowBytes = 8 * 16 - 4;
    EXPECT_THAT([&] { mPlugin.DrawTiledToOutput(GetDevice(), mDrawInfo, narrowRows); },
                ::testing::ThrowsMessage<Exception>(HasSubstr("cannot hold 8 pixels")));

    mDrawInfo.mMSAA = true;
    // Under MSAA the edge is halved, and an edge of 1 leaves no usable tile size.
    GetDevice().mMaxTextureSize = 1;
    EXPECT_THAT([&] { mPlugin.DrawTiledToOutput(GetDevice(), mDrawInfo, output); },
                ::testing::ThrowsMessage<Exception>(HasSubstr("Invalid max texture size")));
    // None of the three refused outputs reached the plug-in's Draw.
    EXPECT_TRUE(Script().DrawCalls().empty());
}

} // namespace
} // namespace ko::test
