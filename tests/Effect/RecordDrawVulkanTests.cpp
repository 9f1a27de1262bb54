/*
 * Renders small synthetic scenes through EffectRenderer on a Vulkan device and checks the pixels
 * against values traced from the parameters. Covered are emitter colour, half-float overflow,
 * falloff and its symmetry, shadows, the sun's direction, sky light and HDR compression,
 * backgrounds, brightness mode, alpha edge fixing, preview, pixel-centre sampling, orientation,
 * and agreement between tiled and whole renders. SetUp makes the current-thread context guard
 * before the renderer, and TearDown destroys them in reverse order. Every render is also written
 * as a PNG named after its scene.
 */
#include "Effect/EffectParameters.h"
#include "Effect/EffectRenderer.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include "RecordDraw.h"

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/DeviceCache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ko::test {
namespace {

constexpr glm::vec4 kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};

float MaxChannel(const glm::vec4& pixel)
{
    // Only the colour channels count; alpha is ignored.
    return std::max({pixel.r, pixel.g, pixel.b});
}

// Compares channel by channel, so a failure names the channel.
void ExpectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance, const std::string& what)
{
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
    }
}

class RecordDrawTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        // The guard makes the device's high-quality context current before the renderer is built,
        // and it outlives the renderer.
        mGuard = std::make_unique<render::CurrentThreadContextGuard>(GetDevice(), render::kContextKindHighQuality);
        mRenderer = std::make_unique<EffectRenderer>(GetDevice());
    }

    void TearDown() override
    {
        // The renderer is released before the guard, and both before the base tear-down.
        mRenderer.reset();
        mGuard.reset();
        VulkanTest::TearDown();
    }

    // Renders and writes the picture as <name>.png.
    Picture Render(const std::string& name, const Scene& scene, const EffectParameters& parameters,
                   int32_t tileSize = 0)
    {
        // A tile size of 0 is passed through unchanged; the tiling test passes 24.
        Picture picture = mRenderer->Render(scene, parameters, tileSize);
        WritePng(picture, name);
        return picture;
    }

    static Scene EmptyScene(int32_t width, int32_t height) { return {Picture(width, height), {}, {0, 0}}; }

    // With drawSource off, the output holds only the light.
    static EffectParameters LightOnly()
    {
        EffectParameters parameters;
        parameters.drawSource = false;
        return parameters;
    }

    std::unique_ptr<render::CurrentThreadContextGuard> mGuard;
    std::unique_ptr<EffectRenderer> mRenderer;
};

