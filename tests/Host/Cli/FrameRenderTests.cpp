/*
 * Checks DownsampleImage, which shrinks an Image by an integer factor into blocks. The size is
 * rounded up, so 5x3 by 2 gives 3x2. Channels run alpha first. Each block's alpha is the mean over
 * the pixels it holds, and its colour is averaged weighted by alpha. A factor of one returns the
 * pixels as they are.
 */
#include <GlimmerholdCli/FrameRender.h>

#include <gtest/gtest.h>

namespace host::cli {
namespace {

// Compares the four channels with a tolerance of 1e-6, naming the pixel and channel that differ.
void ExpectPixel(const Argb& actual, const Argb& expected, const std::string& where)
{
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 1e-6) << where << " channel " << c;
    }
}

TEST(DownsampleImageTest, AveragesBlocksWeightedByAlpha)
{
    // Every pixel starts at zero, so it is transparent and adds no weight.
    Image image = Image::Filled(5, 3, {});
    image.At(0, 0) = {1.0f, 1.0f, 0.0f, 0.0f};
    image.At(1, 0) = {1.0f, 0.0f, 1.0f, 0.0f};
    image.At(2, 0) = {0.5f, 0.0f, 0.0f, 1.0f};  // alone with transparent pixels: keeps its colour
    image.At(4, 2) = {1.0f, 0.2f, 0.4f, 0.6f};  // a block of one pixel at the corner
    const Image small = DownsampleImage(image, 2);
    ASSERT_EQ(small.mWidth, 3);
    ASSERT_EQ(small.mHeight, 2);
    // Alphas 1, 1, 0, 0 average to 0.5, and the colours (1,0,0) and (0,1,0) weigh equally, giving
    // (0.5,0.5,0).
    ExpectPixel(small.At(0, 0), {0.5f, 0.5f, 0.5f, 0.0f}, "0,0");
    ExpectPixel(small.At(1, 0), {0.125f, 0.0f, 0.0f, 1.0f}, "1,0");
    // A block with no alpha gives all zeros instead of dividing by zero.
    ExpectPixel(small.At(2, 0), {0.0f, 0.0f, 0.0f, 0.0f}, "2,0");
    // The corner block holds one pixel, so alpha is averaged over one, not four, and stays 1.
    ExpectPixel(small.At(2, 1), {1.0f, 0.2f, 0.4f, 0.6f}, "2,1");
    ExpectPixel(small.At(0, 1), {0.0f, 0.0f, 0.0f, 0.0f}, "0,1");
}

TEST(DownsampleImageTest, AFactorOfOneKeepsTheImage)
{
    Image image = Image::Filled(2, 2, {0.5f, 0.25f, 0.5f, 0.75f});
    image.At(1, 1) = {};
    image.At(0, 1) = {0.0f, 0.3f, 0.2f, 0.1f}; // transparent, its colour kept all the same
    const Image same = DownsampleImage(image, 1);
    ASSERT_EQ(same.mWidth, 2);
    ASSERT_EQ(same.mHeight, 2);
    ExpectPixel(same.At(0, 0), image.At(0, 0), "0,0");
    ExpectPixel(same.At(1, 1), image.At(1, 1), "1,1");
    ExpectPixel(same.At(0, 1), image.At(0, 1), "0,1");
}

} // namespace
} // namespace host::cli
