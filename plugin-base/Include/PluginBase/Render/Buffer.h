#pragma once

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <cstdint>
#include <set>
#include <string>

namespace ko::render {

class Buffer;

enum class IndexFormat : int32_t {
    Uint16 = 0,
    Uint32 = 1,
};

struct IndexBufferView {
    Buffer* mBuffer = nullptr;
    int32_t mOffset = 0; // bytes
    int32_t mSize = 0;   // bytes
    IndexFormat mIndexFormat = IndexFormat::Uint32;
};

struct VertexBufferView {
    Buffer* mBuffer = nullptr;
    int32_t mOffset = 0; // bytes
    int32_t mSize = 0;   // bytes
    int32_t mStride = 0; // bytes
};

// A GPU buffer. Its state is changed only by the buffer barriers of the encoders.
class Buffer : public ObjectWithName {
public:
    Buffer(std::string name, uint64_t size, MemoryType memoryType, std::set<BufferUsage> usages,
           BufferState initialState, BufferFlags flags);

    // CPU address of the buffer's first byte (not of the range). For a read-back buffer the range is
    // the part the CPU is about to read; size 0 means from the offset to the end. Mappings nest, and
    // the back ends refuse to copy from or into a buffer while it is mapped.
    virtual void* Map(int32_t readOffset, int32_t readSize) = 0;
    // Ends one mapping; upload data written through the pointer is visible to the GPU afterwards.
    virtual void Unmap() = 0;

    // The views require the usage Index or Vertex, and check that the range lies inside the buffer
    // and that every value fits the view's 32-bit fields.
    IndexBufferView GetIndexBufferView(IndexFormat indexFormat);
    IndexBufferView GetIndexBufferView(uint64_t offset, uint64_t size, IndexFormat indexFormat);
    VertexBufferView GetVertexBufferView(int32_t stride);
    VertexBufferView GetVertexBufferView(uint64_t offset, uint64_t size, int32_t stride);

    const uint64_t mSize; // bytes
    const MemoryType mMemoryType;
    const std::set<BufferUsage> mUsages;
    BufferState mCurrentState;
    const BufferFlags mFlags;

private:
    void CheckUsage(BufferUsage usage) const;
    // The view's offset and size as 32-bit values, checked against the buffer.
    std::pair<int32_t, int32_t> GetViewRange(uint64_t offset, uint64_t size) const;
};

} // namespace ko::render
