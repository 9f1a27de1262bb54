#pragma once

#include <GlimmerholdHost/Worlds.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// The largest picture the stand-in decodes, checked against the file's header before any pixel
// memory is allocated, as the plug-in's own decoders check theirs: a few bytes of header must not
// ask for gigabytes.
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 26;

// A picture file that cannot be used, with the reason in words that follow the file's name: "is
// empty", "is truncated".
class PictureFileError : public std::runtime_error {
public:
    PictureFileError(const std::string& name, const std::string& reason)
        : std::runtime_error(name + " " + reason)
        , mReason(reason)
    {
    }

    const std::string& Reason() const { return mReason; }

private:
    std::string mReason;
};

// A decoded PNG file: its picture and the bits per channel the file stores (1, 2, 4, 8 or 16; 8 for
// a palette).
struct PngPicture {
    Image mImage;
    int mBitDepth = 8;
};

// The bytes of a picture file. Throws PictureFileError for a file that does not exist, a folder, an
// empty file or one that cannot be read.
std::vector<std::uint8_t> ReadPictureFile(const std::filesystem::path& path);

// Decodes a PNG file of any colour type, bit depth and interlacing into straight colour, keeping
// 16-bit samples whole. The samples are taken as stored, without gamma conversion. Throws
// PictureFileError naming the file by name: not a PNG, larger than the limits above, truncated or
// damaged.
PngPicture DecodePng(std::span<const std::uint8_t> file, const std::string& name);

} // namespace host
