#pragma once

#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>

namespace ko::render {

// Records copies between buffers and textures. Every region is checked against the resources it
// touches before anything is recorded: a copy that would leave a buffer or a subresource, a mapped
// buffer, or a texture not in the copy state of its side (CopyDest written, CopySource read) is
// refused. The buffer side of a texture copy is laid out by the footprint: rows of its row pitch
// (tightly packed when the pitch is 0), its height rows per slice, and the rectangle placed at the
// footprint position (x, y) after the byte offset.
class CopyCommandEncoderVulkan : public CommandEncoderVulkan<CopyCommandEncoder> {
public:
    using CommandEncoderVulkan<CopyCommandEncoder>::CommandEncoderVulkan;

    void EndEncoding() override;
    void CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY, Buffer* src,
                                 const Footprint& srcFootprint, int32_t srcOffset) override;
    void CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, Buffer* src, int32_t srcOffset) override;
    void CopyToBufferFromTexture(Buffer* dst, const Footprint& dstFootprint, int32_t dstOffset, uint32_t dstX,
                                 uint32_t dstY, Texture* src, Subresource srcSubresource, uint32_t srcX, uint32_t srcY,
                                 uint32_t width, uint32_t height) override;
    void CopyToBufferFromTexture(Buffer* dst, int32_t dstOffset, Texture* src, Subresource srcSubresource) override;
    void CopyTexture(Texture* dst, Subresource dstSubresource, Texture* src, Subresource srcSubresource) override;
    void CopyBuffer(Buffer* dst, Buffer* src) override;
    void CopyBufferRegion(Buffer* dst, int32_t dstOffset, Buffer* src, int32_t srcOffset, int32_t size) override;
};

} // namespace ko::render
