// The copy and conversion kernels run on the Vulkan device through the framework's copiers, each
// checked by its pixels against the values their conversions give.
#include <PluginBase/ClipsTextures.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>
#include <PluginBase/RenderUtils/CopyFromTextureToTexture.h>

#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <fmt/format.h>
#include <glm/gtc/packing.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace ko::test {
namespace {

using render::Format;
using render::TextureState;
using render::TextureUsage;
using Rgba = std::array<float, 4>;
// Marks texels missing from a short read-back. NaN compares unequal to everything, so such texels
// fail every EXPECT_NEAR.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// With four columns, x % 4 == 3 in MakeImage picks exactly one pixel per row, the last.
constexpr int32_t kWidth = 4;
constexpr int32_t kHeight = 3;

// A pixel layout as the host stores it. A case that names only channels and format gets four
// 8-bit-style defaults here: linear colour and opaque.
struct Variant {
    PixelChannels channels = PixelChannels::RGBA;
    ChannelFormat format = ChannelFormat::U8;
    ColorSpace colorSpace = ColorSpace::RGB;
    Premultiplication premultiplication = Premultiplication::Opaque;
};

std::string DescribeVariant(const Variant& variant)
{
    // Prints the enum values as integers, for traces.
    return fmt::format("channels {} format {} colour space {} premultiplication {}", static_cast<int>(variant.channels),
                       static_cast<int>(variant.format), static_cast<int>(variant.colorSpace),
                       static_cast<int>(variant.premultiplication));
}

int ChannelCount(PixelChannels channels)
{
    // RGB has 3 channels, Alpha has 1, and every other layout has 4.
    return channels == PixelChannels::RGB ? 3 : channels == PixelChannels::Alpha ? 1 : 4;
}

int ChannelSize(ChannelFormat format)
{
    // U8 is 1 byte, F32 is 4 bytes, and every other format (U16, I16 and F16) is 2 bytes.
    return format == ChannelFormat::U8 ? 1 : format == ChannelFormat::F32 ? 4 : 2;
}

float EncodeSrgb(float c)
{
    // The sRGB encoding curve, where 0.41666666 is 1 / 2.4. For example, 0.5 gives 1.055 ×
    // 0.5^(1/2.4) − 0.055 ≈ 0.7354, and 0.002, below the knee, gives 0.02584.
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

float DecodeSrgb(float c)
{
    // Inverse of EncodeSrgb. For example, 0.5 gives (0.555 / 1.055)^2.4 ≈ 0.214, which the U8
    // read-back stores as 54.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The raw value of one stored channel, for a fraction of full scale; fractions above 1 make integer
// channels exceed their full scale.
uint32_t Store(ChannelFormat format, float fraction)
{
    // U8 and U16 round min(fraction, 1) of their full scale. I16 scales by 32768 but caps only at
    // 65535, so 1.0 stores 32768 and 1.5 stores 49152. Half and float channels store the value's
    // bits.
    switch (format) {
    case ChannelFormat::U8:
        return static_cast<uint32_t>(std::lround(std::min(fraction, 1.0f) * 255.0f));
    case ChannelFormat::U16:
        return static_cast<uint32_t>(std::lround(std::min(fraction, 1.0f) * 65535.0f));
    case ChannelFormat::I16:
        return static_cast<uint32_t>(std::lround(std::min(fraction * 32768.0f, 65535.0f)));
    case ChannelFormat::F16:
        return glm::packHalf1x16(fraction);
    case ChannelFormat::F32:
        return std::bit_cast<uint32_t>(fraction);
    }
    return 0;
}

// What the upload kernel reads from one stored channel.
float Load(ChannelFormat format, uint32_t raw)
{
    // Integer channels are clamped to [0, 1] after scaling, so an I16 value of 40000 reads as 1
    // rather than 1.22; half and float values pass unclamped. The factor 0.003921569 is 1 / 255,
    // so 128 reads as 0.502.
    switch (format) {
    case ChannelFormat::U8:
        return std::clamp(static_cast<float>(raw) * 0.003921569f, 0.0f, 1.0f);
    case ChannelFormat::U16:
        return std::clamp(static_cast<float>(raw) / 65535.0f, 0.0f, 1.0f);
    case ChannelFormat::I16:
        return std::clamp(static_cast<float>(raw) * (1.0f / 32768.0f), 0.0f, 1.0f);
    case ChannelFormat::F16:
        return glm::unpackHalf1x16(static_cast<uint16_t>(raw));
    case ChannelFormat::F32:
        return std::bit_cast<float>(raw);
    }
    return 0.0f;
}

// A CPU image whose channels, in memory order, hold distinct fractions of full scale, and the raw
// values written.
struct TestImage {
    std::vector<uint8_t> bytes;
    std::vector<std::vector<uint32_t>> raw; // per pixel, in memory order
    // Info's mPixels points into bytes. It therefore stays valid only while bytes is not
    // reallocated, and a copy of the struct still points at the original's bytes.
    ImageInfo info;
};

TestImage MakeImage(const Variant& variant, int32_t width = kWidth, int32_t height = kHeight)
{
    TestImage image;
    const int channels = ChannelCount(variant.channels);
    const int size = ChannelSize(variant.format);
    const int32_t rowBytes = width * channels * size + 4; // rows padded beyond the pixels
    // Each row carries 4 filler bytes after its pixels, so a kernel that ignored mRowBytes would
    // read misplaced pixels from the second row on. Filler keeps this value; only pixel bytes are
    // overwritten below.
    image.bytes.assign(static_cast<std::size_t>(rowBytes * height), 0xCD);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            std::vector<uint32_t> pixel;
            for (int c = 0; c < channels; ++c) {
                // The index counts channels in memory order over the whole image. Since 37 and 101
                // share no factor, the first 101 indices get distinct fractions: index 1 gives
                // 0.37, and index 3 gives 111 % 101 = 10, so 0.10.
                const int index = (y * width + x) * channels + c;
                // Fractions spread over [0, 1], with the last channel of every fourth pixel low, so
                // that premultiplied colours divide by small and large alphas.
                float fraction = static_cast<float>((index * 37) % 101) / 100.0f;
                // For RGB this lowers blue, and for Alpha it lowers the only channel.
                if (c == channels - 1 && x % 4 == 3) {
                    fraction = 0.25f;
                }
                const uint32_t raw = Store(variant.format, fraction);
                pixel.push_back(raw);
                // The low bytes of raw are copied, so this relies on a little-endian host, as
                // Unpack does when reading them back.
                std::memcpy(&image.bytes[static_cast<std::size_t>(y * rowBytes + (x * channels + c) * size)], &raw,
                            static_cast<std::size_t>(size));
            }
            image.raw.push_back(pixel);
        }
    }
    image.info.mWidth = width;
    image.info.mHeight = height;
    image.info.mRowBytes = rowBytes;
    image.info.mPixelChannels = variant.channels;
    image.info.mChannelFormat = variant.format;
    image.info.mColorSpace = variant.colorSpace;
    image.info.mPreMultiplication = variant.premultiplication;
    image.info.mPixels = image.bytes.data();
    return image;
}

// The texel the upload kernel writes for one pixel.
Rgba Upload(const Variant& variant, const std::vector<uint32_t>& raw)
{
    // Models the upload kernel: each stored value goes through Load, then the layout's order is
    // turned into RGBA.
    std::vector<float> v;
    for (uint32_t value : raw) {
        v.push_back(Load(variant.format, value));
    }
    Rgba texel{};
    switch (variant.channels) {
    case PixelChannels::RGB:
        texel = {v[0], v[1], v[2], 1.0f};
        break;
    case PixelChannels::Alpha:
        // An Alpha image becomes white, with its one channel as alpha.
        texel = {1.0f, 1.0f, 1.0f, v[0]};
        break;
    case PixelChannels::ARGB:
        texel = {v[1], v[2], v[3], v[0]};
        break;
    case PixelChannels::BGRA:
        // BGRA swaps the first and third channels. For example, stored {255, 0, 128, 255} gives
        // red 128 / 255 ≈ 0.502, green 0 and blue 1.
        texel = {v[2], v[1], v[0], v[3]};
        break;
    default:
        texel = {v[0], v[1], v[2], v[3]};
        break;
    }
    const bool hasAlpha = variant.channels != PixelChannels::RGB && variant.channels != PixelChannels::Alpha;
    // Premultiplied colour is divided by alpha, floored at 0.000001 so that alpha 0 does not
    // divide by zero. U8 {64, 64, 64, 128} gives 0.251 / 0.502 = 0.5. The result is not clamped
    // and can exceed 1.
    if (variant.premultiplication == Premultiplication::PreMultiplied && hasAlpha) {
        for (int c = 0; c < 3; ++c) {
            texel[c] /= std::max(texel[3], 0.000001f);
        }
    }
    // For sRGB images the upload encodes the colour rather than decoding it, and alpha is never
    // encoded.
    if (variant.colorSpace == ColorSpace::sRGB && variant.channels != PixelChannels::Alpha) {
        for (int c = 0; c < 3; ++c) {
            texel[c] = EncodeSrgb(texel[c]);
        }
    }
    return texel;
}

// The stored channels the read-back kernel writes for one texel, in memory order.
std::vector<uint32_t> ReadBack(const Variant& variant, Rgba texel)
{
    // Undoes the upload's sRGB step first, leaving alpha as it is, then orders the channels as
    // stored. No premultiplication is applied or undone.
    if (variant.colorSpace == ColorSpace::sRGB && variant.channels != PixelChannels::Alpha) {
        for (int c = 0; c < 3; ++c) {
            texel[c] = DecodeSrgb(texel[c]);
        }
    }
    std::vector<float> ordered;
    switch (variant.channels) {
    case PixelChannels::RGB:
        ordered = {texel[0], texel[1], texel[2]};
        break;
    case PixelChannels::Alpha:
        ordered = {texel[3]};
        break;
    case PixelChannels::ARGB:
        ordered = {texel[3], texel[0], texel[1], texel[2]};
        break;
    default:
        ordered = {texel[0], texel[1], texel[2], texel[3]};
        break;
    }
    std::vector<uint32_t> stored;
    for (float c : ordered) {
        // Each channel is scaled, clamped and truncated toward zero: 0.5 × 255 = 127.5 stores 127,
        // 1.2 stores 255 and −0.1 stores 0. I16 clamps at 32768, so 2.0 stores 32768, and U16 0.5
        // stores 32767.
        switch (variant.format) {
        case ChannelFormat::U8:
            stored.push_back(static_cast<uint32_t>(std::clamp(c * 255.0f, 0.0f, 255.0f)));
            break;
        case ChannelFormat::U16:
            stored.push_back(static_cast<uint32_t>(std::clamp(c * 65535.0f, 0.0f, 65535.0f)));
            break;
        case ChannelFormat::I16:
            stored.push_back(static_cast<uint32_t>(std::clamp(c * 32768.0f, 0.0f, 32768.0f)));
            break;
        case ChannelFormat::F16:
            stored.push_back(glm::packHalf1x16(c));
            break;
        case ChannelFormat::F32:
            stored.push_back(std::bit_cast<uint32_t>(c));
            break;
        }
    }
    return stored;
}

std::vector<uint32_t> Unpack(const Variant& variant, const std::vector<uint8_t>& bytes, std::size_t pixels)
{
    const auto size = static_cast<std::size_t>(ChannelSize(variant.format));
    // Each value takes the channel's bytes into its low bytes, and the rest stay 0 from the
    // zero-initialised vector. Bytes must hold pixels × channels × size bytes, tightly packed with
    // no row padding.
    std::vector<uint32_t> values(pixels * static_cast<std::size_t>(ChannelCount(variant.channels)));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::memcpy(&values[i], &bytes[i * size], size);
    }
    return values;
}

