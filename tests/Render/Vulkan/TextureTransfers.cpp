/*
 * Implements the transfer helpers of the tests. Each helper makes a staging buffer, records a
 * single copy encoder in a new command list on the queue, and blocks until the GPU has run it.
 * Host memory is read only after that wait, so mapped read-back memory already holds the finished
 * copy. A texture's state is checked before its barrier, so a texture already in the needed state
 * gets no transition.
 */
#include "Render/Vulkan/TextureTransfers.h"

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CopyCommandEncoder.h>

namespace ko::test {

using render::BufferFlags;
using render::BufferState;
using render::MemoryType;
using render::TextureState;

void ExecuteAndWait(render::CommandQueue& queue, render::CommandList& list)
{
    // Blocks until the GPU has completed the list; every helper depends on this before it maps or
    // returns anything.
    queue.Execute(&list)->Wait();
}

OwningPtr<render::Texture> MakeTexture(render::Device& device, const std::string& name, render::Format format,
                                       int32_t width, int32_t height, render::TextureUsage usage, int32_t slices,
                                       bool isArray)
{
    render::TextureDescription description;
    description.format = format;
    description.width = width;
    description.height = height;
    // The slice count fills the depth-or-array-size field; isArray decides whether the texture is
    // an array.
    description.depthOrArraySize = slices;
    description.isArray = isArray;
    description.usage = usage;
    return device.CreateTexture(name, description, MemoryType::GpuOnly, TextureState::Common);
}

void UploadTexture(render::Device& device, render::CommandQueue& queue, render::Texture& texture,
                   std::span<const std::byte> texels, uint32_t slice)
{
    // The buffer is exactly as large as the texels, so the caller must pass tightly packed mip-0
    // data; 4 × 4 RGBA8 is 64 bytes.
    auto upload = device.CreateBuffer("TestUpload", texels.size(), MemoryType::Upload, {}, BufferState::GenericRead,
                                      BufferFlags::None);
    std::memcpy(upload->Map(0, 0), texels.data(), texels.size());
    upload->Unmap();
    auto list = queue.CreateCommandList("TestUpload");
    {
        auto encoder = list->CreateCopyCommandEncoder();
        // No barrier is recorded when the texture is already in CopyDest, for example on a
        // repeated upload.
        if (texture.mCurrentState != TextureState::CopyDest) {
            encoder->TextureTransitionBarrier(&texture, TextureState::CopyDest);
        }
        // Copies into mip 0 of the given slice from offset 0 of the upload buffer.
        encoder->CopyToTextureFromBuffer(&texture, {0, slice}, upload.get(), 0);
        encoder->EndEncoding();
    }
    ExecuteAndWait(queue, *list);
}

std::vector<std::byte> ReadTexture(render::Device& device, render::CommandQueue& queue, render::Texture& texture,
                                   uint32_t slice)
{
    // The footprint's total byte count sizes both the read-back buffer and the result; 4 × 4 RGBA8
    // gives 64 bytes.
    const render::Footprint footprint = texture.GetFootprint({0, slice});
    auto readBack = device.CreateBuffer("TestReadBack", footprint.totalBytes, MemoryType::ReadBack, {},
                                        BufferState::CopyDest, BufferFlags::None);
    auto list = queue.CreateCommandList("TestReadBack");
    {
        auto encoder = list->CreateCopyCommandEncoder();
        // The texture stays in CopySource afterwards, so a second read needs no barrier.
        if (texture.mCurrentState != TextureState::CopySource) {
            encoder->TextureTransitionBarrier(&texture, TextureState::CopySource);
        }
        encoder->CopyToBufferFromTexture(readBack.get(), 0, &texture, {0, slice});
        encoder->EndEncoding();
    }
    ExecuteAndWait(queue, *list);
    std::vector<std::byte> bytes(footprint.totalBytes);
    // Mapping only after ExecuteAndWait guarantees the copy has landed.
    std::memcpy(bytes.data(), readBack->Map(0, 0), bytes.size());
    readBack->Unmap();
    return bytes;
}

std::vector<std::byte> ReadBuffer(render::Device& device, render::CommandQueue& queue, render::Buffer& buffer)
{
    auto readBack = device.CreateBuffer("TestReadBack", buffer.mSize, MemoryType::ReadBack, {}, BufferState::CopyDest,
                                        BufferFlags::None);
    auto list = queue.CreateCommandList("TestReadBack");
    {
        auto encoder = list->CreateCopyCommandEncoder();
        if (buffer.mCurrentState != BufferState::CopySource) {
            // Waits for all earlier commands before the transfer stage reads, so any earlier GPU
            // write to the buffer is complete.
            encoder->BufferTransitionBarrier(&buffer, BufferState::CopySource, render::PipelineStage::AllCommands,
                                             render::PipelineStage::Transfer);
        }
        // Copies the whole buffer; the read-back buffer was sized to its mSize.
        encoder->CopyBuffer(readBack.get(), &buffer);
        encoder->EndEncoding();
    }
    ExecuteAndWait(queue, *list);
    std::vector<std::byte> bytes(buffer.mSize);
    std::memcpy(bytes.data(), readBack->Map(0, 0), bytes.size());
    readBack->Unmap();
    return bytes;
}

} // namespace ko::test
