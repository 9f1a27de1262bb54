/*
 * Describes a host effect world as the framework's ImageInfo. The world suite reports the world's
 * pixel format, which a fixed table maps to a channel format; only the three ARGB formats map to
 * one. Before the pixel pointer is handed out, the world's size, row stride and data pointer are
 * checked against that format. Every image read this way is ARGB, RGB and not premultiplied.
 */
#include <PluginBase/AE/ImageInfoUtilAE.h>

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <Host/HostValues.h>

#include <array>
#include <optional>

namespace ko {
namespace {

// A format with no entry at all throws as unknown rather than as unsupported.
struct PixelFormatEntry {
    PF_PixelFormat mFormat;
    std::optional<ChannelFormat> mChannelFormat; // none: a host format the framework cannot read
};

constexpr std::array<PixelFormatEntry, 10> kPixelFormats{{
    {PF_PixelFormat_ARGB32, ChannelFormat::U8},
    // The host's 16-bit channels run from 0 to 32768.
    {PF_PixelFormat_ARGB64, ChannelFormat::I16},
    {PF_PixelFormat_ARGB128, ChannelFormat::F32},
    {PF_PixelFormat_BGRA32, std::nullopt},
    {PF_PixelFormat_VUYA32, std::nullopt},
    {PF_PixelFormat_NTSCDV25, std::nullopt},
    {PF_PixelFormat_PALDV25, std::nullopt},
    {PF_PixelFormat_GPU_BGRA128, std::nullopt},
    {PF_PixelFormat_RESERVED, std::nullopt},
    {PF_PixelFormat_INVALID, std::nullopt},
}};

// Requires each row to hold width ARGB pixels. With 4 channels of 4 bytes, width 100 needs 100 × 4
// × 4 = 1600 row bytes. A zero-height world skips the row check, and a world of zero area may have
// null data.
void CheckWorldMemory(const PF_EffectWorld& world, ChannelFormat channelFormat)
{
    if (world.width < 0 || world.height < 0) {
        KO_FAIL("Invalid world size {}x{}", world.width, world.height);
    }
    // Computed in 64 bits so that a large width cannot overflow the product.
    const int64_t pixelRowBytes = int64_t{world.width} * GetChannelsCount(PixelChannels::ARGB) *
                                  GetChannelSize(channelFormat);
    if (world.height > 0 && world.rowbytes < pixelRowBytes) {
        KO_FAIL("World row bytes {} cannot hold {} pixels of {} bytes", world.rowbytes, world.width,
                pixelRowBytes / (world.width > 0 ? world.width : 1));
    }
    if (!world.data && world.width > 0 && world.height > 0) {
        KO_FAIL("World of {}x{} pixels has no pixel data", world.width, world.height);
    }
}

} // namespace

ChannelFormat GetChannelFormatByPixelFormatAE(PF_PixelFormat format)
{
    for (const PixelFormatEntry& entry : kPixelFormats) {
        if (entry.mFormat != format) {
            continue;
        }
        if (!entry.mChannelFormat) {
            KO_FAIL("Unsupported image format {}", format);
        }
        return *entry.mChannelFormat;
    }
    KO_FAIL("Unknown image format {}", format);
}

ImageInfo GetImageInfoByEffectWorldAE(const PF_EffectWorld& world)
{
    ImageInfo image;
    image.mOffsetX = world.origin_x;
    image.mOffsetY = world.origin_y;
    image.mWidth = world.width;
    image.mHeight = world.height;
    image.mRowBytes = world.rowbytes;
    image.mPixelChannels = PixelChannels::ARGB;
    // The format comes from the host's world suite, not from a field of the world.
    image.mChannelFormat = GetChannelFormatByPixelFormatAE(WorldSuite().GetPixelFormat(&world));
    image.mColorSpace = ColorSpace::RGB;
    image.mPreMultiplication = Premultiplication::UnPreMultiplied;
    // Runs once the channel format is known, since the row size depends on it, and before the
    // pointer is stored.
    CheckWorldMemory(world, image.mChannelFormat);
    image.mPixels = static_cast<std::uint8_t*>(world.data);
    return image;
}

} // namespace ko
