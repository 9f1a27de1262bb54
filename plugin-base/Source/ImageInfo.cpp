/*
 * Gives the image description's enumerations their sizes and their JSON form. Each enumeration has
 * a constant table pairing values with names, and every to_json and from_json overload looks a
 * value or a name up in it through WriteName or ReadName. A lookup that misses falls back to the
 * table's first row. The image description as a whole is written as an object of its geometry and
 * format fields. Channel sizes and counts come from switches that fail on values they do not
 * handle.
 */
#include <PluginBase/ImageInfo.h>

#include <PluginBase/Exception.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>

namespace ko {
namespace {

// One row of a name table: an enumerator and the text it is written as in JSON.
template <typename Enum>
struct EnumName {
    Enum mValue;
    std::string_view mName;
};

const auto& ChannelFormatNames()
{
    // A static constexpr table is built once and outlives every caller's reference; its first row,
    // U8, is the fallback for an unknown value or name.
    static constexpr std::array table{
        EnumName<ChannelFormat>{ChannelFormat::U8, "U8"},   EnumName<ChannelFormat>{ChannelFormat::U16, "U16"},
        EnumName<ChannelFormat>{ChannelFormat::I16, "I16"}, EnumName<ChannelFormat>{ChannelFormat::F16, "F16"},
        EnumName<ChannelFormat>{ChannelFormat::F32, "F32"},
    };
    return table;
}

const auto& PixelChannelsNames()
{
    // RGBA, the first row, is the fallback: a value with no row here, such as BGRA, is written as
    // "RGBA".
    static constexpr std::array table{
        EnumName<PixelChannels>{PixelChannels::RGBA, "RGBA"},
        EnumName<PixelChannels>{PixelChannels::RGB, "RGB"},
        EnumName<PixelChannels>{PixelChannels::Alpha, "Alpha"},
        EnumName<PixelChannels>{PixelChannels::ARGB, "ARGB"},
    };
    return table;
}

const auto& ColorSpaceNames()
{
    static constexpr std::array table{
        EnumName<ColorSpace>{ColorSpace::RGB, "RGB"},
        EnumName<ColorSpace>{ColorSpace::sRGB, "sRGB"},
    };
    return table;
}

const auto& PremultiplicationNames()
{
    static constexpr std::array table{
        EnumName<Premultiplication>{Premultiplication::Opaque, "Opaque"},
        EnumName<Premultiplication>{Premultiplication::PreMultiplied, "PreMultiplied"},
        EnumName<Premultiplication>{Premultiplication::UnPreMultiplied, "UnPreMultiplied"},
    };
    return table;
}

const auto& PremultiplyAlphaOverrideNames()
{
    static constexpr std::array table{
        EnumName<PremultiplyAlphaOverride>{PremultiplyAlphaOverride::KeepDefault, "KeepDefault"},
        EnumName<PremultiplyAlphaOverride>{PremultiplyAlphaOverride::ForceOpaque, "ForceOpaque"},
        EnumName<PremultiplyAlphaOverride>{PremultiplyAlphaOverride::ForcePreMultiplied, "ForcePreMultiplied"},
        EnumName<PremultiplyAlphaOverride>{PremultiplyAlphaOverride::ForceUnPreMultiplied, "ForceUnPreMultiplied"},
    };
    return table;
}

template <typename Enum, std::size_t N>
void WriteName(nlohmann::json& json, const std::array<EnumName<Enum>, N>& table, Enum value)
{
    // Finds the row by value through a projection onto mValue; a value with no row is written
    // under the first row's name rather than failing.
    const auto found = std::ranges::find(table, value, &EnumName<Enum>::mValue);
    json = (found != table.end() ? found : table.begin())->mName;
}

template <typename Enum, std::size_t N>
void ReadName(const nlohmann::json& json, const std::array<EnumName<Enum>, N>& table, Enum& value)
{
    // Starts at end so that JSON which is not a string matches no row, just like an unknown name;
    // both read as the first row's value.
    auto found = table.end();
    if (json.is_string()) {
        // get_ref is only reached for a string, so it cannot throw for a wrong type here.
        found = std::ranges::find(table, json.get_ref<const std::string&>(), &EnumName<Enum>::mName);
    }
    value = (found != table.end() ? found : table.begin())->mValue;
}

} // namespace

// Bytes per channel: U8 takes one byte, the three 16-bit formats take two, and F32 takes four.
int GetChannelSize(ChannelFormat format)
{
    switch (format) {
    case ChannelFormat::U8:
        return 1;
    case ChannelFormat::U16:
    case ChannelFormat::I16:
    case ChannelFormat::F16:
        return 2;
    case ChannelFormat::F32:
        return 4;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // the message carries its number.
    KO_FAIL("Unknown channel format of {}.", static_cast<int>(format));
}

// Channels per pixel; RGBA and ARGB differ only in order, so both count four.
int GetChannelsCount(PixelChannels channels)
{
    switch (channels) {
    case PixelChannels::RGBA:
    case PixelChannels::ARGB:
        return 4;
    case PixelChannels::RGB:
        return 3;
    case PixelChannels::Alpha:
        return 1;
    // BGRA leaves the switch and reaches the failure below, so it has no channel count.
    case PixelChannels::BGRA:
        break;
    }
    KO_FAIL("Unknown pixel channels of {}.", static_cast<int>(channels));
}

// Only the Force values change the image; KeepDefault leaves the premultiplication the image
// already has.
void ApplyPremultiplicationOverride(PremultiplyAlphaOverride override, ImageInfo& image)
{
    switch (override) {
    case PremultiplyAlphaOverride::ForceOpaque:
        image.mPreMultiplication = Premultiplication::Opaque;
        break;
    case PremultiplyAlphaOverride::ForcePreMultiplied:
        image.mPreMultiplication = Premultiplication::PreMultiplied;
        break;
    case PremultiplyAlphaOverride::ForceUnPreMultiplied:
        image.mPreMultiplication = Premultiplication::UnPreMultiplied;
        break;
    case PremultiplyAlphaOverride::KeepDefault:
        break;
    }
}

void to_json(nlohmann::json& json, ChannelFormat value)
{
    WriteName(json, ChannelFormatNames(), value);
}

void from_json(const nlohmann::json& json, ChannelFormat& value)
{
    ReadName(json, ChannelFormatNames(), value);
}

void to_json(nlohmann::json& json, PixelChannels value)
{
    WriteName(json, PixelChannelsNames(), value);
}

void from_json(const nlohmann::json& json, PixelChannels& value)
{
    ReadName(json, PixelChannelsNames(), value);
}

void to_json(nlohmann::json& json, ColorSpace value)
{
    WriteName(json, ColorSpaceNames(), value);
}

void from_json(const nlohmann::json& json, ColorSpace& value)
{
    ReadName(json, ColorSpaceNames(), value);
}

void to_json(nlohmann::json& json, Premultiplication value)
{
    WriteName(json, PremultiplicationNames(), value);
}

void from_json(const nlohmann::json& json, Premultiplication& value)
{
    ReadName(json, PremultiplicationNames(), value);
}

void to_json(nlohmann::json& json, PremultiplyAlphaOverride value)
{
    WriteName(json, PremultiplyAlphaOverrideNames(), value);
}

void from_json(const nlohmann::json& json, PremultiplyAlphaOverride& value)
{
    ReadName(json, PremultiplyAlphaOverrideNames(), value);
}

void to_json(nlohmann::json& json, const ImageInfo& image)
{
    // Keys mirror the member names, and the enumeration fields go through the overloads above, so
    // they are written as names rather than numbers. The pixel pointer is not written.
    json = nlohmann::json{
        {"mOffsetX", image.mOffsetX},
        {"mOffsetY", image.mOffsetY},
        {"mWidth", image.mWidth},
        {"mHeight", image.mHeight},
        {"mRowBytes", image.mRowBytes},
        {"mPixelChannels", image.mPixelChannels},
        {"mChannelFormat", image.mChannelFormat},
        {"mColorSpace", image.mColorSpace},
        {"mPreMultiplication", image.mPreMultiplication},
    };
}

} // namespace ko
