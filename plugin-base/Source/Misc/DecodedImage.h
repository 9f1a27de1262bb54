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

// A zeroed block of the given size; throws ko::Exception when memory is short.
PixelBlock AllocatePixelBlock(std::size_t bytes);

// The description of a tightly packed 8-bit RGBA image that owns its pixels: the deleter frees the
// pixel block, then the record.
OwningPtr<ImageInfo> MakeRGBA8Image(int width, int height, PixelBlock pixels);

} // namespace ko
