/*
 * Renders whole frames through EffectMainAE with the render plug-in on a Vulkan render under
 * validation, and compares the output with the expected picture from RenderPictures. The fixture
 * registers a Vulkan render creator that adds the tile shader, and it sets two layers and two clip
 * requests. On TearDown it requires every audit to be empty and no validation error. Each test
 * builds a SmartRenderFrame and runs PreRender and then Render through RenderFrame. It checks
 * pixel and output check-outs, failure codes and messages, agreement across threads, the classic
 * render command and the state dump.
 */
#include "AE/Render/Vulkan/RenderPictures.h"
#include "AE/RenderPlugin.h"
#include "AE/Render/Vulkan/TileDrawPass.h"
#include "Render/Vulkan/VulkanTestFixture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Render/RenderFactory.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>
#include <PluginBase/StateDump.h>

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <Host/HostValues.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// 96 by 64 at the origin, which covers the 20 by 12 source layer at (30, 10).
constexpr PF_LRect kRequest{0, 0, 96, 64};

// The bytes of every row of the world's pixels, without the padding.
std::vector<std::byte> Rows(const host::World& world)
{
    const PF_EffectWorld& effectWorld = *world.Get();
    const std::size_t rowBytes = static_cast<std::size_t>(effectWorld.width) * host::PixelBytes(world.GetDepth());
    std::vector<std::byte> rows;
    for (int y = 0; y < effectWorld.height; ++y) {
        const auto* row = static_cast<const std::byte*>(effectWorld.data) + y * effectWorld.rowbytes;
        rows.insert(rows.end(), row, row + rowBytes);
    }
    return rows;
}

nlohmann::json ReadJSON(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    return nlohmann::json::parse(stream);
}

// Whole frames through EffectMain: the host stand-in's smart renders with the render plug-in, whose
// Vulkan render runs under the validation layer.
class SmartRenderTest : public ::testing::Test {
protected:
    // DrawTestTile is set as the draw before global setup. The source request keeps the default
    // result type and frames, and the second asks for host images at times 0 and 1, so one frame
    // checks out three layers' pixels.
    void SetUp() override
    {
        Script().Reset();
        Script().mDraw = &DrawTestTile;
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        mLayers.SetLayer(HostIndex(kSourceLayer), mSource);
        // The second layer is 4 by 3 of alpha 1, red 0.5, green 0.25 and blue 0.
        mLayers.SetLayer(HostIndex(kSecondLayer), host::Image::Filled(4, 3, {1.0f, 0.5f, 0.25f, 0.0f}));
        InputClipRequest source;
        source.mIndex = kSourceLayer;
        InputClipRequest second;
        second.mIndex = kSecondLayer;
        second.mResultClipType = ResultClipType::HostImages;
        second.mFrames = {{0, 1, 24}, {1, 1, 24}};
        Script().mRequests = {source, second};
    }

