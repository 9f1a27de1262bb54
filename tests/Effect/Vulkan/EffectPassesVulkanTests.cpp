/*
 * Tests the effect's radiance compute pass stage by stage on the Vulkan test device. PassRunner
 * uploads a scene and builds frame sizes and constants through the same packing the effect uses.
 * It then ping-pongs two seed textures for the jump flood and two radiance textures for the
 * cascades, mField and mCascade naming the one last written. Seeds must come first because it
 * resets mField, and cascades run from lastLevel down to 0, each reading the level above. The
 * tests compare the seed field, the flood, the top cascade's sky and level 0 with values worked
 * out on the CPU.
 */
#include "Effect/EffectParameters.h"
#include "Effect/Vulkan/EffectRenderer.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include "DrawSourceQuad.h"
#include "FrameSizes.h"
#include "PackedParameters.h"
#include "RadiancePass.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include <glm/geometric.hpp>
#include <glm/gtc/packing.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::Format;
using render::TextureUsage;

constexpr glm::vec4 kOpaqueWhiteColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kClear{0.0f};

// Runs the effect's compute passes one by one over a scene, as the frame recorder sequences them,
// and reads their textures back. Textures are single layers.
class PassRunner {
public:
    // The input keyed 0 is bound as the source texture and the one keyed 6 as the occlusion
    // texture.
    PassRunner(render::Device& device, const Scene& scene, const EffectParameters& parameters)
        : mDevice(device)
        , mPass(device)
        , mInputs(UploadScene(device, scene))
    {
        // Packing and then reading back the parameters gives the same constants the shader
        // receives in a real frame.
        const PackedEffectParameters packed(parameters);
        const CppParameters cpp = ReadCppParameters(packed.GetTable().blocks.at("CppParameters"));
        const AllParameters all = ReadAllParameters(packed.GetTable().blocks.at("AllParameters"));
        OutputInfo output;
        // The output is the whole frame rather than a tile, so one dispatch per pass covers it.
        output.mFullWidth = scene.source.width;
        output.mFullHeight = scene.source.height;
        output.mOutputWidth = scene.source.width;
        output.mOutputHeight = scene.source.height;
        // The device's maximum texture size bounds the sizes, and every texture here is a single
        // layer.
        mSizes = ComputeFrameSizes(output, false, cpp, device.mMaxTextureSize);
        mConstants = MakeConstants(mSizes, output, all, cpp, mInputs.at(0), mInputs.at(6));
        for (auto& texture : mSeeds) {
            texture = MakeTexture(device, "RC Distance Seeds", Format::RGBA32Float, mSizes.width, mSizes.height,
                                  TextureUsage::UnorderedAccess, 1, true);
        }
        // A radiance texture is baseTiles tiles of probes each way: the top cascade test reads
        // direction d in tile (d % n, d / n).
        const int32_t radianceWidth = mSizes.gridWidth * mSizes.baseTiles;
        const int32_t radianceHeight = mSizes.gridHeight * mSizes.baseTiles;
        for (auto& texture : mRadiance) {
            texture = MakeTexture(device, "RC Radiance", Format::RGBA16Float, radianceWidth, radianceHeight,
                                  TextureUsage::UnorderedAccess, 1, true);
        }
        mPass.SetSourceTexture(mInputs.at(0).mTexture);
        mPass.SetOcclusionTexture(mInputs.at(6).mTexture);
        // Linear filtering in both directions makes the source and occlusion sample bilinearly off
        // texel centres.
        mPass.SetSampler({render::Filter::Linear, render::Filter::Linear});
    }

    const FrameSizes& GetSizes() const { return mSizes; }

    void Seeds()
    {
        // Pass 0 writes the seeds into mSeeds[0]. mSeeds[1] and mRadiance[0] are bound only
        // because Dispatch throws when any texture is unset.
        mConstants.mPass = 0;
        Run(*mSeeds[0], *mSeeds[1], *mRadiance[0]);
        mField = 0;
    }

