#include "Effect/EffectParameters.h"
#include "Effect/Vulkan/EffectRenderer.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <PluginBase/Render/Device.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ko::test {
namespace {

// The frame recorder's tiles on a device context of the test's own, without the host in between.
class RecordDrawTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        mGuard = std::make_unique<render::CurrentThreadContextGuard>(GetDevice(), render::kContextKindHighQuality);
        mRenderer = std::make_unique<EffectRenderer>(GetDevice());
    }

    void TearDown() override
    {
        mRenderer.reset();
        mGuard.reset();
        VulkanTest::TearDown();
    }

    std::unique_ptr<render::CurrentThreadContextGuard> mGuard;
    std::unique_ptr<EffectRenderer> mRenderer;
};

TEST_F(RecordDrawTest, EveryPixelOfEveryTileSamplesTheSceneAtItsCentre)
{
    // In preview an opaque source shows unchanged; a ramp tells where each pixel sampled it, and a
    // half-pixel shift, a tile's offset missed or a flip of either axis changes the values.
    Scene scene{Picture(48, 24), {}, {0, 0}};
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            scene.source.At(x, y) = {static_cast<float>(x) / 47.0f, static_cast<float>(y) / 23.0f, 0.25f, 1.0f};
        }
    }
    EffectParameters parameters;
    parameters.previewLightingArea = true;
    const Picture picture = mRenderer->Render(scene, parameters, 32);
    WritePng(picture, "PreviewRamp");
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(picture.pixels[i][c], scene.source.pixels[i][c], 1e-5f) << "pixel " << i << ", channel " << c;
        }
    }
}

} // namespace
} // namespace ko::test
