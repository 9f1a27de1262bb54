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

// The file that writing path replaces: path itself, or the file its links lead to, link after link.
// Throws InputError unless a regular file can be written there: path is a folder, a device or
// another file that is not a regular one, or the file's folder does not exist or is not writable.
std::filesystem::path ResolveOutputPath(const std::filesystem::path& path);

// Writes bytes to path through a temporary file in the same folder that replaces path once it is
// complete, so that path never holds a partial file; the temporary file is removed on failure.
// A link at path would be replaced, not written through: give the path ResolveOutputPath answers.
// Throws HostError.
void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace host::cli
