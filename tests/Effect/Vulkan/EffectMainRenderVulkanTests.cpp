#include "Effect/Vulkan/EffectMainRenderer.h"
#include "Effect/EffectParameters.h"
#include "Effect/Vulkan/Scene.h"

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace ko::test {
namespace {

using ::testing::IsEmpty;

constexpr int32_t kSize = 128;
constexpr glm::vec4 kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

float MaxChannel(const glm::vec4& pixel)
{
    return std::max({pixel.r, pixel.g, pixel.b});
}

void ExpectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance, const std::string& what)
{
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
    }
}

std::string PixelName(int32_t x, int32_t y)
{
    return "pixel " + std::to_string(x) + ", " + std::to_string(y);
}

Scene EmptyScene(int32_t width = kSize, int32_t height = kSize)
{
    return {Picture(width, height), {}, {0, 0}};
}

EffectParameters LightOnly()
{
    EffectParameters parameters;
    parameters.drawSource = false;
    return parameters;
}

// Scenes rendered by the effect as the host runs it: one frame of smart rendering per scene, with
// the parameters set in the host's store, into a host world of 32-bit floats. The tests share one
// effect instance, which renders their frames one after another as a host does; every frame's
// books must balance, the validation layer stay silent and the host's books balance at the end.
class EffectMainRenderTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { CloseRenderer(); }

    void TearDown() override
    {
        if (sRenderer) {
            EXPECT_THAT(sRenderer->TakeProblems(), IsEmpty());
        }
    }

    // The shared instance, set up on first use.
    static EffectMainRenderer& Renderer()
    {
        if (!sRenderer) {
            sRenderer = std::make_unique<EffectMainRenderer>();
        }
        return *sRenderer;
    }

    static void CloseRenderer()
    {
        if (sRenderer) {
            EXPECT_THAT(sRenderer->Close(), IsEmpty());
            sRenderer.reset();
        }
    }

    // Renders and writes the picture as <name>.png.
    static Picture Render(const std::string& name, const Scene& scene, const EffectParameters& parameters,
                          EffectMainRenderer& renderer = Renderer())
    {
        Picture picture = renderer.Render(scene, parameters);
        WritePng(picture, name);
        return picture;
    }

    static inline std::unique_ptr<EffectMainRenderer> sRenderer;
};

TEST_F(EffectMainRenderTest, LightInsideAnEmitterIsItsColourLessTheThresholdTimesTheIntensity)
{
    Scene scene = EmptyScene();
    scene.source.FillDisk({64.0f, 64.0f}, 24.0f, {0.8f, 0.5f, 0.2f, 1.0f});
    EffectParameters parameters = LightOnly();
    parameters.emissionThreshold = 0.1f;
    parameters.intensity = 2.0f;
    const Picture picture = Render("EmitterInside", scene, parameters);
    for (int32_t y = 48; y < 80; ++y) {
        for (int32_t x = 48; x < 80; ++x) {
            ExpectNear(picture.At(x, y), {1.4f, 0.8f, 0.2f, 1.0f}, 3e-3f, PixelName(x, y));
        }
    }
}

TEST_F(EffectMainRenderTest, RadianceBeyondTheHalfFloatRangeIsClampedNotInfinite)
{
    // A bright floating-point source at the highest intensity emits 80000, more than a half float holds.
    Scene scene = EmptyScene(32, 32);
    scene.source.FillDisk({16.0f, 16.0f}, 6.0f, {4000.0f, 1.0f, 0.0f, 1.0f});
    EffectParameters parameters = LightOnly();
    parameters.intensity = 20.0f;
    const Picture picture = Render("HalfFloatOverflow", scene, parameters);
    for (const glm::vec4& pixel : picture.pixels) {
        ASSERT_TRUE(std::isfinite(pixel.r) && std::isfinite(pixel.g) && std::isfinite(pixel.b));
    }
    ExpectNear(picture.At(16, 16), {65504.0f, 20.0f, 0.0f, 1.0f}, 1e-2f, "inside the emitter");

    // An infinite colour times an intensity of 0 is no number; the light keeps none of it.
    scene.source.FillDisk({16.0f, 16.0f}, 6.0f, {std::numeric_limits<float>::infinity(), 1.0f, 0.0f, 1.0f});
    parameters.intensity = 0.0f;
    const Picture dark = Render("HalfFloatNaN", scene, parameters);
    for (const glm::vec4& pixel : dark.pixels) {
        ASSERT_EQ(pixel, kOpaqueBlack);
    }
}

