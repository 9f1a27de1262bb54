/*
 * Checks AllWallsWarning, which gives a warning when no pixel of the input would let light through
 * under a WallRule, and nothing when one would. In these cases a pixel is a wall when its alpha is
 * at or above the alpha threshold. In brightness mode a pixel below that alpha, or darker than the
 * lighting threshold, lets light through. The warning names the thresholds in percent and adds the
 * settings that would help, quoting the lowest alpha or the darkest luminance.
 */
#include <GlimmerholdCli/Walls.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host::cli {
namespace {

// A 2x1 picture of two pixels, alpha first.
Image TwoPixels(const Argb& left, const Argb& right)
{
    // Filled with zero values, then both pixels are set.
    Image image = Image::Filled(2, 1, {});
    image.At(0, 0) = left;
    image.At(1, 0) = right;
    return image;
}

TEST(AllWallsWarningTest, WarnsOnlyWhenNoPixelLetsLightThrough)
{
    const Argb opaqueBlack{1.0f, 0.0f, 0.0f, 0.0f};
    const Argb opaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};
    const Argb halfGrey{0.5f, 0.5f, 0.5f, 0.5f};
    const Argb clear{0.0f, 1.0f, 1.0f, 1.0f};
    // The default rule has an alpha threshold of 75% with brightness mode off, as the first case's
    // warning shows.
    const WallRule alpha{};
    // In the order the cases bear out: alpha threshold 75%, brightness mode on, lighting threshold
    // 10%.
    const WallRule brightness{0.75f, true, 0.1f};
    const std::string unlit = "no pixel of the input lets light through: every alpha is at or above Alpha Threshold "
                              "(75%)";
    struct Case {
        std::string name;
        Image input;
        WallRule rule;
        std::optional<std::string> warning;
    };
    // In these cases an alpha suggestion appears only when the lowest alpha lies below 100%, and a
    // lighting one only when the darkest luminance does; white at 100% leaves no threshold to
    // raise.
    const Case cases[] = {
        {"opaque", TwoPixels(opaqueBlack, opaqueWhite), alpha,
         unlit + ", so the picture comes out unlit. Set \"Lighting Mode=Brightness\" to let light through the pixels "
                 "darker than Lighting Threshold"},
        {"one clear pixel", TwoPixels(opaqueBlack, clear), alpha, std::nullopt},
        {"half transparent below the threshold", TwoPixels(opaqueBlack, halfGrey), alpha, std::nullopt},
        {"half transparent at a lower threshold", TwoPixels(opaqueBlack, halfGrey), {0.5f, false, 0.1f},
         "no pixel of the input lets light through: every alpha is at or above Alpha Threshold (50%), so the picture "
         "comes out unlit. Set \"Lighting Mode=Brightness\" to let light through the pixels darker than Lighting "
         "Threshold, or raise Alpha Threshold above the lowest alpha, 50%"},
        {"dark pixels let light through in brightness mode", TwoPixels(opaqueBlack, opaqueWhite), brightness,
         std::nullopt},
        {"grey above the lighting threshold", TwoPixels({1.0f, 0.6f, 0.6f, 0.6f}, opaqueWhite), {0.75f, true, 0.5f},
         unlit + " and every luminance at or above Lighting Threshold (50%), so the picture comes out unlit. Raise "
                 "Lighting Threshold above the darkest pixel's luminance, 60%"},
        {"a pixel at the alpha threshold is a wall", TwoPixels({0.75f, 0.6f, 0.6f, 0.6f}, opaqueWhite),
         {0.75f, true, 0.5f},
         unlit + " and every luminance at or above Lighting Threshold (50%), so the picture comes out unlit. Raise "
                 "Lighting Threshold above the darkest pixel's luminance, 60%, or raise Alpha Threshold above the "
                 "lowest alpha, 75%"},
        {"white in brightness mode: no threshold helps", TwoPixels(opaqueWhite, opaqueWhite), brightness,
         unlit + " and every luminance at or above Lighting Threshold (10%), so the picture comes out unlit"},
        {"clear pixels are no walls in brightness mode", TwoPixels(opaqueWhite, clear), brightness, std::nullopt},
    };
    for (const Case& c : cases) {
        // The name tells which case failed.
        EXPECT_EQ(AllWallsWarning(c.input, c.rule), c.warning) << c.name;
    }
}

} // namespace
} // namespace host::cli
