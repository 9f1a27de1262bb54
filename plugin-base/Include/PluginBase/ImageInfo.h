#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace ko::render {
class Texture;
} // namespace ko::render

namespace ko {

// Type of one channel.
enum class ChannelFormat : std::int32_t {
    U8 = 0,  // full scale 255
    U16 = 1, // full scale 65535
    I16 = 2, // the host's 16-bit pixels: full scale 32768, larger values count as 32768
    F16 = 3, // full scale 1.0
    F32 = 4, // full scale 1.0
};

// Channels of one pixel, in memory order.
enum class PixelChannels : std::int32_t {
    RGBA = 0,
    RGB = 1,
    Alpha = 2,
    ARGB = 3, // the host's layout
    BGRA = 4, // only the upload shader selection knows this one
};

// Transfer of the colour channels; alpha is never encoded.
enum class ColorSpace : std::int32_t {
    RGB = 0,
    sRGB = 1,
};

// How alpha relates to the colour channels.
enum class Premultiplication : std::int32_t {
    Opaque = 0, // alpha is to be taken as 1
    PreMultiplied = 1,
    UnPreMultiplied = 2,
};

// Per-clip override of an image's premultiplication.
enum class PremultiplyAlphaOverride : std::int32_t {
    KeepDefault = 0,
    ForceOpaque = 1,
    ForcePreMultiplied = 2,
    ForceUnPreMultiplied = 3,
};

// Description of a CPU or a GPU image. It owns neither the pixels nor the texture. A zeroed
// description reads as RGBA, U8, RGB colour space, Opaque.
struct ImageInfo {
    std::int32_t mOffsetX = 0; // position of the first pixel in the host's layer space
    std::int32_t mOffsetY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mRowBytes = 0; // negative when rows run bottom-up in memory
    PixelChannels mPixelChannels = PixelChannels::RGBA;
    ChannelFormat mChannelFormat = ChannelFormat::U8;
    ColorSpace mColorSpace = ColorSpace::RGB;
    Premultiplication mPreMultiplication = Premultiplication::Opaque;
    std::uint8_t* mPixels = nullptr;      // first byte of the first row of a CPU image
    render::Texture* mTexture = nullptr; // the texture of a GPU image
};

// Bytes of one channel; throws ko::Exception for a value that is no channel format.
int GetChannelSize(ChannelFormat format);

// Channels of one pixel; throws ko::Exception for BGRA and for a value that is no pixel layout.
int GetChannelsCount(PixelChannels channels);

// Applies a clip's override; KeepDefault and unknown values leave the image as it is.
void ApplyPremultiplicationOverride(PremultiplyAlphaOverride override, ImageInfo& image);

// JSON names of the enumerations. A value without a name is written as the table's first name and
// a text that is no name reads as the first entry's value.
void to_json(nlohmann::json& json, ChannelFormat value);
void from_json(const nlohmann::json& json, ChannelFormat& value);
void to_json(nlohmann::json& json, PixelChannels value);
void from_json(const nlohmann::json& json, PixelChannels& value);
void to_json(nlohmann::json& json, ColorSpace value);
void from_json(const nlohmann::json& json, ColorSpace& value);
void to_json(nlohmann::json& json, Premultiplication value);
void from_json(const nlohmann::json& json, Premultiplication& value);
void to_json(nlohmann::json& json, PremultiplyAlphaOverride value);
void from_json(const nlohmann::json& json, PremultiplyAlphaOverride& value);

// The description without its pixel and texture pointers.
void to_json(nlohmann::json& json, const ImageInfo& image);

} // namespace ko