TEST_F(EffectMainRenderTest, LightFallsOffWithDistanceAndIsSymmetricAroundADisk)
{
    Scene scene = EmptyScene();
    scene.source.FillDisk({64.0f, 64.0f}, 8.0f, kOpaqueWhite);
    const Picture picture = Render("DiskFalloff", scene, {});
    float previous = 2.0f;
    for (int32_t d : {12, 20, 32, 48, 60}) {
        SCOPED_TRACE(d);
        // Pixel centres at the same distance from the disk's centre on the four axes.
        const float right = picture.At(64 + d, 64).r;
        const float left = picture.At(63 - d, 64).r;
        const float down = picture.At(64, 64 + d).r;
        const float up = picture.At(64, 63 - d).r;
        EXPECT_GT(right, 0.0f);
        EXPECT_LT(right, previous);
        for (float other : {left, down, up}) {
            EXPECT_NEAR(other, right, 0.01f * right);
        }
        previous = right;
    }
    EXPECT_EQ(picture.At(64, 64), kOpaqueWhite);
}

TEST_F(EffectMainRenderTest, AnOccluderCastsAShadowDarkerOnItsFarSide)
{
    Scene scene = EmptyScene();
    scene.source.FillDisk({32.0f, 64.0f}, 8.0f, kOpaqueWhite);
    scene.occlusion = Picture(kSize, kSize);
    scene.occlusion.FillRect(60, 36, 68, 92, kOpaqueWhite);
    const Picture picture = Render("DiskBesideWall", scene, {});
    const float nearSide = picture.At(54, 64).r;
    const float farSide = picture.At(76, 64).r;
    // As far from the disk as the far side, in the open.
    const float open = picture.At(32, 64 - 44).r;
    EXPECT_LT(farSide, 0.5f * nearSide);
    EXPECT_LT(farSide, 0.5f * open);
    EXPECT_EQ(picture.At(64, 64), kOpaqueBlack) << "nothing lights the wall's inside";
}

TEST_F(EffectMainRenderTest, TheSunLightsFromItsAngle)
{
    Scene scene = EmptyScene();
    scene.occlusion = Picture(kSize, kSize);
    scene.occlusion.FillRect(56, 56, 72, 72, kOpaqueWhite);
    EffectParameters parameters = LightOnly();
    parameters.skyEnabled = true;
    parameters.skyIntensity = 0.0f;
    // The default angle puts the sun up and to the left; a half turn more puts it down and right.
    const Picture upLeft = Render("SunUpLeft", scene, parameters);
    parameters.sunAngle += 3.1415927f;
    const Picture downRight = Render("SunDownRight", scene, parameters);
    const auto brightness = [](const Picture& picture, int32_t x, int32_t y) { return MaxChannel(picture.At(x, y)); };
    EXPECT_GT(brightness(upLeft, 52, 52), 3.0f * brightness(upLeft, 76, 76));
    EXPECT_GT(brightness(downRight, 76, 76), 3.0f * brightness(downRight, 52, 52));
    // Pixels (52, 52) and (75, 75) swap under the half turn that swaps the two suns.
    EXPECT_NEAR(brightness(upLeft, 52, 52), brightness(downRight, 75, 75), 0.02f * brightness(upLeft, 52, 52));
    // The sun's colour (1, 0.7, 0.1), as the host's 8-bit colour holds it.
    const glm::vec4 lit = upLeft.At(10, 10);
    EXPECT_NEAR(lit.g / lit.r, 178.0f / 255.0f, 0.01f);
    EXPECT_NEAR(lit.b / lit.r, 25.0f / 255.0f, 0.01f);
}

TEST_F(EffectMainRenderTest, SkyOnlyLightsEveryPixelAlikeAndHdrCompressionMapsOneToAbout0749)
{
    const Scene scene = EmptyScene();
    EffectParameters parameters = LightOnly();
    parameters.skyEnabled = true;
    parameters.skyColor = glm::vec3(1.0f);
    parameters.sunIntensity = 0.0f;
    const Picture plain = Render("SkyOnly", scene, parameters);
    parameters.hdrLightingCompression = 1.0f;
    const Picture compressed = Render("SkyOnlyCompressed", scene, parameters);
    const float expected = 1.0f / std::pow(2.0f, 1.0f / 2.4f);
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
        ExpectNear(plain.pixels[i], plain.pixels[0], 1e-5f, "pixel " + std::to_string(i));
        ExpectNear(compressed.pixels[i], glm::vec4(glm::vec3(expected), 1.0f), 3e-3f, "pixel " + std::to_string(i));
    }
    ExpectNear(plain.pixels[0], glm::vec4(1.0f), 3e-3f, "sky light");
}

