/*
 * Records transfer commands into the command buffer that mCommon holds: buffer to texture, texture
 * to buffer, texture to texture and buffer to buffer. Every argument is checked first, and KO_FAIL
 * is raised on the first mismatch. The copy methods cast their objects to the Vulkan types and
 * check that the buffers involved are unmapped and each texture is in the copy state it needs.
 * They then check the subresource, the rectangle and the buffer range before filling one copy
 * region and recording it. No layout transition is recorded here, so textures must already be in
 * CopySource or CopyDest. Copies into a read-back buffer end with a barrier that lets the host
 * read the result.
 */
#include <PluginBase/Render/Vulkan/CopyCommandEncoderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace ko::render {
namespace {

// Decides where the copy helpers use the footprint's depth as an image extent instead of copying a
// single slice.
bool Is3D(const Texture& texture)
{
    return texture.mDescription.dimension == TextureDimension::Texture3D;
}

// The layers of the subresource a copy touches: its mip and slice, slice 0 of a 3D texture.
VkImageSubresourceLayers GetCopyLayers(const Texture& texture, Subresource subresource)
{
    const TextureDescription& d = texture.mDescription;
    // A texture that is not an array has one slice, so any arraySlice other than 0 fails below.
    const uint32_t slices = d.isArray ? static_cast<uint32_t>(d.depthOrArraySize) : 1;
    // A 3D texture ignores the requested slice and always uses layer 0.
    const uint32_t layer = Is3D(texture) ? 0 : subresource.arraySlice;
    // Example: with mipLevels 4 and an array size of 6, mips 0 to 3 and slices 0 to 5 pass; mip 4
    // or slice 6 fails.
    if (subresource.mipLevel >= static_cast<uint32_t>(d.mipLevels) || layer >= slices) {
        KO_FAIL("Texture \"{}\" has no mip level {} in slice {}", texture.GetName(), subresource.mipLevel,
                subresource.arraySlice);
    }
    // layerCount 1, so every copy touches exactly one layer; the aspect is the one
    // GetCopyAspectVulkan picks for the format.
    return {GetCopyAspectVulkan(d.format), subresource.mipLevel, layer, 1};
}

// The host reads a read-back buffer once the submission has finished, but finishing makes the copy's
// writes neither available nor visible to the host: that takes a transfer-to-host dependency, recorded
// after every copy into such a buffer.
void MakeVisibleToHostIfReadBack(VkCommandBuffer commandBuffer, const BufferVulkan& buffer)
{
    if (buffer.mMemoryType != MemoryType::ReadBack) {
        return;
    }
    // The barrier covers the whole buffer, not only the copied range, and hands over no queue
    // ownership.
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer.GetNativeBuffer();
    barrier.offset = 0;
    barrier.size = VK_WHOLE_SIZE;
    // The transfer source stage makes the barrier wait for the copy just recorded; the host
    // destination stage orders it before host reads.
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                         &barrier, 0, nullptr);
}

// Only compares states and records no transition, so the caller must move the texture into the
// needed state beforehand.
void CheckState(const Texture& texture, TextureState state)
{
    if (texture.mCurrentState != state) {
        KO_FAIL("Texture \"{}\" is in texture state {}; a copy needs state {}", texture.GetName(),
                static_cast<int32_t>(texture.mCurrentState), static_cast<int32_t>(state));
    }
}

// The rectangle of width × height × depth at (x, y) of a mip whose size the footprint gives.
void CheckInside(const Texture& texture, const Footprint& mip, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                 uint32_t depth)
{
    // Each subtraction runs only after checking that x or y is no larger than the mip size, so the
    // unsigned differences cannot wrap. Example: on a 64x32 mip, x 60 with width 4 passes and
    // width 5 fails. Zero extents always fail, and depth is compared with the whole mip depth,
    // with no offset.
    const bool inside = width >= 1 && height >= 1 && depth >= 1 && x <= mip.width && width <= mip.width - x &&
        y <= mip.height && height <= mip.height - y && depth <= mip.depth;
    if (!inside) {
        KO_FAIL("A copy of {}x{}x{} at ({}, {}) leaves the {}x{}x{} mip of texture \"{}\"", width, height, depth, x, y,
                mip.width, mip.height, mip.depth, texture.GetName());
    }
}

