#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/RenderUtils/CopyPipeline.h>
#include <PluginBase/RenderUtils/CopyRect.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>

namespace ko::render {
class CommandList;
class Device;
class RootSignature;
class Texture;
} // namespace ko::render

namespace ko {

// The chroma plane of a two-plane YUV source whose luma plane is the image's texture.
struct YuvPlaneInfo {
    render::Texture* mChroma = nullptr; // interleaved Cb/Cr samples; not owned
    int32_t mBitDepth = 8;              // 8 (NV12) or 10 (P010)
    bool mFullRange = false;            // false: limited (video) range
    bool mBT709 = false;                // false: BT.601 coefficients
    glm::vec2 mChromaOffset{0.0f};      // chroma sample positions, in luma samples
    glm::ivec2 mSubsampling{2, 2};      // luma samples per chroma sample along x and y
};

// Copies a GPU image into a rectangle of one slice of a texture array with one kernel: scales it to
// the output size, wraps or clamps at its edges, converts YUV planes, reorders the channels, undoes
// premultiplication and encodes sRGB. Each copy has its own constants slot and descriptors, so
// several may be recorded into one list. Used by the thread of one device thread context.
class CopyFromTextureToTexture {
public:
    explicit CopyFromTextureToTexture(render::Device& device);
    CopyFromTextureToTexture(const CopyFromTextureToTexture&) = delete;
    CopyFromTextureToTexture& operator=(const CopyFromTextureToTexture&) = delete;

    // Records the copy of the source, scaled to outputSize and read from srcOffset on, into the
    // rectangle of slice dstSlice of the destination. Edge mode 0 wraps, any other clamps. yuv is
    // null for ordinary sources. Everything is checked before anything is recorded.
    void Copy(render::CommandList& commandList, render::Texture& destination, const CopyRect& rect, int32_t dstSlice,
              const ImageInfo& source, glm::ivec2 srcOffset, glm::ivec2 outputSize, int32_t edgeMode,
              const YuvPlaneInfo* yuv);

private:
    // The kernel for sources that are (1) or are not (0) texture arrays, made on first use.
    CopyPipeline& GetPipeline(bool sourceIsArray);

    render::Device* mDevice;
    OwningPtr<render::RootSignature> mRootSignature;
    DynamicConstantsBufferBase mConstants;
    std::array<CopyPipeline, 2> mPipelines;
};

} // namespace ko
