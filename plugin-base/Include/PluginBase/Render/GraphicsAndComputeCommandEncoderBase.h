#pragma once

#include <PluginBase/Render/CommandEncoder.h>

#include <cstdint>

namespace ko::render {

class Buffer;
class CommandList;
class DescriptorHeap;
class DescriptorRange;

// Root parameter indices are those of the bound root signature.
class GraphicsAndComputeCommandEncoderBase : public CommandEncoder {
public:
    virtual void SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex) = 0;
    virtual void SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) = 0;
    virtual void SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) = 0;
    virtual void SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) = 0;
    // Forwards to the list's SetDescriptorHeaps.
    virtual void SetDescriptorHeaps(DescriptorHeap* resourceHeap, DescriptorHeap* samplerHeap) = 0;
    // The list the encoder records into; what a binding leaves for the GPU to finish is attached to it.
    virtual CommandList& GetCommandList() const = 0;
};

} // namespace ko::render
