#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <filesystem>

namespace ko {

// Decode a PNG or a JPEG file held in memory into a tightly packed 8-bit RGBA image at offset
// (0, 0). The returned pointer owns the record and its pixels. Failures throw ko::Exception;
// nothing stays allocated.
OwningPtr<ImageInfo> LoadPNGFromMemory(const void* data, int size);
OwningPtr<ImageInfo> LoadJPGFromMemory(const void* data, int size);

// Writes a CPU image with RGBA or ARGB pixels of any channel format as an uncompressed 32-bit TGA
// file, rows from the top. Channels are scaled to bytes; float channels saturate at 0 and 1.
void SaveTGA(const ImageInfo& image, const std::filesystem::path& file);

// IEEE 754 half-precision bits to single precision.
float HalfToFloat(std::uint16_t half);

} // namespace ko