// Whether a stored value is what was expected: integers within one unit, since the truncation the
// kernels end with makes the last unit depend on the order of the float operations; half floats
// within one unit in the last place; floats within 1e-5 of their magnitude.
bool StoredMatches(ChannelFormat format, uint32_t actual, uint32_t expected)
{
    switch (format) {
    case ChannelFormat::F16:
        // Comparing the raw half bits within 1 accepts neighbouring half values of the same sign.
        return std::abs(static_cast<int>(actual) - static_cast<int>(expected)) <= 1;
    case ChannelFormat::F32: {
        const float a = std::bit_cast<float>(actual);
        const float e = std::bit_cast<float>(expected);
        // A relative tolerance with a floor: below magnitude 1 the allowed error is 1e-5 absolute.
        return std::abs(a - e) <= 1e-5f * std::max(1.0f, std::abs(e));
    }
    default:
        // The difference is taken in int64_t, so an actual value below the expected one gives a
        // negative difference rather than an unsigned wrap.
        return std::abs(static_cast<int64_t>(actual) - static_cast<int64_t>(expected)) <= 1;
    }
}

class CopyKernelsVulkanTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        // The guard is made after the device fixture is up. ContextQueue reads the current context
        // it sets, so every list here is created and executed on that context's queue.
        mGuard = std::make_unique<render::CurrentThreadContextGuard>(GetDevice(), render::kContextKindHighQuality);
    }

    void TearDown() override
    {
        // Objects are released in reverse order of creation: the copiers first, then the context
        // guard, then the device fixture.
        mUpload.reset();
        mReadBack.reset();
        mTextureCopy.reset();
        mGuard.reset();
        VulkanTest::TearDown();
    }

    // Valid only between SetUp and TearDown, while the guard keeps the context current.
    render::CommandQueue& ContextQueue() { return *GetDevice().GetCurrentThreadContext().mCommandQueue; }

    CopyFromBufferToTexture& UploadCopier()
    {
        // Copiers are made on first use and then shared by every round trip and case of the test.
        if (!mUpload) {
            mUpload = std::make_unique<CopyFromBufferToTexture>(GetDevice(), "UpdateClipsTextures");
        }
        return *mUpload;
    }

    CopyFromTextureToBuffer& ReadBackCopier()
    {
        if (!mReadBack) {
            mReadBack = std::make_unique<CopyFromTextureToBuffer>(GetDevice(), "CopyUtil");
        }
        return *mReadBack;
    }

    CopyFromTextureToTexture& TextureCopier()
    {
        if (!mTextureCopy) {
            mTextureCopy = std::make_unique<CopyFromTextureToTexture>(GetDevice());
        }
        return *mTextureCopy;
    }

    OwningPtr<render::Texture> MakeAtlas(int32_t width, int32_t height, int32_t slices = 1)
    {
        // A float atlas with unordered access, one slice per region the callers write.
        return MakeTexture(GetDevice(), "Atlas", Format::RGBA32Float, width, height, TextureUsage::UnorderedAccess,
                           slices, true);
    }

    // Every texel of the slice, row by row. A short read-back fails the test, and the texels it lacks
    // read as NaN, so that the callers' pixel loops cover the whole slice whatever came back.
    std::vector<Rgba> ReadTexels(render::Texture& texture, uint32_t slice = 0)
    {
        const std::vector<float> floats = FromBytes<float>(ReadTexture(GetDevice(), ContextQueue(), texture, slice));
        // The count is width × height from the texture description, at four floats per texel. Only
        // that many texels are kept even if more came back.
        const auto count = static_cast<std::size_t>(texture.mDescription.width) *
                           static_cast<std::size_t>(texture.mDescription.height);
        EXPECT_EQ(floats.size(), count * 4) << "floats read back from " << texture.GetName();
        std::vector<Rgba> texels(count, Rgba{kNaN, kNaN, kNaN, kNaN});
        std::memcpy(texels.data(), floats.data(), std::min(floats.size(), count * 4) * sizeof(float));
        return texels;
    }

    // Uploads the image into slice 0 of an atlas, then reads the texels back with the read-back
    // kernel of the same variant; checks the atlas against the upload's conversion and the stored
    // pixels against the read-back's conversion of those texels.
    void RoundTrip(const Variant& variant)
    {
        SCOPED_TRACE(DescribeVariant(variant));
        // The source image has padded rows, so the upload must honour the image's row pitch to
        // fill the atlas correctly.
        const TestImage image = MakeImage(variant);
        auto atlas = MakeAtlas(kWidth, kHeight);
        auto plain = MakeTexture(GetDevice(), "Plain", Format::RGBA32Float, kWidth, kHeight);
        const auto bytesPerPixel = static_cast<uint32_t>(ChannelCount(variant.channels) * ChannelSize(variant.format));
        // The footprint is tightly packed: each row is kWidth × bytes per pixel, for example 4 × 4
        // × 2 = 32 bytes for RGBA F16, with kHeight rows in total and no padding.
        const render::Footprint footprint{kWidth, kHeight, 1, kWidth * bytesPerPixel, kHeight * kWidth * bytesPerPixel};

        auto list = ContextQueue().CreateCommandList("RoundTrip");
        // The returned pitch of the staged rows is passed straight to Upload.
        const int32_t pitch = UploadCopier().UploadImageToTmpBuffer(*list, image.info);
        UploadCopier().Upload(*list, *atlas, {0, 0, kWidth, kHeight}, 0, 1, pitch, variant.channels, variant.format,
                              variant.colorSpace, variant.premultiplication, {0, 0}, {kWidth, kHeight});
        {
            // The atlas is copied into a plain texture, and the read-back kernel reads that copy.
            // The atlas itself is read directly later for the upload check.
            auto encoder = list->CreateCopyCommandEncoder();
            encoder->TextureTransitionBarrier(atlas.get(), TextureState::CopySource);
            encoder->TextureTransitionBarrier(plain.get(), TextureState::CopyDest);
            encoder->CopyTexture(plain.get(), {}, atlas.get(), {});
            encoder->EndEncoding();
        }
        ReadBackCopier().EnsureBuffer(footprint);
        // The false here leaves off the mode that SupersampledReadBackAveragesByAlpha turns on, so
        // one texel gives one pixel.
        ReadBackCopier().Copy(*list, footprint, variant.channels, variant.format, variant.colorSpace, false, 0, 0,
                              kWidth, kHeight, *plain, 0, 0, true, TextureState::CopyDest);
        ReadBackCopier().CopyToReadback(*list);
        ExecuteAndWait(ContextQueue(), *list);
        // The list is released once it has finished, before the host reads the result.
        list.reset();
        std::vector<uint8_t> stored(footprint.totalBytes);
        // Reads back with the footprint's own row pitch, so stored is tightly packed as Unpack
        // expects.
        ReadBackCopier().ReadBack(footprint, stored.data(), static_cast<int32_t>(footprint.rowPitch));

        const std::vector<Rgba> texels = ReadTexels(*atlas);
        const std::vector<uint32_t> values = Unpack(variant, stored, texels.size());
        const std::size_t channels = static_cast<std::size_t>(ChannelCount(variant.channels));
        for (std::size_t pixel = 0; pixel < texels.size(); ++pixel) {
            // Each stage is checked against its own model. The atlas is compared with Upload of
            // the raw pixel, and the stored pixel with ReadBack of the texel actually in the
            // atlas, so an upload error is not counted twice.
            const Rgba expected = Upload(variant, image.raw[pixel]);
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_NEAR(texels[pixel][c], expected[c], 2e-5f * std::max(1.0f, std::abs(expected[c])))
                    << "atlas texel " << pixel << " channel " << c;
            }
            const std::vector<uint32_t> expectedStored = ReadBack(variant, texels[pixel]);
            for (std::size_t c = 0; c < channels; ++c) {
                EXPECT_PRED3(StoredMatches, variant.format, values[pixel * channels + c], expectedStored[c])
                    << "stored pixel " << pixel << " channel " << c;
            }
        }
    }

    // Each layout in linear and sRGB colour spaces, and the four-channel layouts premultiplied.
    void RoundTripEveryLayout(ChannelFormat format)
    {
        // Four layouts in two colour spaces, then two premultiplied cases: ten round trips in all.
        // BGRA is covered only by the worked upload example.
        for (PixelChannels channels :
             {PixelChannels::RGBA, PixelChannels::RGB, PixelChannels::Alpha, PixelChannels::ARGB}) {
            RoundTrip({channels, format, ColorSpace::RGB, Premultiplication::Opaque});
            RoundTrip({channels, format, ColorSpace::sRGB, Premultiplication::Opaque});
        }
        RoundTrip({PixelChannels::RGBA, format, ColorSpace::RGB, Premultiplication::PreMultiplied});
        RoundTrip({PixelChannels::ARGB, format, ColorSpace::sRGB, Premultiplication::PreMultiplied});
    }

    std::unique_ptr<render::CurrentThreadContextGuard> mGuard;
    std::unique_ptr<CopyFromBufferToTexture> mUpload;
    std::unique_ptr<CopyFromTextureToBuffer> mReadBack;
    std::unique_ptr<CopyFromTextureToTexture> mTextureCopy;
};

