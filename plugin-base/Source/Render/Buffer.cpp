/*
 * Holds a buffer's name, size, memory type, usage set, current state and flags, and hands out
 * index and vertex views over byte ranges of it. Each view request first checks that the buffer
 * was created with the matching usage. It then checks that offset and size each fit in int32 and
 * that the range ends inside the buffer, throwing through KO_FAIL on any failure. The whole-buffer
 * overloads ask for offset 0 and the full size.
 */
#include <PluginBase/Render/Buffer.h>

#include <PluginBase/Exception.h>

#include <array>
#include <limits>
#include <utility>

namespace ko::render {
namespace {

// Used only to name a usage in error messages.
constexpr std::array<std::pair<BufferUsage, const char*>, 4> kUsageNames{{
    {BufferUsage::Uniform, "Uniform"},
    {BufferUsage::Storage, "Storage"},
    {BufferUsage::Index, "Index"},
    {BufferUsage::Vertex, "Vertex"},
}};

const char* GetUsageName(BufferUsage usage)
{
    for (const auto& [value, name] : kUsageNames) {
        if (value == usage) {
            return name;
        }
    }
    // Reached only for a value with no row in kUsageNames, such as an integer cast to BufferUsage.
    KO_FAIL("Unexpected buffer usage of {}", static_cast<int32_t>(usage));
}

// Narrows a value for the view's int32 fields: 2147483647 passes and 2147483648 throws; label
// names the field in the message.
int32_t GetInt32OrThrow(const std::string& bufferName, const char* label, uint64_t value)
{
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        KO_FAIL("Buffer \"{}\" {} value {} doesn't fit in int32 for view.", bufferName, label, value);
    }
    return static_cast<int32_t>(value);
}

} // namespace

Buffer::Buffer(std::string name, uint64_t size, MemoryType memoryType, std::set<BufferUsage> usages,
               BufferState initialState, BufferFlags flags)
    : ObjectWithName(std::move(name))
    , mSize(size)
    , mMemoryType(memoryType)
    , mUsages(std::move(usages))
    , mCurrentState(initialState)
    , mFlags(flags)
{
}

IndexBufferView Buffer::GetIndexBufferView(IndexFormat indexFormat)
{
    // For a buffer above 2147483647 bytes this throws even though the range is in bounds.
    return GetIndexBufferView(0, mSize, indexFormat);
}

IndexBufferView Buffer::GetIndexBufferView(uint64_t offset, uint64_t size, IndexFormat indexFormat)
{
    CheckUsage(BufferUsage::Index);
    const auto [viewOffset, viewSize] = GetViewRange(offset, size);
    return {this, viewOffset, viewSize, indexFormat};
}

VertexBufferView Buffer::GetVertexBufferView(int32_t stride)
{
    return GetVertexBufferView(0, mSize, stride);
}

VertexBufferView Buffer::GetVertexBufferView(uint64_t offset, uint64_t size, int32_t stride)
{
    CheckUsage(BufferUsage::Vertex);
    const auto [viewOffset, viewSize] = GetViewRange(offset, size);
    return {this, viewOffset, viewSize, stride};
}

void Buffer::CheckUsage(BufferUsage usage) const
{
    if (!mUsages.contains(usage)) {
        KO_FAIL("Failed to get a buffer view becase the buffer was not created with usage \"{}\"", GetUsageName(usage));
    }
}

std::pair<int32_t, int32_t> Buffer::GetViewRange(uint64_t offset, uint64_t size) const
{
    const int32_t viewSize = GetInt32OrThrow(GetName(), "size", size);
    const int32_t viewOffset = GetInt32OrThrow(GetName(), "offset", offset);
    // Both fit in 31 bits, so the sum cannot wrap.
    if (offset + size > mSize) {
        // Reached when the end passes mSize: with mSize 100, offset 60 and size 40 pass while size
        // 41 lands here; a zero-size view at offset mSize passes.
        KO_FAIL("Buffer \"{}\" view of {} bytes at offset {} exceeds the buffer size of {} bytes.", GetName(), size,
                offset, mSize);
    }
    return {viewOffset, viewSize};
}

} // namespace ko::render
