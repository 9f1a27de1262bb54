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

// Throws InputError when path, followed through its links, is something other than a regular file
// or a name not yet taken: a folder, a device, a pipe or a socket.
void RefuseOtherKindsOfFile(const std::filesystem::path& path);

// The file that writing path replaces: path itself, or the file its links lead to, link after link.
// Throws InputError unless a regular file can be written there, before anything is rendered: path
// is a folder, a device or another file that is not a regular one; the file's folder does not exist,
// is something else (a file, a loop of links: the message says which part of its path), or does not
// let a file be created in it (write and search permission); the file is there and the process may
// not write it, as the shell's ">" could not ("Cannot write the output <path>: <reason>"); or the
// file's name is longer than the folder can hold.
std::filesystem::path ResolveOutputPath(const std::filesystem::path& path);

// Writes bytes to path with ko::WriteFileReplacing: through a temporary file beside it that takes
// its place once complete, with the permission bits, owner and group of the file it replaces, so
// that path never holds a partial file; the temporary file is removed on failure and when a signal
// left at its default ends the program. Throws HostError "Cannot write <path>: <reason>", or, when
// only the sync of the folder failed, one that says the picture is in place but not made durable.
void WriteFileReplacing(const std::filesystem::path& path, std::span<const uint8_t> bytes);

} // namespace host::cli