    void Flood(int32_t jump)
    {
        // Reads the current field, writes the other seed texture, then flips mField so it names
        // the one just written.
        mConstants.mPass = 1;
        mConstants.mJump = jump;
        Run(*mSeeds[1 - mField], *mSeeds[mField], *mRadiance[0]);
        mField = 1 - mField;
    }

    void FloodAll()
    {
        // GetJumpFloodSteps supplies the jumps for the working size, in the order the frame runs
        // them.
        for (int32_t jump : GetJumpFloodSteps(mSizes.width, mSizes.height)) {
            Flood(jump);
        }
    }

    // Writes the other radiance texture, reading the one the level above wrote.
    void Cascade(int32_t level)
    {
        // After a run from lastLevel down to 0, mCascade names the texture holding level 0.
        mConstants.mPass = 2;
        mConstants.mLevel = level;
        Run(*mRadiance[1 - mCascade], *mSeeds[mField], *mRadiance[mCascade]);
        mCascade = 1 - mCascade;
    }

    std::vector<glm::vec4> ReadField() { return ReadFloats(*mSeeds[mField]); }

    std::vector<glm::vec4> ReadCascade()
    {
        // Radiance is RGBA16Float: four 16-bit halves per texel, each unpacked to float.
        const std::vector<uint16_t> halves = FromBytes<uint16_t>(ReadTexture(mDevice, Queue(), *mRadiance[mCascade]));
        std::vector<glm::vec4> texels(halves.size() / 4);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            for (int c = 0; c < 4; ++c) {
                texels[i][c] = glm::unpackHalf1x16(halves[4 * i + static_cast<std::size_t>(c)]);
            }
        }
        return texels;
    }

    RadiancePass& GetPass() { return mPass; }
    render::Texture& GetSeeds(int index) { return *mSeeds[static_cast<std::size_t>(index)]; }

private:
    render::CommandQueue& Queue() { return *mDevice.GetCurrentThreadContext().mCommandQueue; }

    // Each pass is recorded, submitted and waited on by itself, so the next Run or a readback sees
    // finished results.
    void Run(render::Texture& destination, render::Texture& field, render::Texture& cascade)
    {
        render::Device::ThreadContext& context = mDevice.GetCurrentThreadContext();
        auto list = Queue().CreateCommandList("Pass");
        list->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());
        {
            ResourceTransitions transitions(*list);
            mPass.SetDestination(&destination);
            mPass.SetFieldTexture(&field);
            mPass.SetCascadeTexture(&cascade);
            mPass.SetConstants(mConstants);
            // The dispatch is sized by the destination texture.
            mPass.Dispatch(transitions, destination.mDescription.width, destination.mDescription.height, 1);
        }
        ExecuteAndWait(Queue(), *list);
    }

    std::vector<glm::vec4> ReadFloats(render::Texture& texture)
    {
        const std::vector<float> floats = FromBytes<float>(ReadTexture(mDevice, Queue(), texture));
        std::vector<glm::vec4> texels(floats.size() / 4);
        // The copy relies on glm::vec4 being four tightly packed floats.
        std::memcpy(texels.data(), floats.data(), floats.size() * sizeof(float));
        return texels;
    }

    render::Device& mDevice;
    RadiancePass mPass;
    std::unordered_map<int32_t, InputClipTexture> mInputs;
    FrameSizes mSizes;
    DrawSourceQuadConstants mConstants{};
    std::array<OwningPtr<render::Texture>, 2> mSeeds;
    std::array<OwningPtr<render::Texture>, 2> mRadiance;
    int mField = 0;
    int mCascade = 0;
};

class EffectPassesTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        // Makes the device's high-quality thread context current for the test, since PassRunner
        // reads its queue and heaps.
        mGuard = std::make_unique<render::CurrentThreadContextGuard>(GetDevice(), render::kContextKindHighQuality);
    }

    void TearDown() override
    {
        // The runner and its textures go before the context guard, and both go before the device's
        // teardown.
        mRunner.reset();
        mGuard.reset();
        VulkanTest::TearDown();
    }

    PassRunner& Run(const Scene& scene, const EffectParameters& parameters = {})
    {
        mRunner = std::make_unique<PassRunner>(GetDevice(), scene, parameters);
        return *mRunner;
    }

    // A default Picture as occlusion means the scene has no occlusion layer.
    static Scene EmptyScene(int32_t width, int32_t height) { return {Picture(width, height), {}, {0, 0}}; }

    std::unique_ptr<render::CurrentThreadContextGuard> mGuard;
    std::unique_ptr<PassRunner> mRunner;
};

