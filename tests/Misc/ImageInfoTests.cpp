/*
 * Checks the pixel-format helpers and the JSON form of ImageInfo. Bytes per pixel come from
 * channel size times channel count. Unknown layouts and formats throw Exception with code 512 and
 * a message naming the function. A default ImageInfo is an opaque RGBA U8 description with no
 * pixels and no texture, and ApplyPremultiplicationOverride maps each override onto
 * mPreMultiplication. The enumerations convert to and from their JSON names, and anything unnamed
 * falls back to the first entry in both directions. The JSON of an ImageInfo holds its scalar
 * fields but neither of its pointers.
 */
#include <PluginBase/ImageInfo.h>

#include <PluginBase/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace ko {
namespace {

using ::testing::HasSubstr;

// Bytes per pixel is one channel's size times the number of channels; for RGB with U16 that is 2 ×
// 3 = 6, as in the table below.
int BytesPerPixel(PixelChannels channels, ChannelFormat format)
{
    return GetChannelSize(format) * GetChannelsCount(channels);
}

TEST(ImageInfoTest, BytesPerPixelComeFromChannelSizeAndCount)
{
    struct Case {
        PixelChannels channels;
        ChannelFormat format;
        int bytesPerPixel;
    };
    // Each row pairs a layout and a format with the expected bytes per pixel: ARGB F32 is 4
    // channels of 4 bytes, giving 16, and Alpha I16 is one channel of 2 bytes.
    const Case cases[] = {
        {PixelChannels::RGBA, ChannelFormat::U8, 4},   {PixelChannels::ARGB, ChannelFormat::F32, 16},
        {PixelChannels::Alpha, ChannelFormat::I16, 2}, {PixelChannels::RGB, ChannelFormat::U16, 6},
        {PixelChannels::ARGB, ChannelFormat::F16, 8},  {PixelChannels::Alpha, ChannelFormat::U8, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BytesPerPixel(c.channels, c.format), c.bytesPerPixel)
            << static_cast<int>(c.channels) << " " << static_cast<int>(c.format);
    }
    // A row of three pixels scales linearly: 3 × 4 = 12 bytes for RGBA U8 and 3 × 16 = 48 for ARGB
    // F32.
    EXPECT_EQ(3 * BytesPerPixel(PixelChannels::RGBA, ChannelFormat::U8), 12);
    EXPECT_EQ(3 * BytesPerPixel(PixelChannels::ARGB, ChannelFormat::F32), 48);
}

TEST(ImageInfoTest, UnknownLayoutsAreRefused)
{
    // BGRA is a named layout that GetChannelsCount has no count for. The message carries its
    // numeric value, 4, and the qualified function name.
    try {
        GetChannelsCount(PixelChannels::BGRA);
        FAIL() << "BGRA has no channel count";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        EXPECT_THAT(e.what(), HasSubstr("ko::GetChannelsCount() with message \"Unknown pixel channels of 4.\""));
    }
    try {
        GetChannelSize(static_cast<ChannelFormat>(5));
        FAIL() << "5 is no channel format";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        EXPECT_THAT(e.what(), HasSubstr("ko::GetChannelSize() with message \"Unknown channel format of 5.\""));
    }
    // Negative values cast into the enumerations are refused as well, not mapped to some count or
    // size.
    EXPECT_THROW(GetChannelsCount(static_cast<PixelChannels>(-1)), Exception);
    EXPECT_THROW(GetChannelSize(static_cast<ChannelFormat>(-1)), Exception);
}

TEST(ImageInfoTest, ANewDescriptionIsAnOpaqueRGBA8CPUImage)
{
    const ImageInfo image;
    EXPECT_EQ(image.mPixelChannels, PixelChannels::RGBA);
    EXPECT_EQ(image.mChannelFormat, ChannelFormat::U8);
    EXPECT_EQ(image.mColorSpace, ColorSpace::RGB);
    EXPECT_EQ(image.mPreMultiplication, Premultiplication::Opaque);
    // Neither pointer is set, so a fresh description refers to no pixel memory and no texture
    // until one is assigned.
    EXPECT_EQ(image.mPixels, nullptr);
    EXPECT_EQ(image.mTexture, nullptr);
}

TEST(ImageInfoTest, PremultiplicationOverride)
{
    struct Case {
        PremultiplyAlphaOverride override;
        Premultiplication expected;
    };
    // KeepDefault leaves the starting UnPreMultiplied value in place, and so do the out-of-range
    // values 7 and -1; only the three Force values write their own value.
    const Case cases[] = {
        {PremultiplyAlphaOverride::KeepDefault, Premultiplication::UnPreMultiplied},
        {PremultiplyAlphaOverride::ForceOpaque, Premultiplication::Opaque},
        {PremultiplyAlphaOverride::ForcePreMultiplied, Premultiplication::PreMultiplied},
        {PremultiplyAlphaOverride::ForceUnPreMultiplied, Premultiplication::UnPreMultiplied},
        {static_cast<PremultiplyAlphaOverride>(7), Premultiplication::UnPreMultiplied},
        {static_cast<PremultiplyAlphaOverride>(-1), Premultiplication::UnPreMultiplied},
    };
    for (const Case& c : cases) {
        ImageInfo image;
        image.mPreMultiplication = Premultiplication::UnPreMultiplied;
        ApplyPremultiplicationOverride(c.override, image);
        EXPECT_EQ(image.mPreMultiplication, c.expected) << static_cast<int>(c.override);
    }
    // Forcing UnPreMultiplied also overwrites a PreMultiplied start, so the result does not depend
    // on the value the override finds.
    ImageInfo preMultiplied;
    preMultiplied.mPreMultiplication = Premultiplication::PreMultiplied;
    ApplyPremultiplicationOverride(PremultiplyAlphaOverride::ForceUnPreMultiplied, preMultiplied);
    EXPECT_EQ(preMultiplied.mPreMultiplication, Premultiplication::UnPreMultiplied);
}

// Checks both directions for each pair: the value serialises to its name, and the name parses back
// to the same value.
template <typename Enum>
void ExpectNames(const std::vector<std::pair<Enum, std::string>>& names)
{
    for (const auto& [value, name] : names) {
        EXPECT_EQ(nlohmann::json(value), name);
        EXPECT_EQ(nlohmann::json(name).get<Enum>(), value) << name;
    }
}

TEST(ImageInfoTest, EnumerationsConvertToAndFromTheirJSONNames)
{
    ExpectNames<ChannelFormat>({{ChannelFormat::U8, "U8"},
                                {ChannelFormat::U16, "U16"},
                                {ChannelFormat::I16, "I16"},
                                {ChannelFormat::F16, "F16"},
                                {ChannelFormat::F32, "F32"}});
    ExpectNames<PixelChannels>({{PixelChannels::RGBA, "RGBA"},
                                {PixelChannels::RGB, "RGB"},
                                {PixelChannels::Alpha, "Alpha"},
                                {PixelChannels::ARGB, "ARGB"}});
    ExpectNames<ColorSpace>({{ColorSpace::RGB, "RGB"}, {ColorSpace::sRGB, "sRGB"}});
    ExpectNames<Premultiplication>({{Premultiplication::Opaque, "Opaque"},
                                    {Premultiplication::PreMultiplied, "PreMultiplied"},
                                    {Premultiplication::UnPreMultiplied, "UnPreMultiplied"}});
    ExpectNames<PremultiplyAlphaOverride>({{PremultiplyAlphaOverride::KeepDefault, "KeepDefault"},
                                           {PremultiplyAlphaOverride::ForceOpaque, "ForceOpaque"},
                                           {PremultiplyAlphaOverride::ForcePreMultiplied, "ForcePreMultiplied"},
                                           {PremultiplyAlphaOverride::ForceUnPreMultiplied, "ForceUnPreMultiplied"}});
}

TEST(ImageInfoTest, UnnamedValuesAndTextsFallBackToTheFirstEntry)
{
    // Serialising a value that has no name gives the enumeration's first name, for example RGBA
    // for BGRA and U8 for 9.
    EXPECT_EQ(nlohmann::json(PixelChannels::BGRA), "RGBA");
    EXPECT_EQ(nlohmann::json(static_cast<ChannelFormat>(9)), "U8");
    EXPECT_EQ(nlohmann::json(static_cast<ColorSpace>(-3)), "RGB");
    EXPECT_EQ(nlohmann::json(static_cast<Premultiplication>(3)), "Opaque");
    EXPECT_EQ(nlohmann::json(static_cast<PremultiplyAlphaOverride>(4)), "KeepDefault");

    // Parsing is case-sensitive and falls back the same way. A wrong-case name, an empty string, a
    // number or null each yield the first value instead of throwing.
    EXPECT_EQ(nlohmann::json("BGRA").get<PixelChannels>(), PixelChannels::RGBA);
    EXPECT_EQ(nlohmann::json("f32").get<ChannelFormat>(), ChannelFormat::U8);
    EXPECT_EQ(nlohmann::json("SRGB").get<ColorSpace>(), ColorSpace::RGB);
    EXPECT_EQ(nlohmann::json("").get<Premultiplication>(), Premultiplication::Opaque);
    EXPECT_EQ(nlohmann::json(3).get<PremultiplyAlphaOverride>(), PremultiplyAlphaOverride::KeepDefault);
    EXPECT_EQ(nlohmann::json(nullptr).get<ChannelFormat>(), ChannelFormat::U8);
}

TEST(ImageInfoTest, DescriptionAsJSONLeavesOutThePointers)
{
    std::uint8_t pixel[8] = {};
    ImageInfo image;
    image.mOffsetX = -3;
    image.mOffsetY = 7;
    image.mWidth = 2;
    image.mHeight = 1;
    image.mRowBytes = -8;
    image.mPixelChannels = PixelChannels::ARGB;
    image.mChannelFormat = ChannelFormat::F16;
    image.mColorSpace = ColorSpace::sRGB;
    image.mPreMultiplication = Premultiplication::UnPreMultiplied;
    // The pixel pointer is set so the test shows that a non-null mPixels still adds no key to the
    // JSON.
    image.mPixels = pixel;

    EXPECT_EQ(nlohmann::json(image), nlohmann::json::parse(R"({
        "mOffsetX": -3, "mOffsetY": 7, "mWidth": 2, "mHeight": 1, "mRowBytes": -8,
        "mPixelChannels": "ARGB", "mChannelFormat": "F16", "mColorSpace": "sRGB",
        "mPreMultiplication": "UnPreMultiplied"})"));

    // A layout with no JSON name is written as the first name, RGBA, inside the object as well.
    image.mPixelChannels = PixelChannels::BGRA;
    EXPECT_EQ(nlohmann::json(image)["mPixelChannels"], "RGBA");
}

} // namespace
} // namespace ko
