/*
 * Helpers for the image decoders: a size check against the decoding limits, a zeroed pixel
 * allocation, and wrapping a pixel block in an RGBA8 image record that owns it.
 */
#include "Misc/DecodedImage.h"

#include <PluginBase/Exception.h>

#include <functional>

namespace ko {

bool IsDecodableImageSize(std::uint64_t width, std::uint64_t height)
{
    // Each side is checked before the product, so multiplying two values of at most 16384 cannot
    // overflow. 16384 by 4096 is exactly 2^26 pixels and passes, while 16384 by 4097 fails.
    return width <= kMaxDecodedImageSide && height <= kMaxDecodedImageSide &&
           width * height <= kMaxDecodedImagePixels;
}

PixelBlock AllocatePixelBlock(std::size_t bytes)
{
    PixelBlock block(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
    if (!block) {
        KO_THROW(kErrOutOfMemory, "Out of memory for an image of {} bytes.", bytes);
    }
    return block;
}

OwningPtr<ImageInfo> MakeRGBA8Image(int width, int height, PixelBlock pixels)
{
    // The pixels are released with free to match calloc, then the record with delete to match
    // make_unique.
    std::function<void(void*)> deleter = [](void* record) {
        auto* image = static_cast<ImageInfo*>(record);
        std::free(image->mPixels);
        delete image;
    };
    auto image = std::make_unique<ImageInfo>();
    image->mWidth = width;
    image->mHeight = height;
    image->mRowBytes = 4 * width;
    image->mPixelChannels = PixelChannels::RGBA;
    image->mChannelFormat = ChannelFormat::U8;
    image->mColorSpace = ColorSpace::RGB;
    image->mPreMultiplication = Premultiplication::Opaque;
    // Ownership passes from the block to the record here; after this only the deleter frees the
    // pixels.
    image->mPixels = pixels.release();
    return OwningPtr<ImageInfo>(image.release(), std::move(deleter));
}

} // namespace ko
