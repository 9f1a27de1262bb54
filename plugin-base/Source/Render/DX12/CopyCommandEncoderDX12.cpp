/*
 * Records copies between textures and buffers into the native command list, checking each region
 * so that bad sizes fail with a message before a command is added. A buffer side is described by a
 * placed footprint that GetPlacedFootprintDX12 builds from a Footprint, the texture's format and
 * an offset. A texture side is described by a subresource index, and GetCopyBoxDX12 cuts out a
 * source rectangle when only part of a subresource is read. Each buffer is passed to CheckUnmapped
 * before its copy is recorded.
 */
#include <PluginBase/Render/DX12/CopyCommandEncoderDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

namespace ko::render {
namespace {

// Addresses the texture by subresource index, so one subresource is the unit of the copy; only the
// offsets or box given to CopyTextureRegion narrow it.
D3D12_TEXTURE_COPY_LOCATION GetSubresourceLocation(const TextureDX12& texture, Subresource subresource)
{
    D3D12_TEXTURE_COPY_LOCATION location{};
    location.pResource = texture.GetNativeResource();
    location.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    location.SubresourceIndex = texture.GetSubresourceIndex(subresource);
    return location;
}

// CheckUnmapped runs before anything else. The footprint is then validated against buffer.mSize,
// so a layout that overruns the buffer fails here.
D3D12_TEXTURE_COPY_LOCATION GetFootprintLocation(const BufferDX12& buffer, const Footprint& footprint, Format format,
                                                 int32_t offset)
{
    buffer.CheckUnmapped();
    D3D12_TEXTURE_COPY_LOCATION location{};
    location.pResource = buffer.GetNativeResource();
    location.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    location.PlacedFootprint = GetPlacedFootprintDX12(format, footprint, offset, buffer.mSize);
    return location;
}

} // namespace

D3D12_PLACED_SUBRESOURCE_FOOTPRINT GetPlacedFootprintDX12(Format format, const Footprint& footprint, int32_t offset,
                                                          uint64_t bufferSize)
{
    const uint64_t rowBytes = uint64_t{footprint.width} * GetFormatSizeInBytes(format);
    // Rejects negative or unaligned offsets, pitches that are unaligned or shorter than one row of
    // texels, and any zero extent. The zero check also keeps rows - 1 below from wrapping around.
    if (offset < 0 || static_cast<uint64_t>(offset) % kFootprintOffsetAlignmentDX12 != 0 ||
        footprint.rowPitch % kFootprintPitchAlignmentDX12 != 0 || footprint.rowPitch < rowBytes ||
        footprint.width == 0 || footprint.height == 0 || footprint.depth == 0) {
        KO_FAIL("A buffer footprint of {}x{}x{} texels with row pitch {} at offset {} is not aligned: offsets are "
                "multiples of {} and row pitches multiples of {} holding a row",
                footprint.width, footprint.height, footprint.depth, footprint.rowPitch, offset,
                kFootprintOffsetAlignmentDX12, kFootprintPitchAlignmentDX12);
    }
    const uint64_t rows = uint64_t{footprint.height} * footprint.depth;
    // The last row needs only rowBytes, not a full pitch. For example, with a 4-byte format, width
    // 100, rowPitch 512, height 3 and depth 2: rowBytes is 400, rows is 6, and size is 512 * 5 +
    // 400 = 2960 bytes from offset.
    const uint64_t size = footprint.rowPitch * (rows - 1) + rowBytes;
    CheckBufferRegionDX12("A buffer footprint", offset, static_cast<int64_t>(size), bufferSize);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT placed{};
    placed.Offset = static_cast<uint64_t>(offset);
    placed.Footprint = {GetFormatDX12(format), footprint.width, footprint.height, footprint.depth,
                        footprint.rowPitch};
    return placed;
}

void CheckCopyRegionDX12(const char* what, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t depth,
                         const Footprint& extent)
{
    // Widening to uint64_t keeps x + width from wrapping. With x = 4000000000 and width =
    // 500000000, a 32-bit sum would wrap to about 205 million and pass, but here it stays 4.5
    // billion and fails. Depth has no offset because every region starts at z = 0.
    if (uint64_t{x} + width > extent.width || uint64_t{y} + height > extent.height || depth > extent.depth) {
        KO_FAIL("{} of {}x{}x{} texels at ({}, {}) does not lie inside {}x{}x{}", what, width, height, depth, x, y,
                extent.width, extent.height, extent.depth);
    }
}

D3D12_BOX GetCopyBoxDX12(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t depth,
                         const Footprint& extent)
{
    CheckCopyRegionDX12("The source box", x, y, width, height, depth, extent);
    // After the check, x + width and y + height are at most the extent, so the right and bottom
    // edges cannot overflow. Front is always 0 and back is depth.
    return D3D12_BOX{x, y, 0, x + width, y + height, depth};
}

void CopyCommandEncoderDX12::CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, uint32_t dstX,
                                                     uint32_t dstY, Buffer* src, const Footprint& srcFootprint,
                                                     int32_t srcOffset)
{
    const auto* texture = KO_CHECKED_CAST(TextureDX12, Texture, dst);
    const auto* buffer = KO_CHECKED_CAST(BufferDX12, Buffer, src);
    const D3D12_TEXTURE_COPY_LOCATION source =
        GetFootprintLocation(*buffer, srcFootprint, texture->mDescription.format, srcOffset);
    // The whole buffer footprint lands at (dstX, dstY, 0), so its width, height and depth must fit
    // inside the destination subresource from that corner.
    CheckCopyRegionDX12("The destination region", dstX, dstY, srcFootprint.width, srcFootprint.height,
                        srcFootprint.depth, texture->GetFootprint(dstSubresource));
    const D3D12_TEXTURE_COPY_LOCATION destination = GetSubresourceLocation(*texture, dstSubresource);
    NativeList().CopyTextureRegion(&destination, dstX, dstY, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, Buffer* src,
                                                     int32_t srcOffset)
{
    const auto* texture = KO_CHECKED_CAST(TextureDX12, Texture, dst);
    const auto* buffer = KO_CHECKED_CAST(BufferDX12, Buffer, src);
    // The buffer layout is the subresource's own footprint, so the buffer must hold the data in
    // exactly that pitch and size, starting at srcOffset.
    const D3D12_TEXTURE_COPY_LOCATION source =
        GetFootprintLocation(*buffer, texture->GetFootprint(dstSubresource), texture->mDescription.format, srcOffset);
    const D3D12_TEXTURE_COPY_LOCATION destination = GetSubresourceLocation(*texture, dstSubresource);
    NativeList().CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::CopyToBufferFromTexture(Buffer* dst, const Footprint& dstFootprint, int32_t dstOffset,
                                                     uint32_t dstX, uint32_t dstY, Texture* src,
                                                     Subresource srcSubresource, uint32_t srcX, uint32_t srcY,
                                                     uint32_t width, uint32_t height)
{
    const auto* buffer = KO_CHECKED_CAST(BufferDX12, Buffer, dst);
    const auto* texture = KO_CHECKED_CAST(TextureDX12, Texture, src);
    const D3D12_TEXTURE_COPY_LOCATION destination =
        GetFootprintLocation(*buffer, dstFootprint, texture->mDescription.format, dstOffset);
    // The destination region uses the footprint's own depth, so every copy of this form spans the
    // full depth of dstFootprint.
    CheckCopyRegionDX12("The destination region", dstX, dstY, width, height, dstFootprint.depth, dstFootprint);
    // The source box is checked against the source subresource, and the same width, height and
    // depth define both ends of the copy.
    const D3D12_BOX box =
        GetCopyBoxDX12(srcX, srcY, width, height, dstFootprint.depth, texture->GetFootprint(srcSubresource));
    const D3D12_TEXTURE_COPY_LOCATION source = GetSubresourceLocation(*texture, srcSubresource);
    NativeList().CopyTextureRegion(&destination, dstX, dstY, 0, &source, &box);
}

void CopyCommandEncoderDX12::CopyToBufferFromTexture(Buffer* dst, int32_t dstOffset, Texture* src,
                                                     Subresource srcSubresource)
{
    const auto* buffer = KO_CHECKED_CAST(BufferDX12, Buffer, dst);
    const auto* texture = KO_CHECKED_CAST(TextureDX12, Texture, src);
    // Reads the whole subresource into a buffer layout equal to its own footprint, starting at
    // dstOffset.
    const D3D12_TEXTURE_COPY_LOCATION destination =
        GetFootprintLocation(*buffer, texture->GetFootprint(srcSubresource), texture->mDescription.format, dstOffset);
    const D3D12_TEXTURE_COPY_LOCATION source = GetSubresourceLocation(*texture, srcSubresource);
    NativeList().CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::CopyTexture(Texture* dst, Subresource dstSubresource, Texture* src,
                                         Subresource srcSubresource)
{
    const auto* destinationTexture = KO_CHECKED_CAST(TextureDX12, Texture, dst);
    const auto* sourceTexture = KO_CHECKED_CAST(TextureDX12, Texture, src);
    const Footprint destinationExtent = destinationTexture->GetFootprint(dstSubresource);
    const Footprint sourceExtent = sourceTexture->GetFootprint(srcSubresource);
    // Only width, height and depth are compared; a mismatch in any of them throws with both
    // textures' names before anything is recorded.
    if (destinationExtent.width != sourceExtent.width || destinationExtent.height != sourceExtent.height ||
        destinationExtent.depth != sourceExtent.depth) {
        KO_FAIL("Cannot copy {}x{}x{} texels of texture {} into {}x{}x{} of texture {}", sourceExtent.width,
                sourceExtent.height, sourceExtent.depth, sourceTexture->GetName(), destinationExtent.width,
                destinationExtent.height, destinationExtent.depth, destinationTexture->GetName());
    }
    const D3D12_TEXTURE_COPY_LOCATION destination = GetSubresourceLocation(*destinationTexture, dstSubresource);
    const D3D12_TEXTURE_COPY_LOCATION source = GetSubresourceLocation(*sourceTexture, srcSubresource);
    NativeList().CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::CopyBuffer(Buffer* dst, Buffer* src)
{
    const auto* destination = KO_CHECKED_CAST(BufferDX12, Buffer, dst);
    const auto* source = KO_CHECKED_CAST(BufferDX12, Buffer, src);
    source->CheckUnmapped();
    destination->CheckUnmapped();
    // CopyResource copies whole resources, so the two sizes must be equal, and a smaller or larger
    // destination throws.
    if (destination->mSize != source->mSize) {
        KO_FAIL("Cannot copy the {} bytes of buffer {} into the {} bytes of buffer {}", source->mSize,
                source->GetName(), destination->mSize, destination->GetName());
    }
    NativeList().CopyResource(destination->GetNativeResource(), source->GetNativeResource());
}

void CopyCommandEncoderDX12::CopyBufferRegion(Buffer* dst, int32_t dstOffset, Buffer* src, int32_t srcOffset,
                                              int32_t size)
{
    const auto* destination = KO_CHECKED_CAST(BufferDX12, Buffer, dst);
    const auto* source = KO_CHECKED_CAST(BufferDX12, Buffer, src);
    source->CheckUnmapped();
    destination->CheckUnmapped();
    // Both regions are checked against the same size. The starts the checks return, not the raw
    // int32_t offsets, are what the native call receives.
    const uint64_t sourceStart = CheckBufferRegionDX12("The source region", srcOffset, size, source->mSize);
    const uint64_t destinationStart =
        CheckBufferRegionDX12("The destination region", dstOffset, size, destination->mSize);
    NativeList().CopyBufferRegion(destination->GetNativeResource(), destinationStart, source->GetNativeResource(),
                                  sourceStart, static_cast<uint64_t>(size));
}

} // namespace ko::render
