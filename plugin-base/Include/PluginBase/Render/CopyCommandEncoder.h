#pragma once

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>

namespace ko::render {

class Buffer;
class Texture;

// The resources must already be in copy states (CopyDest, CopySource); copies change no state.
// A buffer side of a texture copy is described by a footprint's first four fields and a byte offset.
class CopyCommandEncoder : public CommandEncoder {
public:
    // The footprint's whole extent from the buffer to position (x, y) of the subresource.
    virtual void CopyToTextureFromBuffer(Texture* destination, Subresource destinationSubresource,
                                         uint32_t destinationX, uint32_t destinationY, Buffer* source,
                                         const Footprint& sourceFootprint, int32_t sourceOffset) = 0;
    // The whole subresource, the buffer laid out as the texture's GetFootprint reports.
    virtual void CopyToTextureFromBuffer(Texture* destination, Subresource destinationSubresource, Buffer* source,
                                         int32_t sourceOffset) = 0;
    // The source rectangle into the buffer region described by the footprint, at (x, y) inside it.
    virtual void CopyToBufferFromTexture(Buffer* destination, const Footprint& destinationFootprint,
                                         int32_t destinationOffset, uint32_t destinationX, uint32_t destinationY,
                                         Texture* source, Subresource sourceSubresource, uint32_t sourceX,
                                         uint32_t sourceY, uint32_t width, uint32_t height) = 0;
    // The whole subresource, laid out as GetFootprint reports.
    virtual void CopyToBufferFromTexture(Buffer* destination, int32_t destinationOffset, Texture* source,
                                         Subresource sourceSubresource) = 0;
    // One subresource into another of equal size and compatible format.
    virtual void CopyTexture(Texture* destination, Subresource destinationSubresource, Texture* source,
                             Subresource sourceSubresource) = 0;
    virtual void CopyBuffer(Buffer* destination, Buffer* source) = 0;
    virtual void CopyBufferRegion(Buffer* destination, int32_t destinationOffset, Buffer* source, int32_t sourceOffset,
                                  int32_t size) = 0;
};

} // namespace ko::render