TEST_F(CopyKernelsVulkanTest, RoundTripsOfEightBitImages)
{
    RoundTripEveryLayout(ChannelFormat::U8);
}

TEST_F(CopyKernelsVulkanTest, RoundTripsOfHalfFloatImages)
{
    RoundTripEveryLayout(ChannelFormat::F16);
}

TEST_F(CopyKernelsVulkanTest, RoundTripsOfUnsignedSixteenBitImages)
{
    RoundTripEveryLayout(ChannelFormat::U16);
}

TEST_F(CopyKernelsVulkanTest, RoundTripsOfTheHostsSixteenBitImages)
{
    RoundTripEveryLayout(ChannelFormat::I16);
}

TEST_F(CopyKernelsVulkanTest, RoundTripsOfFloatImages)
{
    RoundTripEveryLayout(ChannelFormat::F32);
}

TEST_F(CopyKernelsVulkanTest, UploadsReadTheWorkedExamples)
{
    struct Case {
        Variant variant;
        std::vector<uint32_t> raw; // one pixel in memory order
        Rgba expected;
    };
    // Here 64 / 255 ≈ 0.251 and 128 / 255 ≈ 0.502, so the premultiplied case gives 0.251 / 0.502 =
    // 0.5 while the opaque one keeps 0.251. ARGB {255, 0, 128, 255} takes alpha from the first
    // value, giving (0, 0.502, 1, 1). I16 32768 and 16384 read as 1 and 0.5, and 40000 clamps to
    // 1. The float sRGB case encodes 0.5 to 0.7354 and 0.002 to 0.02584, leaving alpha at 0.5.
    const std::vector<Case> cases{
        {{PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, Premultiplication::PreMultiplied},
         {64, 64, 64, 128},
         {0.5f, 0.5f, 0.5f, 0.502f}},
        {{PixelChannels::RGBA, ChannelFormat::U8}, {64, 64, 64, 128}, {0.251f, 0.251f, 0.251f, 0.502f}},
        {{PixelChannels::ARGB, ChannelFormat::U8}, {255, 0, 128, 255}, {0.0f, 0.502f, 1.0f, 1.0f}},
        {{PixelChannels::BGRA, ChannelFormat::U8}, {255, 0, 128, 255}, {0.502f, 0.0f, 1.0f, 1.0f}},
        {{PixelChannels::RGBA, ChannelFormat::I16}, {32768, 40000, 16384, 0}, {1.0f, 1.0f, 0.5f, 0.0f}},
        {{PixelChannels::RGBA, ChannelFormat::U16}, {65535, 0, 0, 65535}, {1.0f, 0.0f, 0.0f, 1.0f}},
        {{PixelChannels::RGBA, ChannelFormat::F32, ColorSpace::sRGB},
         {std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(0.002f), 0, std::bit_cast<uint32_t>(0.5f)},
         {0.7354f, 0.02584f, 0.0f, 0.5f}},
    };
    // Each case uploads into its own 1 × 1 slice, so all of them are read back after the loop.
    auto atlas = MakeAtlas(1, 1, static_cast<int32_t>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& test = cases[i];
        // BGRA has no pixel count of its own, so its rows are staged directly.
        std::vector<uint8_t> bytes(16, 0);
        const int size = ChannelSize(test.variant.format);
        // Only the case's channels are written; the rest of the 16 bytes stay 0.
        for (std::size_t c = 0; c < test.raw.size(); ++c) {
            std::memcpy(&bytes[c * static_cast<std::size_t>(size)], &test.raw[c], static_cast<std::size_t>(size));
        }
        // Four channels of the format. Rounding up to a multiple of 4 leaves 4, 8 and 16 unchanged
        // for the formats used here.
        const int32_t rowBytes = 4 * size;
        auto list = ContextQueue().CreateCommandList("Example");
        UploadCopier().UploadRows(*list, bytes.data(), rowBytes, rowBytes, (rowBytes + 3) / 4 * 4, 1);
        UploadCopier().Upload(*list, *atlas, {0, 0, 1, 1}, static_cast<int32_t>(i), 1, (rowBytes + 3) / 4 * 4,
                              test.variant.channels, test.variant.format, test.variant.colorSpace,
                              test.variant.premultiplication, {0, 0}, {1, 1});
        // Each case finishes before the next one reuses the copier.
        ExecuteAndWait(ContextQueue(), *list);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Rgba texel = ReadTexels(*atlas, static_cast<uint32_t>(i)).front();
        for (std::size_t c = 0; c < 4; ++c) {
            // A tolerance of 1e-3 absorbs the gap between the written 0.502 and 128 / 255 ≈
            // 0.50196.
            EXPECT_NEAR(texel[c], cases[i].expected[c], 1e-3f) << "case " << i << " channel " << c;
        }
    }
}

