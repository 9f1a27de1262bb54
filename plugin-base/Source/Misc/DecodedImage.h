#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ko {

struct FreeDeleter {
    void operator()(void* block) const noexcept { std::free(block); }
};

// Pixels of a decoded image. They are allocated with malloc because the decoders fill them inside
// the libraries' error frames, where nothing may throw.
using PixelBlock = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// The largest image the decoders accept, checked against the file's header before any pixel memory
// is allocated: a few bytes of crafted header must not ask for gigabytes. Decoded images are small
// on-screen pictures; the side is the largest texture a device takes.
inline constexpr std::uint64_t kMaxDecodedImageSide = 16384;
inline constexpr std::uint64_t kMaxDecodedImagePixels = std::uint64_t{1} << 26;

bool IsDecodableImageSize(std::uint64_t width, std::uint64_t height);

// A zeroed block of the given size; throws ko::Exception when memory is short.
PixelBlock AllocatePixelBlock(std::size_t bytes);

// The description of a tightly packed 8-bit RGBA image that owns its pixels: the deleter frees the
// pixel block, then the record.
OwningPtr<ImageInfo> MakeRGBA8Image(int width, int height, PixelBlock pixels);

} // namespace ko