TEST_F(EffectMainRenderTest, OpaqueAndTransparentBackgrounds)
{
    Scene scene = EmptyScene();
    scene.source.FillDisk({48.0f, 64.0f}, 16.0f, {0.9f, 0.6f, 0.3f, 1.0f});
    const Picture light = Render("BackgroundLight", scene, LightOnly());
    const Picture opaque = Render("BackgroundOpaque", scene, {});
    EffectParameters parameters;
    parameters.transparentBackground = true;
    const Picture transparent = Render("BackgroundTransparent", scene, parameters);
    for (std::size_t i = 0; i < opaque.pixels.size(); ++i) {
        EXPECT_EQ(opaque.pixels[i].a, 1.0f);
    }
    ExpectNear(transparent.At(48, 64), {0.9f, 0.6f, 0.3f, 1.0f}, 1e-4f, "inside the source");
    for (glm::ivec2 p : {glm::ivec2(80, 64), glm::ivec2(120, 120), glm::ivec2(4, 4)}) {
        const glm::vec4 lit = light.At(p.x, p.y);
        const glm::vec4 pixel = transparent.At(p.x, p.y);
        EXPECT_NEAR(pixel.a, std::min(MaxChannel(lit), 1.0f), 1e-4f) << PixelName(p.x, p.y);
        // Unmultiplied by the conversion: colour × alpha is the light.
        ExpectNear(glm::vec4(glm::vec3(pixel) * pixel.a, 0.0f), glm::vec4(glm::vec3(lit), 0.0f), 1e-4f,
                   PixelName(p.x, p.y));
    }
    const Picture nothing = Render("BackgroundTransparentEmpty", EmptyScene(16, 16), parameters);
    for (const glm::vec4& pixel : nothing.pixels) {
        EXPECT_EQ(pixel, glm::vec4(0.0f));
    }
}

TEST_F(EffectMainRenderTest, BrightnessModeDrawsDarkSourcesUnderTheLight)
{
    Scene scene = EmptyScene();
    const glm::vec4 bright{0.9f, 0.8f, 0.7f, 1.0f};
    const glm::vec4 dark{0.05f, 0.05f, 0.08f, 1.0f};
    scene.source.FillDisk({40.0f, 64.0f}, 12.0f, bright);
    scene.source.FillDisk({88.0f, 64.0f}, 12.0f, dark);
    EffectParameters parameters = LightOnly();
    parameters.lightingMode = 1;
    const Picture light = Render("BrightnessLight", scene, parameters);
    parameters.drawSource = true;
    const Picture picture = Render("BrightnessTwoEmitters", scene, parameters);
    ExpectNear(picture.At(40, 64), bright, 1e-4f, "the bright emitter covers its light");
    const glm::vec4 underLight = dark + glm::vec4(glm::vec3(light.At(88, 64)), 0.0f);
    ExpectNear(picture.At(88, 64), underLight, 1e-4f, "the dark disk gets the light added");
    EXPECT_GT(light.At(88, 64).r, 0.05f) << "the bright disk lights the dark one";
    EXPECT_LT(light.At(88, 64).r, light.At(40, 64).r) << "the dark disk emits nothing of its own";
}

TEST_F(EffectMainRenderTest, FixingAlphaEdgesChangesOnlySemiTransparentPixels)
{
    Scene scene = EmptyScene();
    scene.source.FillDisk({24.0f, 24.0f}, 12.0f, kOpaqueWhite);
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            const float r = std::hypot(static_cast<float>(x) + 0.5f - 80.0f, static_cast<float>(y) + 0.5f - 80.0f);
            const float alpha = std::clamp((28.0f - r) / 12.0f, 0.0f, 1.0f);
            if (alpha > 0.0f) {
                scene.source.At(x, y) = {0.2f, 0.3f, 0.9f, alpha};
            }
        }
    }
    // Without anti-aliasing every pixel samples the layer at its centre only.
    EffectParameters parameters;
    parameters.antiAliasing = false;
    const Picture plain = Render("SoftEdges", scene, parameters);
    parameters.fixAlphaEdges = true;
    const Picture fixed = Render("SoftEdgesFixed", scene, parameters);
    int changed = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
        const float alpha = scene.source.pixels[i].a;
        if (alpha == 0.0f || alpha == 1.0f) {
            // Bilinear sampling reaches a pixel's neighbours only off its centre.
            ExpectNear(fixed.pixels[i], plain.pixels[i], 1e-6f, "pixel " + std::to_string(i));
        } else if (glm::any(glm::greaterThan(glm::abs(fixed.pixels[i] - plain.pixels[i]), glm::vec4(1e-4f)))) {
            ++changed;
        }
    }
    EXPECT_GT(changed, 0);
}

