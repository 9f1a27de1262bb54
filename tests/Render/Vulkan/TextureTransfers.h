#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// Moving pixels in and out of textures through the back end's own copy encoder, so that GPU results
// are checked by reading them back.
namespace ko::test {

// Executes the list on the queue and waits until the GPU has finished it.
void ExecuteAndWait(render::CommandQueue& queue, render::CommandList& list);

OwningPtr<render::Texture> MakeTexture(render::Device& device, const std::string& name, render::Format format,
                                       int32_t width, int32_t height,
                                       render::TextureUsage usage = render::TextureUsage::UnorderedAccess,
                                       int32_t slices = 1, bool isArray = false);

// Fills mip 0 of one slice from tightly packed texels; the texture is left in state CopyDest.
void UploadTexture(render::Device& device, render::CommandQueue& queue, render::Texture& texture,
                   std::span<const std::byte> texels, uint32_t slice = 0);
// Mip 0 of one slice as tightly packed texels; the texture is left in state CopySource.
std::vector<std::byte> ReadTexture(render::Device& device, render::CommandQueue& queue, render::Texture& texture,
                                   uint32_t slice = 0);
// A GPU buffer's bytes, through a read-back copy.
std::vector<std::byte> ReadBuffer(render::Device& device, render::CommandQueue& queue, render::Buffer& buffer);

template <typename T>
std::span<const std::byte> AsBytes(const std::vector<T>& values)
{
    return std::as_bytes(std::span<const T>(values));
}

template <typename T>
std::vector<T> FromBytes(const std::vector<std::byte>& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

} // namespace ko::test