// How texels of one texture lie in a buffer region described by a footprint.
struct BufferLayout {
    // Bytes per texel, from GetFormatSizeInBytes.
    uint32_t texelSize = 0;
    uint32_t rowLength = 0; // texels from one row to the next
    // Rows from one depth slice to the next: the footprint's height.
    uint32_t imageHeight = 0;
};

// Turns the footprint's row pitch in bytes into the row length in texels that VkBufferImageCopy
// takes; a pitch of 0 means tightly packed rows.
BufferLayout GetBufferLayout(const Texture& texture, const Footprint& footprint)
{
    BufferLayout layout;
    layout.texelSize = GetFormatSizeInBytes(texture.mDescription.format);
    const uint64_t rowBytes = uint64_t{footprint.width} * layout.texelSize;
    const uint32_t rowPitch = footprint.rowPitch != 0 ? footprint.rowPitch : static_cast<uint32_t>(rowBytes);
    // The pitch must hold a full row and be a whole number of texels. Example: width 100 at 4
    // bytes is 400 row bytes; pitch 512 gives rowLength 128, while pitch 510 fails because it does
    // not divide by 4.
    if (footprint.width == 0 || footprint.height == 0 || rowPitch < rowBytes || rowPitch % layout.texelSize != 0) {
        KO_FAIL("Footprint of {}x{} with a row pitch of {} bytes cannot hold texels of {} bytes of texture \"{}\"",
                footprint.width, footprint.height, footprint.rowPitch, layout.texelSize, texture.GetName());
    }
    layout.rowLength = rowPitch / layout.texelSize;
    layout.imageHeight = footprint.height;
    return layout;
}

// The buffer offset of position (x, y) of the layout, after checking that width × height × depth
// texels from there lie inside the buffer and that the offset suits the format.
VkDeviceSize CheckBufferRegion(const Buffer& buffer, const Texture& texture, const BufferLayout& layout, int64_t offset,
                               uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t depth)
{
    const auto texel = static_cast<uint64_t>(layout.texelSize);
    const uint64_t rowLength = layout.rowLength;
    // start is the byte of texel (x, y) in the first depth slice. Example: offset 256, rowLength
    // 128, texel 4 and (x, y) = (2, 3) give 256 + (3·128 + 2)·4 = 1800.
    const uint64_t start = static_cast<uint64_t>(offset) + (uint64_t{y} * rowLength + x) * texel;
    // extent runs from the first texel to one past the last: every slice and row before the last
    // ones in full, then only width texels of the last row. Example: depth 1, height 2, width 10,
    // rowLength 128 and texel 4 give (128 + 10)·4 = 552 bytes. Both callers run CheckInside first,
    // so depth and height are at least 1 and the subtractions of 1 cannot wrap.
    const uint64_t extent =
        ((uint64_t{depth} - 1) * layout.imageHeight * rowLength + (uint64_t{height} - 1) * rowLength + width) * texel;
    const bool isColor = GetCopyAspectVulkan(texture.mDescription.format) == VK_IMAGE_ASPECT_COLOR_BIT;
    // A color copy needs an offset that is a multiple of the texel size; any other aspect needs a
    // multiple of 4.
    const uint64_t alignment = isColor ? texel : 4;
    // start is compared with mSize before the subtraction, so the remaining size cannot wrap.
    if (offset < 0 || start % alignment != 0 || start > buffer.mSize || extent > buffer.mSize - start) {
        KO_FAIL("A copy of {}x{}x{} texels of texture \"{}\" at byte {} leaves buffer \"{}\" of {} bytes", width,
                height, depth, texture.GetName(), start, buffer.GetName(), buffer.mSize);
    }
    // The returned offset already includes x and y, so the region's imageOffset alone places the
    // texels in the texture.
    return start;
}

