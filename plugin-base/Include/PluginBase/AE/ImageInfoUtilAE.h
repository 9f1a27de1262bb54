#pragma once

#include <PluginBase/ImageInfo.h>

#include <Host/HostTypes.h>

namespace ko {

// The channel format of a host pixel format: U8, I16 or F32 for the three ARGB formats. Throws
// ko::Exception (512) "Unsupported image format %d" for the host's other formats and "Unknown image
// format %d" for any other value.
ChannelFormat GetChannelFormatByPixelFormatAE(PF_PixelFormat format);

// A host world as an image description (ARGB, straight colour, RGB colour space), its pixel format
// asked of the current call's world suite. A world with a negative size, rows shorter than its
// pixels or no pixels for a non-empty size is refused with ko::Exception (512) before any pixel
// is read.
ImageInfo GetImageInfoByEffectWorldAE(const PF_EffectWorld& world);

} // namespace ko
