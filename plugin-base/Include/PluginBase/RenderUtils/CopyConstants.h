#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ko {

// Constant blocks of the copy and conversion kernels, laid out byte for byte as the kernels'
// "Constants" blocks (register b0). Host code fills one and writes it into a constants slot.

// Texture to buffer ("Copy" + format + channels): converts a region of a texture into packed pixels.
struct CopyFromTextureToBufferConstants {
    glm::ivec2 size;            // width and height of the region in output pixels
    glm::ivec2 srcOffset;       // first texel read in the source texture
    glm::ivec2 dstOffsetPixels; // first pixel written in the output buffer
    std::int32_t dstRowPitchBytes;
};

// Buffer to texture ("CopyTo" + format + channels + "Texture"): uploads a staged image.
struct CopyFromBufferToTextureConstants {
    glm::ivec2 srcOffset;   // source pixel of the rectangle's first texel; -1 for a border
    glm::ivec2 srcFullSize; // size of the whole staged image
    std::int32_t borderLeftSrcX;
    std::int32_t borderTopSrcY;
    std::int32_t borderRightSrcX;
    std::int32_t borderBottomSrcY;
    std::int32_t srcRowPitchBytes;
    std::int32_t dstArrayInd;
    glm::ivec2 padding0;
    glm::ivec2 dstOffset;
    glm::ivec2 dstSize;
};

// Texture to texture ("CopyNativeTexture"): scales, converts and wraps a GPU image into an atlas slice.
struct CopyFromTextureToTextureConstants {
    glm::ivec2 srcOffset;  // source position of the rectangle's first texel; -1 for a border
    glm::ivec2 outputSize; // size the source is scaled to
    glm::ivec2 dstOffset;
    glm::ivec2 dstSize;
    glm::ivec2 srcSize;
    glm::ivec2 chromaSize;
    glm::vec2 chromaOffset; // in luma samples
    glm::vec2 subsample;
    glm::vec4 matrixR; // YUV to RGB rows, applied to (Y, Cb, Cr, 1)
    glm::vec4 matrixG;
    glm::vec4 matrixB;
    std::int32_t dstSlice;
    std::int32_t isYuv;
    std::int32_t channels;          // ko::PixelChannels of the source image
    std::int32_t colorSpace;        // ko::ColorSpace of the source image
    std::int32_t premultiplication; // ko::Premultiplication of the source image
    std::int32_t wrapEdges;         // 1 wraps, 0 clamps at the output size
    glm::ivec2 padding;
};

// Output conversion ("ConvertNone", "ConvertUnmultiply"): the drawing area of the target in pixels.
struct ConvertConstants {
    glm::vec2 targetSize;
};

static_assert(std::is_standard_layout_v<CopyFromTextureToBufferConstants> && sizeof(CopyFromTextureToBufferConstants) == 28);
static_assert(std::is_standard_layout_v<CopyFromBufferToTextureConstants> && sizeof(CopyFromBufferToTextureConstants) == 64);
static_assert(std::is_standard_layout_v<CopyFromTextureToTextureConstants> && sizeof(CopyFromTextureToTextureConstants) == 144);
static_assert(std::is_standard_layout_v<ConvertConstants> && sizeof(ConvertConstants) == 8);

} // namespace ko