TEST_F(EffectPassesTest, JumpFloodFindsTheNearestSeedOfARandomScene)
{
    constexpr int32_t kSize = 64;
    Scene scene = EmptyScene(kSize, kSize);
    // The fixed seed makes the scene the same on every run; one pixel in 50 becomes a seed, about
    // 82 of 4096.
    std::mt19937 random(20261214);
    std::vector<glm::vec2> seeds;
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            if (random() % 50 == 0) {
                scene.source.At(x, y) = kOpaqueWhiteColour;
                seeds.emplace_back(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            }
        }
    }
    ASSERT_GT(seeds.size(), 40u);
    PassRunner& runner = Run(scene);
    runner.Seeds();
    runner.FloodAll();
    const std::vector<glm::vec4> field = runner.ReadField();
    // The flood may miss the nearest seed where two seeds are almost as near, as jump floods do:
    // rarely, and then for one less than a pixel farther.
    int missed = 0;
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            const glm::vec2 centre(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            float nearest = 1e30f;
            for (const glm::vec2& seed : seeds) {
                nearest = std::min(nearest, glm::distance(seed, centre));
            }
            const glm::vec4& texel = field[static_cast<std::size_t>(y * kSize + x)];
            const std::string where = "texel " + std::to_string(x) + ", " + std::to_string(y);
            // After the flood every texel has found an emitter seed: seed flag 1, occluder flag 0.
            EXPECT_EQ(glm::vec2(texel.z, texel.w), glm::vec2(1.0f, 0.0f)) << where;
            EXPECT_NE(std::find(seeds.begin(), seeds.end(), glm::vec2(texel)), seeds.end()) << where;
            const float found = glm::distance(glm::vec2(texel), centre);
            // A miss is allowed only when it is less than a pixel farther than the true nearest
            // seed.
            EXPECT_LT(found, nearest + 1.0f) << where;
            missed += found > nearest ? 1 : 0;
        }
    }
    // 4096 / 1000 allows at most 4 texels that miss the nearest seed.
    EXPECT_LE(missed, kSize * kSize / 1000);
}

// Without seeds, the seed pass writes each texel's own centre with both flags 0, as (2.5, 1.5, 0,
// 0) at texel (2, 1); one flood step then leaves every texel zero, meaning no seed found.
TEST_F(EffectPassesTest, AnEmptySceneHasNoSeedsBeforeOrAfterTheFlood)
{
    PassRunner& runner = Run(EmptyScene(5, 3));
    runner.Seeds();
    std::vector<glm::vec4> field = runner.ReadField();
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(field[static_cast<std::size_t>(y * 5 + x)],
                      glm::vec4(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f, 0.0f));
        }
    }
    runner.Flood(4);
    for (const glm::vec4& texel : runner.ReadField()) {
        EXPECT_EQ(texel, glm::vec4(0.0f));
    }
}

// An occluder texel is both a seed and an occluder, so both flags are 1 at its centre.
TEST_F(EffectPassesTest, AnOpaqueOcclusionLayerMakesEveryTexelAnOccluderAtItsCentre)
{
    Scene scene = EmptyScene(6, 4);
    scene.occlusion = Picture(6, 4, kOpaqueWhiteColour);
    PassRunner& runner = Run(scene);
    runner.Seeds();
    const std::vector<glm::vec4> field = runner.ReadField();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(field[static_cast<std::size_t>(y * 6 + x)],
                      glm::vec4(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 1.0f, 1.0f));
        }
    }
}

