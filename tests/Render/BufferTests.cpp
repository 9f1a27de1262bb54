/*
 * Tests the vertex and index views that Buffer hands out: whole and ranged views, the check that
 * the buffer was created with the matching usage, the limit of size and offset to int32, and the
 * check that the range ends inside the buffer. Every failure is an Exception whose text the tests
 * match in part.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Views need nothing of a back end, so a buffer without memory serves.
class ViewOnlyBuffer : public Buffer {
public:
    // The name "Geometry" is the one the error texts below quote.
    ViewOnlyBuffer(uint64_t size, std::set<BufferUsage> usages)
        : Buffer("Geometry", size, MemoryType::GpuOnly, std::move(usages), BufferState::Common, BufferFlags::None)
    {
    }
    // No test maps, so Map and Unmap do nothing.
    void* Map(int32_t, int32_t) override { return nullptr; }
    void Unmap() override { }
};

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

TEST(BufferViewTest, WholeBufferViews)
{
    ViewOnlyBuffer buffer(4096, {BufferUsage::Vertex, BufferUsage::Index});

    // With only a stride the view spans the whole buffer: offset 0 and size 4096.
    const VertexBufferView vertices = buffer.GetVertexBufferView(32);
    EXPECT_EQ(vertices.mBuffer, &buffer);
    EXPECT_EQ(vertices.mOffset, 0);
    EXPECT_EQ(vertices.mSize, 4096);
    EXPECT_EQ(vertices.mStride, 32);

    const IndexBufferView indices = buffer.GetIndexBufferView(IndexFormat::Uint16);
    EXPECT_EQ(indices.mBuffer, &buffer);
    EXPECT_EQ(indices.mOffset, 0);
    EXPECT_EQ(indices.mSize, 4096);
    EXPECT_EQ(indices.mIndexFormat, IndexFormat::Uint16);
}

TEST(BufferViewTest, RangedViews)
{
    ViewOnlyBuffer buffer(4096, {BufferUsage::Vertex, BufferUsage::Index});

    const VertexBufferView vertices = buffer.GetVertexBufferView(16, 64, 12);
    EXPECT_EQ(vertices.mBuffer, &buffer);
    EXPECT_EQ(vertices.mOffset, 16);
    EXPECT_EQ(vertices.mSize, 64);
    EXPECT_EQ(vertices.mStride, 12);

    // 4000 + 96 is exactly 4096, so a range ending at the buffer's last byte is accepted.
    const IndexBufferView indices = buffer.GetIndexBufferView(4000, 96, IndexFormat::Uint32);
    EXPECT_EQ(indices.mOffset, 4000);
    EXPECT_EQ(indices.mSize, 96);
}

TEST(BufferViewTest, RequiresTheUsageOfTheView)
{
    ViewOnlyBuffer uniform(256, {BufferUsage::Uniform});
    EXPECT_THAT([&] { uniform.GetVertexBufferView(16); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Failed to get a buffer view becase the buffer was not created with usage \"Vertex\"\"")));
    EXPECT_THAT([&] { uniform.GetIndexBufferView(0, 16, IndexFormat::Uint16); },
                ThrowsMessage<Exception>(HasSubstr("with usage \"Index\"")));
}

TEST(BufferViewTest, SizesAndOffsetsMustFitThirtyTwoBits)
{
    // 3 GiB is 3221225472 bytes, above the int32 maximum of 2147483647, so even a whole-buffer
    // view fails, on its size.
    ViewOnlyBuffer big(3 * kGiB, {BufferUsage::Vertex});
    EXPECT_THAT([&] { big.GetVertexBufferView(16); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Buffer \"Geometry\" size value 3221225472 doesn't fit in int32 for view.\"")));
    // Here the 1 MiB size fits, but the offset of 2 GiB, 2147483648, is one past the int32
    // maximum.
    EXPECT_THAT([&] { big.GetVertexBufferView(2 * kGiB, kMiB, 16); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Buffer \"Geometry\" offset value 2147483648 doesn't fit in int32 for view.\"")));
    // A negative value handed over as unsigned is far out of range.
    EXPECT_THAT([&] { big.GetVertexBufferView(0, static_cast<uint64_t>(int64_t{-16}), 16); },
                ThrowsMessage<Exception>(HasSubstr("size value 18446744073709551600")));
}

TEST(BufferViewTest, RangeMustLieInsideTheBuffer)
{
    ViewOnlyBuffer buffer(256, {BufferUsage::Vertex, BufferUsage::Index});
    // 192 + 64 = 256 ends at the buffer's end and passes; 200 + 64 = 264 goes past it and throws.
    EXPECT_NO_THROW(buffer.GetVertexBufferView(192, 64, 16));
    EXPECT_THAT([&] { buffer.GetVertexBufferView(200, 64, 16); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Buffer \"Geometry\" view of 64 bytes at offset 200 exceeds the buffer size of 256 bytes.\"")));
    // An empty view still fails when its offset, 257, lies past the 256-byte buffer.
    EXPECT_THAT([&] { buffer.GetIndexBufferView(257, 0, IndexFormat::Uint32); },
                ThrowsMessage<Exception>(HasSubstr("at offset 257 exceeds")));
}

} // namespace
} // namespace ko::render
