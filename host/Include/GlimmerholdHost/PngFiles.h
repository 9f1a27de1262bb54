#pragma once

#include <GlimmerholdHost/InputFile.h>
#include <GlimmerholdHost/Worlds.h>

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>

namespace host {

// The largest picture the stand-in decodes, checked against the file's header before any pixel
// memory is allocated, as the plug-in's own decoders check theirs: a few bytes of header must not
// ask for gigabytes.
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 26;
// The longest PNG file read: the largest picture within those limits as 16-bit RGBA stored without
// compression (512 MiB), and an eighth more for chunk framing and metadata. A file that goes on
// past it holds no picture that can be read, so an endless input is refused here, not read to its
// end.
inline constexpr std::uint64_t kMaxPictureFileBytes = kMaxPicturePixels * 9;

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

// There is not enough memory for the pixels of a picture within the limits, whose size it names.
class PictureMemoryError : public std::runtime_error {
public:
    PictureMemoryError(std::uint32_t width, std::uint32_t height);

    std::uint32_t mWidth;
    std::uint32_t mHeight;
};

// A decoded PNG file: its picture and the bits per channel the file stores (1, 2, 4, 8 or 16; 8 for
// a palette).
struct PngPicture {
    Image mImage;
    int mBitDepth = 8;
};

// Decodes a PNG file of any colour type, bit depth and interlacing into straight colour, keeping
// 16-bit samples whole. The samples are taken as stored, without gamma conversion, and the
// ancillary chunks (text, colour profiles, metadata) are passed over unread. Image data that goes on
// after the last row is passed over too, not inflated. Throws PictureFileError naming the file by
// name: empty, not a PNG, larger than the limits above, truncated (ending inside its picture or a
// chunk), whole but without its end chunk, or damaged; PictureMemoryError when its pixels do not fit
// in the memory left.
PngPicture DecodePng(std::span<const std::uint8_t> file, const std::string& name);

// The same for the PNG file a stream holds, read as the decoder goes and no further than the file's
// end chunk, so that nothing but the picture is held. Also throws PictureFileError for a stream that
// cannot be read and for one that goes on past kMaxPictureFileBytes.
PngPicture ReadPng(std::istream& stream, const std::string& name);

// A PNG file opened for reading, a device or FIFO included, so that what was opened can be checked
// before anything is read from it. Throws PictureFileError for a path that does not exist, is a
// folder or cannot be opened.
class PngFile {
public:
    explicit PngFile(const std::filesystem::path& path);

    // A terminal, from which a read waits for what is typed.
    bool IsTerminal() const { return mFile.IsTerminal(); }
    // Reads the picture as ReadPng does, naming the file by its path.
    PngPicture Read();

private:
    std::string mName;
    InputFile mFile;
};

// Reads the PNG file at path, whatever it is.
PngPicture ReadPngFile(const std::filesystem::path& path);

} // namespace host