TEST_F(EffectMainRenderTest, PreviewShowsWhatTakesPartInTheLighting)
{
    Scene scene = EmptyScene();
    const glm::vec4 emitter{0.9f, 0.5f, 0.1f, 1.0f};
    scene.source.FillRect(80, 16, 112, 48, emitter);
    scene.occlusion = Picture(kSize, kSize);
    scene.occlusion.FillRect(0, 80, 48, 128, kOpaqueWhite);
    // Without anti-aliasing the output is the full size the checker's squares are measured in.
    EffectParameters parameters;
    parameters.previewLightingArea = true;
    parameters.antiAliasing = false;
    const Picture picture = Render("Preview", scene, parameters);
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            const float g = (x / 8 + y / 8) % 2 == 0 ? 0.12f : 0.2f;
            const glm::vec3 base(g);
            glm::vec3 expected = base + 0.45f * (glm::vec3(0.0f, 0.8f, 1.0f) - base);
            if (x >= 80 && x < 112 && y >= 16 && y < 48) {
                expected = glm::vec3(emitter);
            } else if (x < 48 && y >= 80) {
                expected = base;
            }
            ExpectNear(picture.At(x, y), glm::vec4(expected, 1.0f), 1e-5f, PixelName(x, y));
        }
    }
}

TEST_F(EffectMainRenderTest, AnAsymmetricSceneKeepsItsOrientation)
{
    // An L along the top and left edges.
    Scene scene = EmptyScene();
    scene.source.FillRect(0, 0, 128, 8, kOpaqueWhite);
    scene.source.FillRect(0, 0, 8, 80, kOpaqueWhite);
    const Picture picture = Render("Asymmetric", scene, LightOnly());
    // Inside the emitter the light is its colour; a flip of either axis would move the bars.
    EXPECT_NEAR(picture.At(2, 60).r, 1.0f, 3e-3f);
    EXPECT_NEAR(picture.At(60, 2).r, 1.0f, 3e-3f);
    EXPECT_LT(picture.At(124, 60).r, 0.5f);
    EXPECT_LT(picture.At(60, 124).r, 0.5f);
    EXPECT_GT(picture.At(64, 20).r, 2.0f * picture.At(64, 106).r);
    EXPECT_GT(picture.At(20, 60).r, 1.3f * picture.At(106, 60).r);
}

TEST_F(EffectMainRenderTest, TilesAndLayersOfALowerMaximumTextureSizeGiveTheSamePicture)
{
    Scene scene = EmptyScene();
    scene.source.FillDisk({40.0f, 60.0f}, 14.0f, {1.0f, 0.8f, 0.4f, 1.0f});
    scene.source.FillRect(88, 88, 120, 100, {0.3f, 0.6f, 1.0f, 0.9f});
    scene.occlusion = Picture(kSize, kSize);
    scene.occlusion.FillRect(68, 20, 76, 80, kOpaqueWhite);
    EffectParameters parameters;
    parameters.skyEnabled = true;
    parameters.skyIntensity = 0.2f;
    parameters.sunIntensity = 1.0f;
    parameters.antiAliasing = false;
    const Picture whole = Render("TilesWhole", scene, parameters);

    // Tiles of 80 and 48 pixels each way, seed textures of 2 x 2 layers, radiance textures of 4 x 4
    // and layers split into atlas parts. The plug-in is one per process: the shared instance goes
    // first.
    CloseRenderer();
    EffectMainRenderer lowered(80);
    const Picture tiled = Render("TilesLowered", scene, parameters, lowered);
    EXPECT_THAT(lowered.Close(), IsEmpty());
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
        ExpectNear(tiled.pixels[i], whole.pixels[i], 1e-4f, "pixel " + std::to_string(i));
    }
}

} // namespace
} // namespace ko::test