TEST_F(CopyKernelsVulkanTest, ReadBacksStoreTheWorkedExamples)
{
    // One texel per case, converted by the named kernel.
    struct Case {
        Variant variant;
        Rgba texel;
        std::vector<uint32_t> expected;
    };
    // Traced through ReadBack: U8 0.5 gives 127.5, truncated to 127, while 1.2 and −0.1 clamp to
    // 255 and 0, and I16 2.0 clamps at 32768. In sRGB, 0.5 decodes to about 0.214, so 54, while
    // alpha 0.5 stays linear at 127. ARGB stores alpha first, so {1, 0.25, 0.5, 0.75} gives {255,
    // 63, 127, 191}. The Alpha case keeps only alpha, which sRGB leaves untouched.
    const std::vector<Case> cases{
        {{PixelChannels::RGBA, ChannelFormat::U8}, {0.5f, 1.2f, -0.1f, 1.0f}, {127, 255, 0, 255}},
        {{PixelChannels::RGBA, ChannelFormat::I16}, {1.0f, 0.5f, 0.0f, 2.0f}, {32768, 16384, 0, 32768}},
        {{PixelChannels::RGBA, ChannelFormat::U16}, {1.0f, 0.5f, 0.0f, 1.0f}, {65535, 32767, 0, 65535}},
        {{PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::sRGB}, {0.5f, 0.5f, 0.5f, 0.5f}, {54, 54, 54, 127}},
        {{PixelChannels::ARGB, ChannelFormat::U8}, {0.25f, 0.5f, 0.75f, 1.0f}, {255, 63, 127, 191}},
        {{PixelChannels::Alpha, ChannelFormat::F32, ColorSpace::sRGB},
         {0.5f, 0.5f, 0.5f, 0.25f},
         {std::bit_cast<uint32_t>(0.25f)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(DescribeVariant(test.variant));
        // A fresh 1 × 1 source for each case; the copier is reused, and EnsureBuffer is given each
        // case's footprint.
        auto source = MakeTexture(GetDevice(), "Source", Format::RGBA32Float, 1, 1);
        UploadTexture(GetDevice(), ContextQueue(), *source,
                      AsBytes(std::vector<float>(test.texel.begin(), test.texel.end())));
        const auto bytesPerPixel =
            static_cast<uint32_t>(ChannelCount(test.variant.channels) * ChannelSize(test.variant.format));
        // With one pixel, the row pitch and the total size both equal the pixel's bytes, from 4
        // for RGBA U8 to 16 for float.
        const render::Footprint footprint{1, 1, 1, bytesPerPixel, bytesPerPixel};
        auto list = ContextQueue().CreateCommandList("Example");
        ReadBackCopier().EnsureBuffer(footprint);
        ReadBackCopier().Copy(*list, footprint, test.variant.channels, test.variant.format, test.variant.colorSpace,
                              false, 0, 0, 1, 1, *source, 0, 0, true, TextureState::CopyDest);
        ReadBackCopier().CopyToReadback(*list);
        ExecuteAndWait(ContextQueue(), *list);
        std::vector<uint8_t> stored(bytesPerPixel);
        ReadBackCopier().ReadBack(footprint, stored.data(), static_cast<int32_t>(bytesPerPixel));
        EXPECT_THAT(Unpack(test.variant, stored, 1), ::testing::ElementsAreArray(test.expected));
    }
}

TEST_F(CopyKernelsVulkanTest, SupersampledReadBackAveragesByAlpha)
{
    const std::vector<float> texels{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Columns 0-1 hold the four texels of the worked example, red above blue and two transparent
    // ones; columns 2-3 four transparent texels.
    auto source = MakeTexture(GetDevice(), "Source", Format::RGBA32Float, 4, 2);
    UploadTexture(GetDevice(), ContextQueue(), *source, AsBytes(texels));
    // The 4 × 2 source is read into a 2 × 1 footprint with 8-byte rows, so each output pixel
    // covers a 2 × 2 block.
    const render::Footprint footprint{2, 1, 1, 8, 8};
    auto list = ContextQueue().CreateCommandList("Supersampled");
    ReadBackCopier().EnsureBuffer(footprint);
    ReadBackCopier().Copy(*list, footprint, PixelChannels::RGBA, ChannelFormat::U8, ColorSpace::RGB, true, 0, 0, 2, 1,
                          *source, 0, 0, true, TextureState::CopyDest);
    ReadBackCopier().CopyToReadback(*list);
    ExecuteAndWait(ContextQueue(), *list);
    std::vector<uint8_t> stored(8);
    ReadBackCopier().ReadBack(footprint, stored.data(), 8);
    // For pixel 0, colours are weighted by alpha: (red × 1 + blue × 1) / 2 = (0.5, 0, 0.5), and
    // alpha averages to 2 / 4 = 0.5, each 0.5 storing 127. Pixel 1 covers four texels of alpha 0
    // and stores zeros.
    EXPECT_THAT(stored, ::testing::ElementsAre(127, 0, 127, 127, 0, 0, 0, 0));
}

TEST_F(CopyKernelsVulkanTest, TextureCopiesConvertWrapAndScale)
{
    // A 2 × 2 source; texel (x, y) holds distinct values.
    const std::vector<float> texels{0.2f, 0.4f, 0.6f, 0.8f,  0.1f, 0.3f, 0.5f, 0.5f,
                                    0.9f, 0.7f, 0.3f, 0.25f, 0.0f, 0.5f, 1.0f, 1.0f};
    auto source = MakeTexture(GetDevice(), "Source", Format::RGBA32Float, 2, 2, TextureUsage::ShaderResource);
    UploadTexture(GetDevice(), ContextQueue(), *source, AsBytes(texels));
    auto arraySource =
        MakeTexture(GetDevice(), "ArraySource", Format::RGBA32Float, 2, 2, TextureUsage::ShaderResource, 1, true);
    UploadTexture(GetDevice(), ContextQueue(), *arraySource, AsBytes(texels));
    // Rows hold two RGBA texels, so texel (x, y) starts at float (2y + x) × 4; for example,
    // texel(1, 0) is (0.1, 0.3, 0.5, 0.5).
    const auto texel = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>((y * 2 + x) * 4);
        return Rgba{texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    };
    // One 3 × 3 slice for each of the six copies below.
    auto atlas = MakeAtlas(3, 3, 6);

    ImageInfo image;
    image.mWidth = 2;
    image.mHeight = 2;
    image.mTexture = source.get();
    // The variants below all start from this unpremultiplied description in the default layout.
    image.mPreMultiplication = Premultiplication::UnPreMultiplied;
    ImageInfo argb = image;
    argb.mPixelChannels = PixelChannels::ARGB;
    argb.mPreMultiplication = Premultiplication::PreMultiplied;
    ImageInfo opaqueSrgb = image;
    opaqueSrgb.mPreMultiplication = Premultiplication::Opaque;
    opaqueSrgb.mColorSpace = ColorSpace::sRGB;
    ImageInfo alpha = image;
    alpha.mPixelChannels = PixelChannels::Alpha;
    ImageInfo fromArray = image;
    fromArray.mTexture = arraySource.get();

    auto list = ContextQueue().CreateCommandList("TextureCopies");
    // The offset of (−1, −1) makes atlas texel x read source texel x − 1. The trailing 0 wraps, so
    // −1 becomes 1; the 1 in the next copy clamps, so −1 becomes 0. These match the wrap and clamp
    // tables below.
    TextureCopier().Copy(*list, *atlas, {0, 0, 3, 3}, 0, image, {-1, -1}, {2, 2}, 0, nullptr);
    TextureCopier().Copy(*list, *atlas, {0, 0, 3, 3}, 1, image, {-1, -1}, {2, 2}, 1, nullptr);
    TextureCopier().Copy(*list, *atlas, {0, 0, 2, 2}, 2, argb, {0, 0}, {2, 2}, 1, nullptr);
    TextureCopier().Copy(*list, *atlas, {0, 0, 2, 2}, 3, opaqueSrgb, {0, 0}, {2, 2}, 1, nullptr);
    TextureCopier().Copy(*list, *atlas, {0, 0, 2, 2}, 4, alpha, {0, 0}, {2, 2}, 1, nullptr);
    // Twice the size along x: bilinear between the source columns.
    TextureCopier().Copy(*list, *atlas, {0, 0, 3, 1}, 5, fromArray, {0, 0}, {4, 2}, 1, nullptr);
    ExecuteAndWait(ContextQueue(), *list);
    list.reset();
    // The copies change the source's tracked state, which is expected to end at CopyDest.
    EXPECT_EQ(source->mCurrentState, TextureState::CopyDest);

    const auto expectNear = [](const Rgba& actual, const Rgba& expected, const std::string& where) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual[c], expected[c], 1e-4f) << where << " channel " << c;
        }
    };
    const std::vector<Rgba> wrapped = ReadTexels(*atlas, 0);
    const std::vector<Rgba> clamped = ReadTexels(*atlas, 1);
    // The source column or row read by atlas column or row 0, 1 and 2.
    const int wrap[3] = {1, 0, 1};
    const int clamp[3] = {0, 0, 1};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            expectNear(wrapped[static_cast<std::size_t>(y * 3 + x)], texel(wrap[x], wrap[y]), "wrapped");
            expectNear(clamped[static_cast<std::size_t>(y * 3 + x)], texel(clamp[x], clamp[y]), "clamped");
        }
    }
    // (0.2, 0.4, 0.6, 0.8) read as ARGB is (0.4, 0.6, 0.8, 0.2), then unpremultiplied.
    expectNear(ReadTexels(*atlas, 2)[0], {2.0f, 3.0f, 4.0f, 0.2f}, "premultiplied ARGB");
    const Rgba first = texel(0, 0);
    // Opaque forces alpha to 1 even though the source holds 0.8, and the colour is sRGB-encoded,
    // as in the upload model.
    expectNear(ReadTexels(*atlas, 3)[0], {EncodeSrgb(first[0]), EncodeSrgb(first[1]), EncodeSrgb(first[2]), 1.0f},
               "opaque sRGB");
    // An Alpha image takes its alpha from the source's first channel. Texel (1, 0) has red 0.1, so
    // atlas texel 1 is white with alpha 0.1.
    expectNear(ReadTexels(*atlas, 4)[1], {1.0f, 1.0f, 1.0f, texel(1, 0)[0]}, "alpha");
    const std::vector<Rgba> scaled = ReadTexels(*atlas, 5);
    // Atlas texel x samples source coordinate (x + 0.5) / 2. Relative to the left texel centre
    // this is −0.25, 0.25 and 0.75: the first clamps to left, and the others weight right by 0.25
    // and 0.75. The one atlas row falls exactly on source row 0.
    for (int c = 0; c < 4; ++c) {
        const float left = texel(0, 0)[c];
        const float right = texel(1, 0)[c];
        const auto at = static_cast<std::size_t>(c);
        EXPECT_NEAR(scaled[0][at], left, 1e-4f);
        EXPECT_NEAR(scaled[1][at], 0.75f * left + 0.25f * right, 1e-4f);
        EXPECT_NEAR(scaled[2][at], 0.25f * left + 0.75f * right, 1e-4f);
    }
}

