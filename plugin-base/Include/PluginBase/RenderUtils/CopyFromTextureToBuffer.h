#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/RenderUtils/CopyPipeline.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ko::render {
class Buffer;
class CommandList;
class DescriptorRange;
class Device;
class RootSignature;
class Texture;
} // namespace ko::render

namespace ko {

// Brings a rendered texture into CPU pixels of any layout an ImageInfo describes: a kernel converts
// the texels into tightly packed pixels of a GPU buffer, a copy moves them into a read-back buffer,
// and ReadBack copies the rows out with the caller's stride. One Copy per submission: the single
// descriptor and the read-back buffer are reused by the next one, so the caller executes and waits
// for the list before the next Copy and before ReadBack. Used by the thread of one device thread
// context.
class CopyFromTextureToBuffer {
public:
    // Takes one descriptor from the calling thread's resource heap.
    CopyFromTextureToBuffer(render::Device& device, const std::string& name);
    CopyFromTextureToBuffer(const CopyFromTextureToBuffer&) = delete;
    CopyFromTextureToBuffer& operator=(const CopyFromTextureToBuffer&) = delete;

    // Both buffers hold at least the footprint's bytes afterwards; they only grow.
    void EnsureBuffer(const render::Footprint& footprint);
    // Records the conversion of the width x height region at (srcX, srcY) of the source (twice that
    // size with msaa, each 2x2 block giving one pixel) into the footprint at (dstX, dstY). The
    // footprint, the region and the source are checked before anything is recorded.
    void Copy(render::CommandList& commandList, const render::Footprint& footprint, PixelChannels channels,
              ChannelFormat format, ColorSpace colorSpace, bool msaa, int32_t dstX, int32_t dstY, int32_t width,
              int32_t height, render::Texture& source, int32_t srcX, int32_t srcY, bool restoreState,
              render::TextureState finalState);
    // Records the copy of the converted pixels into the read-back buffer.
    void CopyToReadback(render::CommandList& commandList);
    // Copies the footprint's rows to destination, row i at destination + i * destinationRowStride;
    // the stride may be negative but not shorter than a row.
    void ReadBack(const render::Footprint& footprint, void* destination, int32_t destinationRowStride);

    // The kernel's pipeline for the layout, made on first use; nothing is kept when that fails.
    CopyPipeline& GetPipeline(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace, bool msaa);

private:
    void ValidateCopy(const render::Footprint& footprint, int32_t bytesPerPixel, bool msaa, int32_t dstX,
                      int32_t dstY, int32_t width, int32_t height, const render::Texture& source, int32_t srcX,
                      int32_t srcY) const;

    render::Device* mDevice;
    std::string mName;
    OwningPtr<render::RootSignature> mRootSignature;
    OwningPtr<render::Buffer> mOutputBuffer;
    OwningPtr<render::Buffer> mReadbackBuffer;
    DynamicConstantsBufferBase mConstants;
    OwningPtr<render::DescriptorRange> mDescriptorRange;
    std::unordered_map<uint32_t, CopyPipeline> mPipelines;
};

} // namespace ko