    void TearDown() override
    {
        // Validation errors are taken after global setdown, so errors raised during setdown count
        // too.
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(mLayers.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
        EXPECT_THAT(mErrors.Take(), IsEmpty()) << "validation errors";
        Script().Reset();
    }

    static RenderPluginScript& Script() { return RenderPluginScript::Get(); }

    int32_t HostIndex(int32_t position) const
    {
        return Script().mPlugin->GetParametersManager()->GetDescriptions().at(position).hostIndex;
    }

    // One frame of the request through both commands; the frame's books must balance.
    void RenderFrame(host::SmartRenderFrame& frame, const PF_LRect& request = kRequest)
    {
        ASSERT_EQ(frame.PreRender(request), PF_Err_NONE) << mHost.LastMessage();
        ASSERT_EQ(frame.Render(), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(frame.Audit(), IsEmpty());
    }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    ValidationErrors mErrors;
    // mErrors is declared first because these diagnostics are made from it.
    const render::InstanceDiagnosticsVulkan mDiagnostics = mErrors.MakeDiagnostics();
    // The factory builds a Vulkan render with these diagnostics and adds the tile shader to each
    // one. It captures this, so the registration is declared before the host and is therefore
    // destroyed after it.
    render::RenderCreatorRegistration mVulkan{render::kRenderTypeVulkan, [this](uint32_t, int32_t mode) {
                                                  OwningPtr<render::Render> render =
                                                      MakeOwningAs<render::Render, render::RenderVulkan>(
                                                          mode, mDiagnostics);
                                                  RegisterTileDrawShader(*render);
                                                  return render;
                                              }};
    host::EffectHost mHost{host::Module::FromEntryPoints(&EffectMainAE)};
    host::Layers mLayers{mHost};
    const host::Image mSource = TestSourceLayer();
};

class SmartRenderDepthTest : public SmartRenderTest, public ::testing::WithParamInterface<host::WorldDepth> {
};

TEST_P(SmartRenderDepthTest, OneFrameFillsTheOutputAndChecksEveryLayerInOnce)
{
    mLayers.SetDepth(GetParam());
    host::SmartRenderFrame frame(mHost, mLayers);
    RenderFrame(frame);
    // Three pixel check-outs, each checked back in: the source once and the second layer's two
    // frames. There is also one output check-out.
    EXPECT_EQ(frame.PixelCheckoutCount(), 3);
    EXPECT_EQ(frame.PixelCheckinCount(), 3);
    EXPECT_EQ(frame.OutputCheckoutCount(), 1);
    ASSERT_NE(frame.Output(), nullptr);
    ExpectPicture(*frame.Output(), &mSource, false);
    // The file name carries the depth's enum value.
    WritePicture(*frame.Output(), "SmartRender" + std::to_string(static_cast<int>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Depths, SmartRenderDepthTest,
                         ::testing::Values(host::WorldDepth::Bits8, host::WorldDepth::Bits16,
                                           host::WorldDepth::Float));

// The draw record carries the pre-render's full size, the downsample, the output's place and the
// second layer's two gathered frames.
TEST_F(SmartRenderTest, TheDrawRecordDescribesTheOutput)
{
    mHost.InData().downsample_x = {1, 2};
    mHost.InData().downsample_y = {1, 4};
    Script().mOnDraw = [](const DrawInfo& drawInfo) {
        ASSERT_NE(drawInfo.mGatheredClips, nullptr);
        EXPECT_EQ(drawInfo.mGatheredClips->at(kSecondLayer).size(), 2u);
        EXPECT_EQ(drawInfo.mInputTextures.count(kSourceLayer), 1u);
        EXPECT_EQ((*drawInfo.mDrawData)["Stage"], "Draw");
    };
    host::SmartRenderFrame frame(mHost, mLayers);
    // The request {8, 4, 40, 20} gives an output of 32 by 16 pivoted at (8, 4). The scales are the
    // downsample factors 1/2 and 1/4, and the full size stays 128 by 128.
    RenderFrame(frame, {8, 4, 40, 20});
    const std::vector<RenderPluginScript::DrawCall> calls = Script().DrawCalls();
    ASSERT_EQ(calls.size(), 1u);
    const OutputInfo& output = calls[0].mOutput;
    EXPECT_EQ(output.mFullWidth, 128);
    EXPECT_EQ(output.mFullHeight, 128);
    EXPECT_FLOAT_EQ(output.mScaleX, 0.5f);
    EXPECT_FLOAT_EQ(output.mScaleY, 0.25f);
    EXPECT_EQ(output.mPivotX, 8);
    EXPECT_EQ(output.mPivotY, 4);
    EXPECT_EQ(output.mOutputWidth, 32);
    EXPECT_EQ(output.mOutputHeight, 16);
    EXPECT_EQ(output.mNativeOrigin, 1);
}

TEST_F(SmartRenderTest, FourThreadsRenderTheSameFrameAtOnce)
{
    mLayers.SetDepth(host::WorldDepth::Float);
    host::SmartRenderFrame reference(mHost, mLayers);
    RenderFrame(reference);
    // The single-threaded float render is the reference the four threads must match byte for byte.
    const std::vector<std::byte> expected = Rows(*reference.Output());

    std::vector<std::unique_ptr<host::SmartRenderFrame>> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(std::make_unique<host::SmartRenderFrame>(mHost, mLayers));
    }
    std::vector<PF_Err> results(frames.size(), PF_Err_NONE);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Each thread writes only its own result slot and frame, and the results are read only
        // after every join.
        threads.emplace_back([&, i] {
            results[i] = frames[i]->PreRender(kRequest);
            if (results[i] == PF_Err_NONE) {
                results[i] = frames[i]->Render();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(results[i], PF_Err_NONE) << "thread " << i;
        EXPECT_THAT(frames[i]->Audit(), IsEmpty());
        EXPECT_EQ(frames[i]->PixelCheckinCount(), 3);
        EXPECT_TRUE(Rows(*frames[i]->Output()) == expected) << "thread " << i;
    }
}

// A failure inside a tile reaches the host's message, and everything checked out is checked in.
TEST_F(SmartRenderTest, AFailingTileReachesTheHostsMessage)
{
    Script().mDraw = [](OwningPtr<render::CommandList>&, render::Device&, const DrawInfo&, render::Texture&) {
        // KO_FAIL inside the draw comes back as the internal-struct error, with its text in the
        // host's message.
        KO_FAIL("The tile failed on purpose");
    };
    host::SmartRenderFrame frame(mHost, mLayers);
    ASSERT_EQ(frame.PreRender(kRequest), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(frame.Render(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("The tile failed on purpose"));
    EXPECT_EQ(frame.PixelCheckinCount(), frame.PixelCheckoutCount());
    EXPECT_THAT(frame.Audit(), IsEmpty());
}

// The second layer's second frame cannot be checked out: the frame fails with the host's code and
// the pixels checked out before it go back.
TEST_F(SmartRenderTest, AFailedPixelCheckOutChecksTheOthersIn)
{
    // The second pixel check-out fails, so only the first is made and checked back in, and the
    // output is never checked out.
    mHost.GetFaults().FailCall("cb.checkout_layer_pixels", 2, PF_Err_OUT_OF_MEMORY);
    host::SmartRenderFrame frame(mHost, mLayers);
    ASSERT_EQ(frame.PreRender(kRequest), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(frame.Render(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(frame.PixelCheckoutCount(), 1);
    EXPECT_EQ(frame.PixelCheckinCount(), 1);
    EXPECT_EQ(frame.OutputCheckoutCount(), 0);
    EXPECT_THAT(frame.Audit(), IsEmpty());
}

TEST_F(SmartRenderTest, TheClassicRenderDrawsTheSamePicture)
{
    mLayers.SetDepth(host::WorldDepth::Float);
    host::World& output = mLayers.Keep(std::make_unique<host::World>(96, 64, host::WorldDepth::Float));
    // The classic render command draws into a kept 96 by 64 float world at both qualities. Each
    // quality must match the same expected picture, and parameter check-ins must balance
    // check-outs.
    for (const PF_Quality quality : {PF_Quality_HI, PF_Quality_LO}) {
        mHost.InData().quality = quality;
        ASSERT_EQ(mHost.Send(PF_Cmd_RENDER, nullptr, nullptr, output.Get()), PF_Err_NONE) << mHost.LastMessage();
        ExpectPicture(output, &mSource, false);
    }
    EXPECT_EQ(mLayers.ParamCheckinCount(), mLayers.ParamCheckoutCount());
}

// The request byte is left for a render at a tenth of the size or more, which takes it once and
// writes the dump into its own folder.
TEST_F(SmartRenderTest, ARenderStateDumpIsTakenOnlyAtOneTenthOrMore)
{
    // A stale input file and an unrelated note are placed in the inputs folder first. After the
    // dump the old tga is gone and Notes.txt remains.
    const std::filesystem::path folder = StateDump::Directory();
    const std::filesystem::path inputs = folder / "StateInputs";
    std::filesystem::create_directories(inputs);
    std::ofstream(inputs / "Earlier_0.tga") << "earlier";
    std::ofstream(inputs / "Notes.txt") << "kept";

    // CaptureRenderState leaves a request. At 1/20 the render is below a tenth, so it must leave
    // the request alone and write no dump.
    Script().mPlugin->CaptureRenderState();
    mHost.InData().downsample_x = {1, 20};
    mHost.InData().downsample_y = {1, 20};
    host::SmartRenderFrame preview(mHost, mLayers);
    RenderFrame(preview);
    EXPECT_FALSE(std::filesystem::exists(folder / "StateDump.kos"));

    mHost.InData().downsample_x = {1, 1};
    mHost.InData().downsample_y = {1, 1};
    host::SmartRenderFrame frame(mHost, mLayers);
    RenderFrame(frame);
    // The full-size render takes the request, clearing it, and writes the dump.
    EXPECT_FALSE(Script().mPlugin->TakeRenderStateRequest());

    const nlohmann::json dump = ReadJSON(folder / "StateDump.kos");
    EXPECT_EQ(dump["DrawInfo"]["mOutputInfo"]["mOutputWidth"], 96);
    // No depth is set in this test, so the layers' default 8-bit depth shows as U8.
    EXPECT_EQ(dump["ImageInfo"]["mChannelFormat"], "U8");
    EXPECT_EQ(dump["State"]["NeedCamera"], false);
    EXPECT_FALSE(dump["State"].contains("Camera"));
    EXPECT_EQ(dump["State"]["Draw"]["Stage"], "Draw");
    ASSERT_EQ(dump["InputClipRequests"].size(), 2u);
    // The dump keeps the second layer's name as it is. Its file names replace each '/' and '.'
    // with '_', so "Second/../Layer" becomes "Second____Layer", with .dat, .json and .tga files
    // for each frame.
    EXPECT_EQ(dump["InputClipRequests"][1]["Name"], "Second/../Layer");
    EXPECT_EQ(dump["InputClipRequests"][1]["Frames"], 2);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(inputs)) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ElementsAre("Notes.txt", "Parameter 1_0.dat", "Parameter 1_0.json", "Parameter 1_0.tga",
                                   "Second____Layer_0.dat", "Second____Layer_0.json", "Second____Layer_0.tga",
                                   "Second____Layer_1.dat", "Second____Layer_1.json", "Second____Layer_1.tga"));
    // The dump goes into StateDump::Directory(), not the working directory.
    EXPECT_FALSE(std::filesystem::exists("StateDump.kos"));
}

} // namespace
} // namespace ko::test
