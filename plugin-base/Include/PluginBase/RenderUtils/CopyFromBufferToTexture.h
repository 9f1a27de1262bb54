#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/RenderUtils/CopyPipeline.h>
#include <PluginBase/RenderUtils/CopyRect.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <glm/vec2.hpp>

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

// Brings a CPU image into textures as straight float RGBA. The image is staged once: its rows are
// copied into an upload buffer with a pitch padded to 4 bytes and then into a GPU buffer. Each
// Upload then converts any rectangle of the staged image, with a one-pixel border taken by the edge
// mode, into a rectangle of one slice of a texture array. The caller stages an image, records its
// uploads on the same list, and executes and waits for it before staging the next image. Used by
// the thread of one device thread context.
class CopyFromBufferToTexture {
public:
    // Takes 16 descriptors from the calling thread's resource heap.
    CopyFromBufferToTexture(render::Device& device, const std::string& name);
    CopyFromBufferToTexture(const CopyFromBufferToTexture&) = delete;
    CopyFromBufferToTexture& operator=(const CopyFromBufferToTexture&) = delete;

    // Stages the image's pixels; returns the staged row pitch.
    int32_t UploadImageToTmpBuffer(render::CommandList& commandList, const ImageInfo& image);
    // Stages rows of rowBytes bytes, read every sourceStride bytes (negative for bottom-up images),
    // every rowPitch bytes, padding each row and the end of the staging with zeros.
    void UploadRows(render::CommandList& commandList, const void* source, int32_t sourceStride, int32_t rowBytes,
                    int32_t rowPitch, int32_t rows);
    // Records the conversion of the staged image, laid out as given, into the rectangle of one slice
    // of the destination. The staged image is read from srcOffset on; positions outside it read
    // the border of the edge mode: 0 wraps to the opposite edge, 1 clamps to the same edge. The
    // rectangle, the slice and the staged extent are checked before anything is recorded.
    void Upload(render::CommandList& commandList, render::Texture& destination, const CopyRect& rect,
                int32_t arraySlice, int32_t edgeMode, int32_t srcRowPitchBytes, PixelChannels channels,
                ChannelFormat format, ColorSpace colorSpace, Premultiplication premultiplication, glm::ivec2 srcOffset,
                glm::ivec2 srcFullSize);

    // The kernel's pipeline for the layout, made on first use; nothing is kept when that fails.
    CopyPipeline& GetPipeline(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                              Premultiplication premultiplication);

private:
    void ValidateUpload(const render::Texture& destination, const CopyRect& rect, int32_t arraySlice,
                        int32_t edgeMode, int32_t srcRowPitchBytes, PixelChannels channels, ChannelFormat format,
                        glm::ivec2 srcFullSize) const;
    // Creates the staging buffers anew when they are smaller than size; both keep one size.
    void EnsureStagingBuffers(int32_t size);
    void FillUploadBuffer(const void* source, int32_t sourceStride, int32_t rowBytes, int32_t rowPitch, int32_t rows,
                          int32_t stagingSize);
    void RecordStagingCopy(render::CommandList& commandList);
    // Makes room for one more view: a full range is handed to the list and replaced by one twice as large.
    void ReserveDescriptor(render::CommandList& commandList);

    render::Device* mDevice;
    std::string mName;
    OwningPtr<render::RootSignature> mRootSignature;
    OwningPtr<render::Buffer> mUploadBuffer;
    OwningPtr<render::Buffer> mGpuBuffer;
    DynamicConstantsBufferBase mConstants;
    int32_t mDescriptorCapacity = 16;
    int32_t mDescriptorsUsed = 0;
    OwningPtr<render::DescriptorRange> mDescriptorRange;
    std::unordered_map<uint32_t, CopyPipeline> mPipelines;
};

} // namespace ko
