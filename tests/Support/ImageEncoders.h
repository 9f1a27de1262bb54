#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ko::test {

// A PNG to encode, described with libpng's colour types and bit depths.
struct PngFixture {
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    int mBitDepth = 8;
    int mColorType = 0;
    bool mInterlaced = false;
    // Rows as stored in the file: packed samples below 8 bits, big-endian 16-bit samples.
    std::vector<std::uint8_t> mRows;
    std::vector<std::array<std::uint8_t, 3>> mPalette;
    // tRNS chunk: alpha of the first palette entries, or the one transparent grey level.
    std::vector<std::uint8_t> mPaletteAlpha;
    std::optional<std::uint16_t> mTransparentGrey;
};

// The file's bytes; throws std::runtime_error when libpng rejects the fixture.
std::vector<std::uint8_t> EncodePng(const PngFixture& fixture);

// A PNG file with a chunk of type (four letters) added after its header chunk: a length field of claimedLength
// followed by data and the checksum of data, so that a chunk that claims more than data runs on into
// the chunks after it.
std::vector<std::uint8_t> WithChunkAfterHeader(std::vector<std::uint8_t> file, std::string_view type,
                                               std::uint32_t claimedLength, const std::vector<std::uint8_t>& data);

// The PNG file with image data that goes on after the last row: zeros, compressed, until the file
// has grown by tailBytes (about a thousand zeros a byte), in a zlib stream that is whole and valid.
std::vector<std::uint8_t> WithZerosAfterTheRows(const std::vector<std::uint8_t>& file, std::size_t tailBytes);

// A baseline JPEG of 1 (grey) or 3 (RGB) components per pixel, rows top-down; throws
// std::runtime_error when libjpeg rejects it.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples,
                                     int quality);

} // namespace ko::test