TEST_F(RecordDrawTest, LightInsideAnEmitterIsItsColourLessTheThresholdTimesTheIntensity)
{
    Scene scene = EmptyScene(64, 64);
    scene.source.FillDisk({32.0f, 32.0f}, 12.0f, {0.8f, 0.5f, 0.2f, 1.0f});
    EffectParameters parameters = LightOnly();
    parameters.emissionThreshold = 0.1f;
    parameters.intensity = 2.0f;
    // Inside the disk each channel is (colour − threshold) × intensity: (0.8 − 0.1) × 2 = 1.4,
    // (0.5 − 0.1) × 2 = 0.8 and (0.2 − 0.1) × 2 = 0.2. The checked square lies within radius 12;
    // its farthest pixel centre is about 10.6 from (32, 32).
    const Picture picture = Render("EmitterInside", scene, parameters);
    for (int32_t y = 24; y < 40; ++y) {
        for (int32_t x = 24; x < 40; ++x) {
            ExpectNear(picture.At(x, y), {1.4f, 0.8f, 0.2f, 1.0f}, 3e-3f,
                       "pixel " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
}

TEST_F(RecordDrawTest, RadianceBeyondTheHalfFloatRangeIsClampedNotInfinite)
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
    // Red is 4000 × 20 = 80000, clamped to 65504, the largest half float. Green is 1 × 20 = 20.
    ExpectNear(picture.At(16, 16), {65504.0f, 20.0f, 0.0f, 1.0f}, 1e-2f, "inside the emitter");

    // An infinite colour times an intensity of 0 is no number; the light keeps none of it.
    scene.source.FillDisk({16.0f, 16.0f}, 6.0f, {std::numeric_limits<float>::infinity(), 1.0f, 0.0f, 1.0f});
    // Infinity × 0 yields NaN in the colour; the result must still be exactly opaque black
    // everywhere.
    parameters.intensity = 0.0f;
    const Picture dark = Render("HalfFloatNaN", scene, parameters);
    for (const glm::vec4& pixel : dark.pixels) {
        ASSERT_EQ(pixel, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

TEST_F(RecordDrawTest, LightFallsOffWithDistanceAndIsSymmetricAroundADisk)
{
    Scene scene = EmptyScene(128, 128);
    scene.source.FillDisk({64.0f, 64.0f}, 8.0f, kOpaqueWhite);
    // Default parameters draw the source, so the disk's centre shows the source itself.
    const Picture picture = Render("DiskFalloff", scene, {});
    float previous = 2.0f;
    // Pixels 64 + d and 63 − d have centres d + 0.5 from the centre at 64; for d = 12, x = 76.5
    // and x = 51.5 are both 12.5 away.
    for (int32_t d : {12, 20, 32, 48, 60}) {
        SCOPED_TRACE(d);
        // Pixel centres at the same distance from the disk's centre on the four axes.
        const float right = picture.At(64 + d, 64).r;
        const float left = picture.At(63 - d, 64).r;
        const float down = picture.At(64, 64 + d).r;
        const float up = picture.At(64, 63 - d).r;
        EXPECT_GT(right, 0.0f);
        // The light must drop at each larger distance; previous starts at 2 so the first distance
        // passes.
        EXPECT_LT(right, previous);
        for (float other : {left, down, up}) {
            EXPECT_NEAR(other, right, 0.01f * right);
        }
        previous = right;
    }
    EXPECT_EQ(picture.At(64, 64), kOpaqueWhite);
}

TEST_F(RecordDrawTest, AnOccluderCastsAShadowDarkerOnItsFarSide)
{
    Scene scene = EmptyScene(128, 128);
    // The disk sits at x = 32 with a wall spanning x 60 to 68. Pixel 54 lies before the wall and
    // pixel 76 behind it. The open pixel at (32, 20) is the same 44 pixels from the disk as the
    // far side.
    scene.source.FillDisk({32.0f, 64.0f}, 8.0f, kOpaqueWhite);
    scene.occlusion = Picture(128, 128);
    scene.occlusion.FillRect(60, 36, 68, 92, kOpaqueWhite);
    const Picture picture = Render("DiskBesideWall", scene, {});
    const float nearSide = picture.At(54, 64).r;
    const float farSide = picture.At(76, 64).r;
    // As far from the disk as the far side, in the open.
    const float open = picture.At(32, 64 - 44).r;
    EXPECT_LT(farSide, 0.5f * nearSide);
    EXPECT_LT(farSide, 0.5f * open);
    EXPECT_EQ(picture.At(64, 64), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) << "nothing lights the wall's inside";
}

TEST_F(RecordDrawTest, TheSunLightsFromItsAngle)
{
    Scene scene = EmptyScene(96, 96);
    scene.occlusion = Picture(96, 96);
    scene.occlusion.FillRect(40, 40, 56, 56, kOpaqueWhite);
    EffectParameters parameters = LightOnly();
    parameters.skyEnabled = true;
    parameters.skyIntensity = 0.0f;
    // The default angle puts the sun up and to the left; a half turn more puts it down and right.
    const Picture upLeft = Render("SunUpLeft", scene, parameters);
    // A half turn in radians flips the sun's direction.
    parameters.sunAngle += 3.1415927f;
    const Picture downRight = Render("SunDownRight", scene, parameters);
    const auto brightness = [](const Picture& picture, int32_t x, int32_t y) { return MaxChannel(picture.At(x, y)); };
    // Each sun lights the corner facing it at least three times as brightly as the corner behind
    // the block.
    EXPECT_GT(brightness(upLeft, 36, 36), 3.0f * brightness(upLeft, 60, 60));
    EXPECT_GT(brightness(downRight, 60, 60), 3.0f * brightness(downRight, 36, 36));
    // Pixels (36, 36) and (59, 59) swap under the half turn that swaps the two suns.
    EXPECT_NEAR(brightness(upLeft, 36, 36), brightness(downRight, 59, 59), 0.02f * brightness(upLeft, 36, 36));
    // The sun's colour (1, 0.7, 0.1).
    const glm::vec4 lit = upLeft.At(10, 10);
    // Pixel (10, 10) lies away from the block, and the sky's intensity is 0, so only the sun's
    // colour ratios remain.
    EXPECT_NEAR(lit.g / lit.r, 0.7f, 0.01f);
    EXPECT_NEAR(lit.b / lit.r, 0.1f, 0.01f);
}

TEST_F(RecordDrawTest, SkyOnlyLightsEveryPixelAlikeAndHdrCompressionMapsOneToAbout0749)
{
    Scene scene = EmptyScene(32, 32);
    EffectParameters parameters = LightOnly();
    parameters.skyEnabled = true;
    parameters.skyColor = glm::vec3(1.0f);
    parameters.sunIntensity = 0.0f;
    const Picture plain = Render("SkyOnly", scene, parameters);
    parameters.hdrLightingCompression = 1.0f;
    const Picture compressed = Render("SkyOnlyCompressed", scene, parameters);
    // Compression maps a light of 1 to 1 / 2^(1/2.4) ≈ 0.749, while the plain render gives 1 for a
    // white sky with no sun.
    const float expected = 1.0f / std::pow(2.0f, 1.0f / 2.4f);
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
        ExpectNear(plain.pixels[i], plain.pixels[0], 1e-5f, "pixel " + std::to_string(i));
        ExpectNear(compressed.pixels[i], glm::vec4(glm::vec3(expected), 1.0f), 3e-3f, "pixel " + std::to_string(i));
    }
    ExpectNear(plain.pixels[0], glm::vec4(1.0f), 3e-3f, "sky light");
}

TEST_F(RecordDrawTest, OpaqueAndTransparentBackgrounds)
{
    Scene scene = EmptyScene(64, 64);
    scene.source.FillDisk({24.0f, 32.0f}, 8.0f, {0.9f, 0.6f, 0.3f, 1.0f});
    const Picture light = Render("BackgroundLight", scene, LightOnly());
    // Default parameters give an opaque background, so every alpha is 1.
    const Picture opaque = Render("BackgroundOpaque", scene, {});
    EffectParameters parameters;
    parameters.transparentBackground = true;
    const Picture transparent = Render("BackgroundTransparent", scene, parameters);
    for (std::size_t i = 0; i < opaque.pixels.size(); ++i) {
        EXPECT_EQ(opaque.pixels[i].a, 1.0f);
    }
    ExpectNear(transparent.At(24, 32), {0.9f, 0.6f, 0.3f, 1.0f}, 1e-4f, "inside the source");
    for (glm::ivec2 p : {glm::ivec2(40, 32), glm::ivec2(60, 60), glm::ivec2(2, 2)}) {
        const glm::vec4 lit = light.At(p.x, p.y);
        const glm::vec4 pixel = transparent.At(p.x, p.y);
        const std::string where = "pixel " + std::to_string(p.x) + ", " + std::to_string(p.y);
        // Alpha is the light's largest channel, capped at 1; for example, a light peaking at 0.3
        // gives alpha 0.3, and the colour is divided by it.
        EXPECT_NEAR(pixel.a, std::min(MaxChannel(lit), 1.0f), 1e-4f) << where;
        // Unmultiplied by the conversion: colour × alpha is the light.
        ExpectNear(glm::vec4(glm::vec3(pixel) * pixel.a, 0.0f), glm::vec4(glm::vec3(lit), 0.0f), 1e-4f, where);
    }
    // A transparent render of an empty scene is zero in every channel, alpha included.
    const Picture nothing = Render("BackgroundTransparentEmpty", EmptyScene(16, 16), parameters);
    for (const glm::vec4& pixel : nothing.pixels) {
        EXPECT_EQ(pixel, glm::vec4(0.0f));
    }
}

TEST_F(RecordDrawTest, BrightnessModeDrawsDarkSourcesUnderTheLight)
{
    Scene scene = EmptyScene(64, 64);
    const glm::vec4 bright{0.9f, 0.8f, 0.7f, 1.0f};
    const glm::vec4 dark{0.05f, 0.05f, 0.08f, 1.0f};
    scene.source.FillDisk({20.0f, 32.0f}, 6.0f, bright);
    scene.source.FillDisk({44.0f, 32.0f}, 6.0f, dark);
    EffectParameters parameters = LightOnly();
    // In mode 1 the dark disk lights nothing itself, but it still receives the bright disk's
    // light.
    parameters.lightingMode = 1;
    const Picture light = Render("BrightnessLight", scene, parameters);
    parameters.drawSource = true;
    const Picture picture = Render("BrightnessTwoEmitters", scene, parameters);
    // A bright source is drawn over its own light, while the dark one gets the light added to its
    // colour.
    ExpectNear(picture.At(20, 32), bright, 1e-4f, "the bright emitter covers its light");
    const glm::vec4 underLight = dark + glm::vec4(glm::vec3(light.At(44, 32)), 0.0f);
    ExpectNear(picture.At(44, 32), underLight, 1e-4f, "the dark disk gets the light added");
    EXPECT_GT(light.At(44, 32).r, 0.05f) << "the bright disk lights the dark one";
    EXPECT_LT(light.At(44, 32).r, light.At(20, 32).r) << "the dark disk emits nothing of its own";
}

TEST_F(RecordDrawTest, FixingAlphaEdgesChangesOnlySemiTransparentPixels)
{
    Scene scene = EmptyScene(64, 64);
    scene.source.FillDisk({12.0f, 12.0f}, 6.0f, kOpaqueWhite);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const float r = std::hypot(static_cast<float>(x) + 0.5f - 40.0f, static_cast<float>(y) + 0.5f - 40.0f);
            // Alpha is 1 up to radius 8 and falls linearly to 0 at radius 14; for example, r = 11
            // gives (14 − 11) / 6 = 0.5.
            const float alpha = std::clamp((14.0f - r) / 6.0f, 0.0f, 1.0f);
            if (alpha > 0.0f) {
                scene.source.At(x, y) = {0.2f, 0.3f, 0.9f, alpha};
            }
        }
    }
    const Picture plain = Render("SoftEdges", scene, {});
    EffectParameters parameters;
    parameters.fixAlphaEdges = true;
    const Picture fixed = Render("SoftEdgesFixed", scene, parameters);
    int changed = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
        const float alpha = scene.source.pixels[i].a;
        // Fully transparent and fully opaque pixels must match exactly; only partly transparent
        // ones may change, and at least one must.
        if (alpha == 0.0f || alpha == 1.0f) {
            // Bilinear sampling reaches a pixel's neighbours only off its centre.
            ExpectNear(fixed.pixels[i], plain.pixels[i], 1e-6f, "pixel " + std::to_string(i));
        } else if (glm::any(glm::greaterThan(glm::abs(fixed.pixels[i] - plain.pixels[i]), glm::vec4(1e-4f)))) {
            ++changed;
        }
    }
    EXPECT_GT(changed, 0);
}

TEST_F(RecordDrawTest, PreviewShowsWhatTakesPartInTheLighting)
{
    Scene scene = EmptyScene(64, 64);
    const glm::vec4 emitter{0.9f, 0.5f, 0.1f, 1.0f};
    scene.source.FillRect(40, 8, 56, 24, emitter);
    scene.occlusion = Picture(64, 64);
    scene.occlusion.FillRect(0, 40, 24, 64, kOpaqueWhite);
    EffectParameters parameters;
    parameters.previewLightingArea = true;
    const Picture picture = Render("Preview", scene, parameters);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            // Uses a checkerboard of 8-pixel squares at 0.12 and 0.2. The lit area is moved 45%
            // toward (0, 0.8, 1); for example, base 0.12 gives red 0.12 + 0.45 × (0 − 0.12) =
            // 0.066. The emitter shows itself, and the occluder shows the plain base.
            const float g = (x / 8 + y / 8) % 2 == 0 ? 0.12f : 0.2f;
            const glm::vec3 base(g);
            glm::vec3 expected = base + 0.45f * (glm::vec3(0.0f, 0.8f, 1.0f) - base);
            if (x >= 40 && x < 56 && y >= 8 && y < 24) {
                expected = glm::vec3(emitter);
            } else if (x < 24 && y >= 40) {
                expected = base;
            }
            ExpectNear(picture.At(x, y), glm::vec4(expected, 1.0f), 1e-5f,
                       "pixel " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
}

TEST_F(RecordDrawTest, EveryPixelSamplesTheSceneAtItsCentre)
{
    // In preview an opaque source shows unchanged; a ramp tells where each pixel sampled it, and a
    // half-pixel shift or a flip of either axis changes the values.
    Scene scene = EmptyScene(48, 24);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            // Red runs from 0 to 1 across the 48 columns and green across the 24 rows, so any
            // shift or flip changes a pixel's value.
            scene.source.At(x, y) = {static_cast<float>(x) / 47.0f, static_cast<float>(y) / 23.0f, 0.25f, 1.0f};
        }
    }
    EffectParameters parameters;
    parameters.previewLightingArea = true;
    // The tile size 32 is smaller than the 48-pixel width, so the picture is split.
    const Picture picture = Render("PreviewRamp", scene, parameters, 32);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        ExpectNear(picture.pixels[i], scene.source.pixels[i], 1e-5f, "pixel " + std::to_string(i));
    }
}

