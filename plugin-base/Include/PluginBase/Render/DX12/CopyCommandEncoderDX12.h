#pragma once

#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DX12/CommandEncoderCommonDX12.h>

namespace ko::render {

// Buffer copies address texels by placed footprints: offsets are multiples of 512 and row pitches of 256.
inline constexpr uint64_t kFootprintOffsetAlignmentDX12 = D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT;
inline constexpr uint32_t kFootprintPitchAlignmentDX12 = D3D12_TEXTURE_DATA_PITCH_ALIGNMENT;

// The buffer region of the footprint's texels of the format at offset; throws unless it is aligned,
// its rows hold a row of texels, and it lies inside the buffer.
D3D12_PLACED_SUBRESOURCE_FOOTPRINT GetPlacedFootprintDX12(Format format, const Footprint& footprint, int32_t offset,
                                                          uint64_t bufferSize);
// Throws unless width x height x depth texels at (x, y, 0) lie inside the extent.
void CheckCopyRegionDX12(const char* what, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t depth,
                         const Footprint& extent);
// The box of width x height texels at (x, y) over depth slices, which must lie inside the extent.
D3D12_BOX GetCopyBoxDX12(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t depth,
                         const Footprint& extent);

// Copies are checked before they are recorded: buffers unmapped, subresources present, regions inside
// both resources.
class CopyCommandEncoderDX12 : public CommandEncoderDX12<CopyCommandEncoder> {
public:
    using CommandEncoderDX12::CommandEncoderDX12;

    void CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY, Buffer* src,
                                 const Footprint& srcFootprint, int32_t srcOffset) override;
    void CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, Buffer* src, int32_t srcOffset) override;
    void CopyToBufferFromTexture(Buffer* dst, const Footprint& dstFootprint, int32_t dstOffset, uint32_t dstX,
                                 uint32_t dstY, Texture* src, Subresource srcSubresource, uint32_t srcX,
                                 uint32_t srcY, uint32_t width, uint32_t height) override;
    void CopyToBufferFromTexture(Buffer* dst, int32_t dstOffset, Texture* src, Subresource srcSubresource) override;
    // The two subresources must be of one size.
    void CopyTexture(Texture* dst, Subresource dstSubresource, Texture* src, Subresource srcSubresource) override;
    // The two buffers must be of one size.
    void CopyBuffer(Buffer* dst, Buffer* src) override;
    void CopyBufferRegion(Buffer* dst, int32_t dstOffset, Buffer* src, int32_t srcOffset, int32_t size) override;
};

} // namespace ko::render
