#pragma once

#include <PluginBase/ImageInfo.h>

#include <cstdint>
#include <vector>

namespace ko::test {

// Describes the bytes as a CPU image; the description points into pixels.
inline ImageInfo DescribeCpuImage(std::vector<std::uint8_t>& pixels, int32_t width, int32_t height, int32_t rowBytes,
                                  PixelChannels channels, ChannelFormat format = ChannelFormat::U8)
{
    ImageInfo image;
    image.mWidth = width;
    image.mHeight = height;
    image.mRowBytes = rowBytes;
    image.mPixelChannels = channels;
    image.mChannelFormat = format;
    image.mPixels = pixels.data();
    return image;
}

} // namespace ko::test