TEST_F(CopyKernelsVulkanTest, YuvPlanesConvertToRgb)
{
    // Full-range BT.709, 8 bits: two luma samples, one chroma sample between them.
    auto luma = MakeTexture(GetDevice(), "Luma", Format::R8Unorm, 2, 1, TextureUsage::ShaderResource);
    auto chroma = MakeTexture(GetDevice(), "Chroma", Format::RG8Unorm, 1, 1, TextureUsage::ShaderResource);
    UploadTexture(GetDevice(), ContextQueue(), *luma, AsBytes(std::vector<uint8_t>{51, 204}));
    // The single chroma texel holds Cb = 128 and Cr = 255, and subsampling {2, 1} shares it
    // between both luma samples.
    UploadTexture(GetDevice(), ContextQueue(), *chroma, AsBytes(std::vector<uint8_t>{128, 255}));
    auto atlas = MakeAtlas(2, 1);
    ImageInfo image;
    image.mWidth = 2;
    image.mHeight = 1;
    image.mTexture = luma.get();
    YuvPlaneInfo yuv;
    yuv.mChroma = chroma.get();
    yuv.mFullRange = true;
    yuv.mBT709 = true;
    yuv.mSubsampling = {2, 1};
    auto list = ContextQueue().CreateCommandList("Yuv");
    TextureCopier().Copy(*list, *atlas, {0, 0, 2, 1}, 0, image, {0, 0}, {2, 1}, 1, &yuv);
    ExecuteAndWait(ContextQueue(), *list);
    list.reset();

    // Red = Y + 1.5748 (Cr - 128/255), green = Y - 0.18733 (Cb - 128/255) - 0.46812 (Cr - 128/255),
    // blue = Y + 1.8556 (Cb - 128/255), each clamped.
    const float cb = 128.0f / 255.0f - 128.0f / 255.0f;
    // Cb is neutral, so blue equals Y, and Cr − 128/255 ≈ 0.498. For Y = 51/255 = 0.2, red ≈ 0.2 +
    // 0.784 = 0.984, and green ≈ 0.2 − 0.233 clamps to 0. For Y = 0.8, red clamps to 1 and green ≈
    // 0.567.
    const float cr = 1.0f - 128.0f / 255.0f;
    const std::vector<Rgba> texels = ReadTexels(*atlas);
    for (std::size_t x = 0; x < 2; ++x) {
        const float y = (x == 0 ? 51.0f : 204.0f) / 255.0f;
        const Rgba expected{std::clamp(y + 1.5748f * cr, 0.0f, 1.0f),
                            std::clamp(y - 0.187324f * cb - 0.468124f * cr, 0.0f, 1.0f),
                            std::clamp(y + 1.8556f * cb, 0.0f, 1.0f), 1.0f};
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(texels[x][c], expected[c], 1e-3f) << "texel " << x << " channel " << c;
        }
    }
}