TEST_F(EffectPassesTest, SeedsFollowTheAlphaAndLightingThresholds)
{
    // Columns: alpha at the threshold, just below it, a dark and a bright opaque pixel; an occlusion
    // layer half as wide as the scene covers the first two columns only.
    Scene scene = EmptyScene(4, 1);
    // Alpha 0.75 seeds and 0.74 does not, so the default alpha threshold lies between them.
    scene.source.At(0, 0) = {1.0f, 1.0f, 1.0f, 0.75f};
    scene.source.At(1, 0) = {1.0f, 1.0f, 1.0f, 0.74f};
    scene.source.At(2, 0) = {0.05f, 0.05f, 0.05f, 1.0f};
    scene.source.At(3, 0) = {0.5f, 0.5f, 0.5f, 1.0f};
    struct Case {
        int32_t mode;
        bool occlusion;
        std::array<glm::vec2, 4> flags; // seed, occluder
    };
    // In alpha mode the dark opaque pixel seeds; in brightness mode it does not. An occluder seeds
    // whatever its alpha, as the 0.74 column shows.
    for (const Case& c : {Case{0, false, {{{1, 0}, {0, 0}, {1, 0}, {1, 0}}}},
                          Case{1, false, {{{1, 0}, {0, 0}, {0, 0}, {1, 0}}}},
                          Case{1, true, {{{1, 1}, {1, 1}, {0, 0}, {1, 0}}}}}) {
        SCOPED_TRACE(c.occlusion ? "with occlusion" : c.mode == 0 ? "alpha mode" : "brightness mode");
        // The 2 x 1 occlusion layer covers columns 0 and 1 only; columns 2 and 3 keep the source's
        // flags.
        scene.occlusion = c.occlusion ? Picture(2, 1, kOpaqueWhiteColour) : Picture();
        EffectParameters parameters;
        parameters.lightingMode = c.mode;
        PassRunner& runner = Run(scene, parameters);
        runner.Seeds();
        const std::vector<glm::vec4> field = runner.ReadField();
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(glm::vec2(field[static_cast<std::size_t>(x)].z, field[static_cast<std::size_t>(x)].w),
                      c.flags[static_cast<std::size_t>(x)])
                << "pixel " << x;
        }
    }
}

// Texel 0: the occluder at source (0, 0) gives centre (0.5, 0.5) / 4 = (0.125, 0.125). It wins
// even though the emitter at (1.5, 1.5) / 4 = 0.375 lies 0.125 from the working centre 0.5 against
// the occluder's 0.375. Texel 1: the emitter at (6.5, 2.5) / 4 = (1.625, 0.625) is 0.18 from (1.5,
// 0.5), nearer than (1.125, 0.125) at 0.53.
TEST_F(EffectPassesTest, AWorkingPixelOverSeveralSourcePixelsPrefersAnOccluder)
{
    // At a quarter of the resolution each working pixel covers 4 x 4 source pixels. In the first,
    // an emitter lies next to its centre and an occluder in its corner; the second holds two
    // emitters, of which the nearer wins.
    Scene scene = EmptyScene(8, 4);
    scene.source.At(1, 1) = kOpaqueWhiteColour;
    scene.occlusion = Picture(8, 4);
    scene.occlusion.At(0, 0) = kOpaqueWhiteColour;
    scene.source.At(4, 0) = kOpaqueWhiteColour;
    scene.source.At(6, 2) = kOpaqueWhiteColour;
    EffectParameters parameters;
    parameters.workingResolution = 2;
    PassRunner& runner = Run(scene, parameters);
    ASSERT_EQ(runner.GetSizes().width, 2);
    runner.Seeds();
    const std::vector<glm::vec4> field = runner.ReadField();
    EXPECT_EQ(field[0], glm::vec4(0.125f, 0.125f, 1.0f, 1.0f));
    EXPECT_EQ(field[1], glm::vec4(1.625f, 0.625f, 1.0f, 0.0f));
}