// Fails for a negative offset, a size below 1, or a range running past mSize; offset is compared
// first so that mSize minus offset cannot wrap. Example: in a 1024-byte buffer, offset 1000 passes
// with size 24 and fails with size 25.
void CheckBufferRange(const Buffer& buffer, int64_t offset, int64_t size)
{
    if (offset < 0 || size < 1 || static_cast<uint64_t>(offset) > buffer.mSize ||
        static_cast<uint64_t>(size) > buffer.mSize - static_cast<uint64_t>(offset)) {
        KO_FAIL("A copy of {} bytes at offset {} leaves buffer \"{}\" of {} bytes", size, offset, buffer.GetName(),
                buffer.mSize);
    }
}

} // namespace

// Records nothing, because each copy goes straight into the command buffer when it is called.
void CopyCommandEncoderVulkan::EndEncoding()
{
}

// Copies a footprint-sized block from buffer offset srcOffset into the subresource at (dstX,
// dstY); the footprint sets both the copied size and the buffer's row layout.
void CopyCommandEncoderVulkan::CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, uint32_t dstX,
                                                       uint32_t dstY, Buffer* src, const Footprint& srcFootprint,
                                                       int32_t srcOffset)
{
    const TextureVulkan& texture = *KO_CHECKED_CAST(TextureVulkan, Texture, dst);
    const BufferVulkan& buffer = *KO_CHECKED_CAST(BufferVulkan, Buffer, src);
    buffer.CheckUnmapped();
    CheckState(texture, TextureState::CopyDest);
    const VkImageSubresourceLayers layers = GetCopyLayers(texture, dstSubresource);
    // Only a 3D texture takes the footprint's depth; any other texture copies one slice.
    const uint32_t depth = Is3D(texture) ? srcFootprint.depth : 1;
    CheckInside(texture, texture.GetFootprint(dstSubresource), dstX, dstY, srcFootprint.width, srcFootprint.height,
                depth);
    const BufferLayout layout = GetBufferLayout(texture, srcFootprint);
    VkBufferImageCopy region{};
    // The buffer region starts at texel (0, 0) of the footprint, so the whole footprint is read
    // starting at srcOffset.
    region.bufferOffset =
        CheckBufferRegion(buffer, texture, layout, srcOffset, 0, 0, srcFootprint.width, srcFootprint.height, depth);
    region.bufferRowLength = layout.rowLength;
    region.bufferImageHeight = layout.imageHeight;
    region.imageSubresource = layers;
    // z is always 0: a 3D copy starts at the first depth slice.
    region.imageOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), 0};
    region.imageExtent = {srcFootprint.width, srcFootprint.height, depth};
    vkCmdCopyBufferToImage(mCommon.GetCommandBuffer(), buffer.GetNativeBuffer(), texture.GetNativeImage(),
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

// Uploads a whole subresource: the footprint is the subresource's own, placed at (0, 0), so the
// buffer must be laid out as GetFootprint describes, starting at srcOffset.
void CopyCommandEncoderVulkan::CopyToTextureFromBuffer(Texture* dst, Subresource dstSubresource, Buffer* src,
                                                       int32_t srcOffset)
{
    const Footprint footprint = KO_CHECKED_CAST(TextureVulkan, Texture, dst)->GetFootprint(dstSubresource);
    CopyToTextureFromBuffer(dst, dstSubresource, 0, 0, src, footprint, srcOffset);
}

// Here the footprint only describes the buffer's layout; width and height set the block to copy,
// which lands at (dstX, dstY) inside the footprint.
void CopyCommandEncoderVulkan::CopyToBufferFromTexture(Buffer* dst, const Footprint& dstFootprint, int32_t dstOffset,
                                                       uint32_t dstX, uint32_t dstY, Texture* src,
                                                       Subresource srcSubresource, uint32_t srcX, uint32_t srcY,
                                                       uint32_t width, uint32_t height)
{
    const BufferVulkan& buffer = *KO_CHECKED_CAST(BufferVulkan, Buffer, dst);
    const TextureVulkan& texture = *KO_CHECKED_CAST(TextureVulkan, Texture, src);
    buffer.CheckUnmapped();
    CheckState(texture, TextureState::CopySource);
    const VkImageSubresourceLayers layers = GetCopyLayers(texture, srcSubresource);
    // Depth still comes from the footprint, so a 3D read-back copies footprint.depth slices
    // starting at slice 0.
    const uint32_t depth = Is3D(texture) ? dstFootprint.depth : 1;
    CheckInside(texture, texture.GetFootprint(srcSubresource), srcX, srcY, width, height, depth);
    // Keeps the block inside the footprint in x and y, checking each offset before subtracting as
    // CheckInside does.
    if (dstX > dstFootprint.width || width > dstFootprint.width - dstX || dstY > dstFootprint.height ||
        height > dstFootprint.height - dstY) {
        KO_FAIL("A copy of {}x{} at ({}, {}) leaves the {}x{} footprint in buffer \"{}\"", width, height, dstX, dstY,
                dstFootprint.width, dstFootprint.height, buffer.GetName());
    }
    const BufferLayout layout = GetBufferLayout(texture, dstFootprint);
    VkBufferImageCopy region{};
    region.bufferOffset = CheckBufferRegion(buffer, texture, layout, dstOffset, dstX, dstY, width, height, depth);
    region.bufferRowLength = layout.rowLength;
    region.bufferImageHeight = layout.imageHeight;
    region.imageSubresource = layers;
    region.imageOffset = {static_cast<int32_t>(srcX), static_cast<int32_t>(srcY), 0};
    region.imageExtent = {width, height, depth};
    vkCmdCopyImageToBuffer(mCommon.GetCommandBuffer(), texture.GetNativeImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                           buffer.GetNativeBuffer(), 1, &region);
    // Recorded after the copy; only a read-back destination gets the host barrier.
    MakeVisibleToHostIfReadBack(mCommon.GetCommandBuffer(), buffer);
}

void CopyCommandEncoderVulkan::CopyToBufferFromTexture(Buffer* dst, int32_t dstOffset, Texture* src,
                                                       Subresource srcSubresource)
{
    // Casts dst only to check its type; the delegated call casts it again.
    KO_CHECKED_CAST(BufferVulkan, Buffer, dst);
    const Footprint footprint = KO_CHECKED_CAST(TextureVulkan, Texture, src)->GetFootprint(srcSubresource);
    // Reads the whole subresource into a buffer laid out by the subresource's own footprint at
    // dstOffset.
    CopyToBufferFromTexture(dst, footprint, dstOffset, 0, 0, src, srcSubresource, 0, 0, footprint.width,
                            footprint.height);
}

// Copies a whole source subresource to the origin of the destination subresource. The extent is
// the source mip's footprint, so the destination mip must be at least that large.
void CopyCommandEncoderVulkan::CopyTexture(Texture* dst, Subresource dstSubresource, Texture* src,
                                           Subresource srcSubresource)
{
    const TextureVulkan& destination = *KO_CHECKED_CAST(TextureVulkan, Texture, dst);
    const TextureVulkan& source = *KO_CHECKED_CAST(TextureVulkan, Texture, src);
    CheckState(source, TextureState::CopySource);
    CheckState(destination, TextureState::CopyDest);
    VkImageCopy region{};
    region.srcSubresource = GetCopyLayers(source, srcSubresource);
    // When the source is 3D, the destination slice is forced to 0, to match the single layer the
    // source side uses.
    region.dstSubresource =
        GetCopyLayers(destination, Is3D(source) ? Subresource{dstSubresource.mipLevel, 0} : dstSubresource);
    // Both sides name the source's aspect; the compatibility check below also requires the two
    // formats' copy aspects to be equal.
    region.dstSubresource.aspectMask = region.srcSubresource.aspectMask;
    const Footprint extent = source.GetFootprint(srcSubresource);
    const TextureDescription& from = source.mDescription;
    const TextureDescription& to = destination.mDescription;
    // Compatible means equal texel sizes, equal copy aspects, the same format unless the aspect is
    // color, and equal sample counts. Example: two different color formats of 4 bytes each pass,
    // but two different depth formats fail.
    const bool compatible = GetFormatSizeInBytes(from.format) == GetFormatSizeInBytes(to.format) &&
        GetCopyAspectVulkan(from.format) == GetCopyAspectVulkan(to.format) &&
        (region.srcSubresource.aspectMask == VK_IMAGE_ASPECT_COLOR_BIT || from.format == to.format) &&
        from.sampleCount == to.sampleCount;
    if (!compatible) {
        KO_FAIL("Texture \"{}\" of format {} cannot be copied into texture \"{}\" of format {}", source.GetName(),
                static_cast<int32_t>(from.format), destination.GetName(), static_cast<int32_t>(to.format));
    }
    // Only the destination is checked, at the origin; the source needs no check because the extent
    // is its own footprint.
    CheckInside(destination, destination.GetFootprint(dstSubresource), 0, 0, extent.width, extent.height, extent.depth);
    region.extent = {extent.width, extent.height, extent.depth};
    vkCmdCopyImage(mCommon.GetCommandBuffer(), source.GetNativeImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   destination.GetNativeImage(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

// Copies all mSize bytes of the source to offset 0 of the destination; a smaller source leaves the
// destination's tail untouched.
void CopyCommandEncoderVulkan::CopyBuffer(Buffer* dst, Buffer* src)
{
    const BufferVulkan& destination = *KO_CHECKED_CAST(BufferVulkan, Buffer, dst);
    const BufferVulkan& source = *KO_CHECKED_CAST(BufferVulkan, Buffer, src);
    source.CheckUnmapped();
    destination.CheckUnmapped();
    // Copying a buffer onto itself fails, as does a source larger than the destination.
    if (&source == &destination || source.mSize > destination.mSize) {
        KO_FAIL("Buffer \"{}\" of {} bytes cannot be copied into buffer \"{}\" of {} bytes", source.GetName(),
                source.mSize, destination.GetName(), destination.mSize);
    }
    const VkBufferCopy region{0, 0, source.mSize};
    vkCmdCopyBuffer(mCommon.GetCommandBuffer(), source.GetNativeBuffer(), destination.GetNativeBuffer(), 1, &region);
    MakeVisibleToHostIfReadBack(mCommon.GetCommandBuffer(), destination);
}

// Copies size bytes between two ranges, checking each range against its own buffer before the
// overlap test.
void CopyCommandEncoderVulkan::CopyBufferRegion(Buffer* dst, int32_t dstOffset, Buffer* src, int32_t srcOffset,
                                                int32_t size)
{
    const BufferVulkan& destination = *KO_CHECKED_CAST(BufferVulkan, Buffer, dst);
    const BufferVulkan& source = *KO_CHECKED_CAST(BufferVulkan, Buffer, src);
    source.CheckUnmapped();
    destination.CheckUnmapped();
    CheckBufferRange(source, srcOffset, size);
    CheckBufferRange(destination, dstOffset, size);
    // Widened to 64 bits so that offset plus size cannot overflow in the overlap test.
    const int64_t from = srcOffset;
    const int64_t to = dstOffset;
    // Two ranges in one buffer overlap when each starts before the other ends. Example: from 0, to
    // 64 and size 64 only touch and pass; size 65 fails.
    const bool overlapping = &source == &destination && from < to + size && to < from + size;
    if (overlapping) {
        KO_FAIL("The source and destination regions of a copy within buffer \"{}\" overlap", source.GetName());
    }
    const VkBufferCopy region{static_cast<VkDeviceSize>(srcOffset), static_cast<VkDeviceSize>(dstOffset),
                              static_cast<VkDeviceSize>(size)};
    vkCmdCopyBuffer(mCommon.GetCommandBuffer(), source.GetNativeBuffer(), destination.GetNativeBuffer(), 1, &region);
    MakeVisibleToHostIfReadBack(mCommon.GetCommandBuffer(), destination);
}

} // namespace ko::render