TEST_F(RecordDrawTest, AnAsymmetricSceneKeepsItsOrientation)
{
    // An L along the top and left edges.
    Scene scene = EmptyScene(64, 64);
    scene.source.FillRect(0, 0, 64, 4, kOpaqueWhite);
    scene.source.FillRect(0, 0, 4, 40, kOpaqueWhite);
    const Picture picture = Render("Asymmetric", scene, LightOnly());
    // Inside the emitter the light is its colour; a flip of either axis would move the bars.
    EXPECT_NEAR(picture.At(1, 30).r, 1.0f, 3e-3f);
    EXPECT_NEAR(picture.At(30, 1).r, 1.0f, 3e-3f);
    EXPECT_LT(picture.At(62, 30).r, 0.5f);
    EXPECT_LT(picture.At(30, 62).r, 0.5f);
    EXPECT_GT(picture.At(32, 10).r, 2.0f * picture.At(32, 53).r);
    EXPECT_GT(picture.At(10, 30).r, 1.3f * picture.At(53, 30).r);
}

TEST_F(RecordDrawTest, TilesAndLayersOfALowerMaximumTextureSizeGiveTheSamePicture)
{
    Scene scene = EmptyScene(64, 64);
    scene.source.FillDisk({20.0f, 30.0f}, 7.0f, {1.0f, 0.8f, 0.4f, 1.0f});
    scene.source.FillRect(44, 44, 60, 50, {0.3f, 0.6f, 1.0f, 0.9f});
    scene.occlusion = Picture(64, 64);
    scene.occlusion.FillRect(34, 10, 38, 40, kOpaqueWhite);
    EffectParameters parameters;
    parameters.skyEnabled = true;
    parameters.skyIntensity = 0.2f;
    parameters.sunIntensity = 1.0f;

    const int32_t maxTextureSize = GetDevice().mMaxTextureSize;
    // Lowering the maximum texture size to 24 and using 24-pixel tiles forces tiling and layers on
    // the 64×64 scene.
    GetDevice().mMaxTextureSize = 24;
    const Picture tiled = Render("TilesLowered", scene, parameters, 24);
    // The working textures were made for the lowered size.
    GetDevice().GetCurrentThreadContext().mDeviceCache.reset();
    // The original size is restored before the whole render, which is the reference.
    GetDevice().mMaxTextureSize = maxTextureSize;
    const Picture whole = Render("TilesWhole", scene, parameters);
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
        // The tiled and whole renders must agree to within 1e-4 in every channel of every pixel.
        ExpectNear(tiled.pixels[i], whole.pixels[i], 1e-4f, "pixel " + std::to_string(i));
    }
}

} // namespace
} // namespace ko::test