TEST_F(CopyKernelsVulkanTest, AClipAtlasPlacesItsTilesWhereItsDescriptionSays)
{
    // A device whose textures are at most 8 texels wide makes a 10 × 9 clip four tiles of 6 × 6
    // content texels with one-texel borders.
    GetDevice().mMaxTextureSize = 8;
    // Float RGBA passes through the upload unchanged, which allows the 1e-6 tolerance below.
    const Variant variant{PixelChannels::RGBA, ChannelFormat::F32};
    TestImage image = MakeImage(variant, 10, 9);
    image.info.mOffsetX = 3;
    image.info.mOffsetY = -2;
    ClipsTextures& clips = GetClipsTextures(GetDevice());
    clips.Update(4, "ClipSource", 0, 1, image.info, {Format::RGBA32Float, 1});
    const auto textures = clips.GetTextures({4}, {}, Format::RGBA32Float);
    const InputClipTexture& clip = textures.at(4);
    const ClipAtlasInfo& info = clip.mAtlasInfo;
    EXPECT_EQ(info.mFullSize, glm::vec2(10, 9));
    EXPECT_EQ(info.mPartContentOffset, glm::vec2(1, 1));
    EXPECT_EQ(info.mPartContentSize, glm::vec2(6, 6));
    EXPECT_EQ(info.mPartFullSize, glm::vec2(8, 8));
    EXPECT_EQ(info.mPartsCount, glm::vec2(2, 2));
    // The clip keeps the image's offsets; the expected tile contents below do not depend on them.
    EXPECT_EQ(clip.mOffsetX, 3);
    EXPECT_EQ(clip.mOffsetY, -2);
    ASSERT_NE(clip.mTexture, nullptr);
    EXPECT_EQ(clip.mTexture->mDescription.depthOrArraySize, 4);

    // Every content pixel lies in tile (x / 6, y / 6) at texel (x % 6 + 1, y % 6 + 1); the borders
    // repeat the neighbouring pixels, clamped at the image's edges.
    const auto pixel = [&](int x, int y) {
        // Coordinates are clamped, so border texels past the image repeat its edge pixels.
        const std::vector<uint32_t>& raw =
            image.raw[static_cast<std::size_t>(std::clamp(y, 0, 8) * 10 + std::clamp(x, 0, 9))];
        return Upload(variant, raw);
    };
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Slices are numbered row by row, column + 2 × row.
            const int slice = column + row * 2;
            const std::vector<Rgba> texels = ReadTexels(*clip.mTexture, static_cast<uint32_t>(slice));
            // The last column and row hold 4 and 3 content pixels, 6 and 5 texels with their borders.
            const int width = column == 0 ? 8 : 6;
            const int height = row == 0 ? 8 : 5;
            for (int v = 0; v < height; ++v) {
                for (int u = 0; u < width; ++u) {
                    // Texel u = 0 is the left border, so tile column 1 starts at pixel 6 − 1 = 5,
                    // and tile column 0's border reads pixel −1, clamped to 0. For example, texel
                    // (5, 4) of slice 3 expects pixel (10, 9), clamped to (9, 8).
                    const Rgba expected = pixel(column * 6 - 1 + u, row * 6 - 1 + v);
                    // Every slice is 8 texels wide, so rows step by 8 even in the narrower last
                    // tiles; texels past a tile's width are not checked.
                    const Rgba actual = texels[static_cast<std::size_t>(v * 8 + u)];
                    for (std::size_t c = 0; c < 4; ++c) {
                        EXPECT_NEAR(actual[c], expected[c], 1e-6f)
                            << "slice " << slice << " texel (" << u << ", " << v << ") channel " << c;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace ko::test