// Dispatch and Draw throw an Exception naming the first root texture not yet set; each step sets
// one more.
TEST_F(EffectPassesTest, PassesRecordedWithoutTheirTexturesNameTheMissingOne)
{
    RadiancePass pass(GetDevice());
    auto texture = MakeTexture(GetDevice(), "Texture", Format::RGBA32Float, 4, 4, TextureUsage::UnorderedAccess, 1,
                               true);
    auto list = GetDevice().GetCurrentThreadContext().mCommandQueue->CreateCommandList("Missing");
    ResourceTransitions transitions(*list);
    pass.SetSourceTexture(texture.get());
    pass.SetOcclusionTexture(texture.get());
    EXPECT_THAT([&] { pass.Dispatch(transitions, 4, 4, 1); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter FieldTexture was not set")));
    pass.SetFieldTexture(texture.get());
    EXPECT_THAT([&] { pass.Dispatch(transitions, 4, 4, 1); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter CascadeTexture was not set")));

    DrawSourceQuad quad(GetDevice());
    auto target = MakeTexture(GetDevice(), "Target", Format::RGBA32Float, 4, 4,
                              TextureUsage::RenderTargetUnorderedAccess);
    quad.mColorAttachments = {{target.get()}};
    quad.SetSourceTexture(texture.get());
    quad.SetOcclusionTexture(texture.get());
    quad.SetCascadeTexture(texture.get());
    EXPECT_THAT([&] { quad.Draw(transitions, 0, 3); },
                ThrowsMessage<Exception>(HasSubstr("Root parameter FieldTexture was not set")));
}

// The sky and sun of one sub-direction as the cascades define it, in double precision.
glm::dvec3 SkyRadiance(const DrawSourceQuadConstants& k, double phi, double n)
{
    const double pi = 3.14159265358979;
    // Each of the 4n^2 sub-directions spans delta radians: n = 2 gives 16 of pi / 8.
    const double delta = 2.0 * pi / (4.0 * n * n);
    const double a = phi - 0.5 * delta;
    const double b = a + delta;
    // The mean of sin over [a, b] is (cos a - cos b) / delta, so sky is 1 minus half that mean.
    const double sky = 1.0 - 0.5 * (std::cos(a) - std::cos(b)) / delta;
    const double s = k.mSunSharpness;
    // Wraps the interval's start relative to the sun angle into [-pi, pi).
    double alpha = std::fmod(a + pi - k.mSunAngle, 2.0 * pi);
    alpha = (alpha < 0.0 ? alpha + 2.0 * pi : alpha) - pi;
    const double beta = alpha + delta;
    // The sun lobe 1 / (1 + (s x)^2) integrates to atan(s x) / s; an interval that crosses pi has
    // its part beyond pi wrapped round to start at -pi.
    double integral = std::atan(s * std::min(beta, pi)) - std::atan(s * alpha);
    if (beta > pi) {
        integral += std::atan(s * (beta - 2.0 * pi)) + std::atan(s * pi);
    }
    // Dividing by s times delta turns the integral into the interval's mean, scaled by the sun's
    // normalisation.
    const double sun = k.mSunNormalization / (s * delta) * integral;
    return glm::dvec3(k.mSkyRadiance) * sky + glm::dvec3(k.mSunRadiance) * std::max(sun, 0.0);
}

// Every level of an empty scene holds no light and alpha 1 at every texel.
TEST_F(EffectPassesTest, CascadesOfAnEmptySceneAreDarkAndOpenAtEveryLevel)
{
    PassRunner& runner = Run(EmptyScene(24, 20));
    runner.Seeds();
    runner.FloodAll();
    for (int32_t level = runner.GetSizes().lastLevel; level >= 0; --level) {
        runner.Cascade(level);
        for (const glm::vec4& texel : runner.ReadCascade()) {
            ASSERT_EQ(texel, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) << "level " << level;
        }
    }
}

TEST_F(EffectPassesTest, TheTopCascadeHoldsTheSkyOfItsFourSubDirections)
{
    EffectParameters parameters;
    parameters.skyEnabled = true;
    parameters.angularQuality = 0;
    PassRunner& runner = Run(EmptyScene(16, 16), parameters);
    const FrameSizes& sizes = runner.GetSizes();
    runner.Seeds();
    runner.FloodAll();
    runner.Cascade(sizes.lastLevel);
    const std::vector<glm::vec4> top = runner.ReadCascade();
    // n is baseTiles << lastLevel tiles per side, and each tile holds the grid shifted right by
    // lastLevel; e.g. baseTiles 2 at lastLevel 1 gives n = 4, so 16 directions of 4 sub-directions
    // each.
    const int32_t n = sizes.baseTiles << sizes.lastLevel;
    const int32_t gridWidth = sizes.gridWidth >> sizes.lastLevel;
    const int32_t gridHeight = sizes.gridHeight >> sizes.lastLevel;
    const int32_t width = sizes.gridWidth * sizes.baseTiles;
    DrawSourceQuadConstants constants;
    {
        const PackedEffectParameters packed(parameters);
        OutputInfo output;
        output.mFullWidth = 16;
        output.mFullHeight = 16;
        // The empty input textures leave the constants for sky and sun, which is all SkyRadiance
        // reads.
        constants = MakeConstants(sizes, output, ReadAllParameters(packed.GetTable().blocks.at("AllParameters")),
                                  ReadCppParameters(packed.GetTable().blocks.at("CppParameters")), {}, {});
    }
    for (int32_t direction = 0; direction < n * n; ++direction) {
        glm::dvec3 expected(0.0);
        for (int k = 0; k < 4; ++k) {
            // Centre of sub-direction k of the direction: phi = (4d + k + 0.5) * 2 pi / (4n^2).
            const double phi = (4.0 * direction + k + 0.5) * 2.0 * 3.14159265358979 / (4.0 * n * n);
            expected += 0.25 * SkyRadiance(constants, phi, n);
        }
        const int32_t x = direction % n * gridWidth;
        const int32_t y = direction / n * gridHeight;
        const glm::vec4& texel = top[static_cast<std::size_t>(y * width + x)];
        for (int c = 0; c < 3; ++c) {
            // The tolerance is 2e-3 absolute for values up to 1 and relative above.
            EXPECT_NEAR(texel[c], expected[c], 2e-3 * std::max(1.0, expected[c])) << "direction " << direction;
        }
        EXPECT_EQ(texel.a, 1.0f);
    }
    // Every probe of a direction sees the same sky.
    for (int32_t y = 0; y < gridHeight * n; ++y) {
        for (int32_t x = 0; x < gridWidth * n; ++x) {
            const glm::vec4& corner = top[static_cast<std::size_t>(y / gridHeight * gridHeight * width +
                                                                    x / gridWidth * gridWidth)];
            EXPECT_EQ(top[static_cast<std::size_t>(y * width + x)], corner);
        }
    }
}

TEST_F(EffectPassesTest, ProbesInsideAnOccluderAreDarkAndInsideAnEmitterTakeItsLight)
{
    // An occluder fills the left half, an emitter the right half.
    Scene scene = EmptyScene(16, 8);
    scene.occlusion = Picture(16, 8);
    scene.occlusion.FillRect(0, 0, 8, 8, kOpaqueWhiteColour);
    scene.source.FillRect(8, 0, 16, 8, {0.8f, 0.5f, 0.2f, 1.0f});
    EffectParameters parameters;
    parameters.angularQuality = 0;
    parameters.emissionThreshold = 0.1f;
    parameters.intensity = 2.0f;
    PassRunner& runner = Run(scene, parameters);
    const FrameSizes& sizes = runner.GetSizes();
    runner.Seeds();
    runner.FloodAll();
    for (int32_t level = sizes.lastLevel; level >= 0; --level) {
        runner.Cascade(level);
    }
    const std::vector<glm::vec4> level0 = runner.ReadCascade();
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const glm::vec4& texel = level0[static_cast<std::size_t>(y * sizes.gridWidth + x)];
            // An emitter probe takes (0.8, 0.5, 0.2) less the 0.1 threshold, times 2: (1.4, 0.8,
            // 0.2) with alpha 0. An occluder probe is all zero.
            const glm::vec4 expected = x < 8 ? glm::vec4(0.0f) : glm::vec4(1.4f, 0.8f, 0.2f, 0.0f);
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(texel[c], expected[c], 2e-3f) << "probe (" << x << ", " << y << ")";
            }
        }
    }
}

} // namespace
} // namespace ko::test
