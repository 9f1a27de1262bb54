#pragma once

#include <GlimmerholdHost/Worlds.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace host::cli {

// The image as an RGBA PNG file of 8 or 16 bits per channel, straight colour as the image holds it,
// clamped to 0..1. Throws HostError when libpng fails.
std::vector<uint8_t> EncodePng(const Image& image, int bitsPerChannel);

// Throws InputError unless a file can be written at path: its folder exists and is writable, and
// path is not a folder.
void CheckOutputPath(const std::filesystem::path& path);

// Writes bytes to path through a temporary file in the same folder that replaces path once it is
// complete, so that path never holds a partial file; the temporary file is removed on failure.
// Throws HostError.
void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace host::cli
