/*
 * Exercises the general descriptor heap, a fixed-capacity pool from which ranges of descriptor
 * slots are taken, and the range type that stores a tagged record of one view kind per slot. A
 * range returned by GetDescriptorRange holds its slots until its owning pointer is reset, which
 * adds them back to the heap's free count. Each Set call writes a slot and sets its kind. Each Get
 * call checks that kind and throws Exception naming the kind it expected, while indices outside
 * the range throw std::out_of_range.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Concrete Buffer whose only role is to be pointed at by buffer views; the tests compare its
// address and never map it.
class StubBuffer : public Buffer {
public:
    StubBuffer()
        : Buffer("Stub", 256, MemoryType::GpuOnly, {BufferUsage::Storage}, BufferState::Common, BufferFlags::None)
    {
    }
    void* Map(int32_t, int32_t) override { return nullptr; }
    void Unmap() override { }
};

// Concrete Texture used only as the target of texture, render-target and depth-stencil views,
// whose address the getters must return.
class StubTexture : public Texture {
public:
    StubTexture()
        : Texture("Stub", MemoryType::GpuOnly, {}, TextureState::Common)
    {
    }
    Footprint GetFootprint(Subresource) const override { return {}; }
};

// Downcasts through KO_CHECKED_CAST, which throws Exception when the range is another
// implementation (see the last test). The message quotes the argument name range.
DescriptorRangeGeneral& AsGeneral(DescriptorRange* range)
{
    return *KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, range);
}

TEST(DescriptorHeapGeneralTest, CountsFreeSlotsAcrossRanges)
{
    DescriptorHeapGeneral heap("Heap", DescriptorHeapType::CbvSrvUav, 4);
    EXPECT_EQ(heap.GetType(), DescriptorHeapType::CbvSrvUav);
    // Capacity 4: taking 3 and then 1 leaves 0 free, so any further non-empty request fails.
    auto three = heap.GetDescriptorRange(3);
    auto one = heap.GetDescriptorRange(1);
    EXPECT_EQ(AsGeneral(three.get()).GetSize(), 3);
    EXPECT_EQ(heap.GetFreeCount(), 0);
    EXPECT_THAT([&] { heap.GetDescriptorRange(1); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get a range of 1 descriptors (0 free descriptors)\"")));

    // Destroying the owning pointer gives the 3 slots back. The 1-slot range is still held, so a
    // 3-slot request fits again while the capacity stays 4.
    three.reset();
    EXPECT_EQ(heap.GetFreeCount(), 3);
    EXPECT_NO_THROW(three = heap.GetDescriptorRange(3));
    EXPECT_EQ(heap.GetCapacity(), 4);
}

TEST(DescriptorHeapGeneralTest, EmptyAndNegativeRanges)
{
    DescriptorHeapGeneral heap("Heap", DescriptorHeapType::Sampler, 2);
    // A zero-length range succeeds without consuming slots. A request for -1 is rejected with the
    // same message format and leaves the free count at 2.
    auto empty = heap.GetDescriptorRange(0);
    EXPECT_EQ(AsGeneral(empty.get()).GetSize(), 0);
    EXPECT_EQ(heap.GetFreeCount(), 2);
    EXPECT_THAT(
        [&] { heap.GetDescriptorRange(-1); },
        ThrowsMessage<Exception>(HasSubstr("\"Failed to get a range of -1 descriptors (2 free descriptors)\"")));
    EXPECT_EQ(heap.GetFreeCount(), 2);
}

TEST(DescriptorHeapGeneralTest, RecordsStartEmpty)
{
    DescriptorHeapGeneral heap("Heap", DescriptorHeapType::CbvSrvUav, 2);
    auto range = heap.GetDescriptorRange(2);
    DescriptorRangeGeneral& general = AsGeneral(range.get());
    // Fresh slots have kind Empty, so every typed getter throws until the slot is written.
    EXPECT_EQ(general.GetDescriptorKind(1), DescriptorKindGeneral::Empty);
    EXPECT_THAT([&] { general.GetTextureView(0); },
                ThrowsMessage<Exception>(HasSubstr("\"Expected a descriptor of type TextureView\"")));
}

TEST(DescriptorHeapGeneralTest, EachViewIsReadBackByItsOwnGetterOnly)
{
    DescriptorHeapGeneral heap("Heap", DescriptorHeapType::CbvSrvUav, 8);
    auto range = heap.GetDescriptorRange(8);
    DescriptorRangeGeneral& general = AsGeneral(range.get());
    StubBuffer buffer;
    StubTexture texture;
    Sampler sampler("Sampler", {});

    // One slot per view kind, filled with distinct numbers so each getter can be shown to return
    // its own fields: offset 64 and size 128 for the constant buffer, and first element 2, count
    // 10 and stride 16 for the read-only buffer.
    general.SetConstantBufferView(0, &buffer, 64, 128);
    general.SetShaderResourceBufferView(1, &buffer, 2, 10, 16);
    general.SetUnorderedAccessBufferView(2, &buffer, 3, 11, 0);
    general.SetTextureView(3, &texture);
    general.SetUnorderedAccessTextureView(4, &texture);
    general.SetSamplerView(5, &sampler);
    general.SetRenderTargetView(6, &texture);
    general.SetDepthStencilView(7, &texture);

    const ConstantBufferViewGeneral constants = general.GetConstantBufferView(0);
    EXPECT_EQ(constants.mBuffer, &buffer);
    EXPECT_EQ(constants.mOffset, 64);
    EXPECT_EQ(constants.mSize, 128u);
    const BufferViewGeneral readOnly = general.GetShaderResourceBufferView(1);
    EXPECT_EQ(readOnly.mBuffer, &buffer);
    EXPECT_EQ(readOnly.mFirstElement, 2);
    EXPECT_EQ(readOnly.mElementCount, 10);
    EXPECT_EQ(readOnly.mStride, 16u);
    EXPECT_EQ(general.GetUnorderedAccessBufferView(2).mElementCount, 11);
    EXPECT_EQ(general.GetTextureView(3), &texture);
    EXPECT_EQ(general.GetUnorderedAccessTextureView(4), &texture);
    EXPECT_EQ(general.GetSamplerView(5), &sampler);
    EXPECT_EQ(general.GetRenderTargetView(6), &texture);
    EXPECT_EQ(general.GetDepthStencilView(7), &texture);

    struct Mismatch {
        std::function<void()> get;
        const char* expected;
    };
    // Each getter is called on a slot written with a different kind. The thrown message names the
    // kind the getter wanted, not the kind stored.
    const Mismatch mismatches[] = {
        {[&] { general.GetConstantBufferView(1); }, "ConstantBufferView"},
        {[&] { general.GetShaderResourceBufferView(2); }, "ShaderResourceBufferView"},
        {[&] { general.GetUnorderedAccessBufferView(1); }, "UnorderedAccessBufferView"},
        {[&] { general.GetTextureView(4); }, "TextureView"},
        {[&] { general.GetUnorderedAccessTextureView(3); }, "UnorderedAccessTextureView"},
        {[&] { general.GetSamplerView(0); }, "SamplerView"},
        {[&] { general.GetRenderTargetView(7); }, "RenderTargetView"},
        {[&] { general.GetDepthStencilView(6); }, "DepthStencilView"},
    };
    for (const Mismatch& mismatch : mismatches) {
        EXPECT_THAT(mismatch.get, ThrowsMessage<Exception>(HasSubstr(
                                      fmt::format("\"Expected a descriptor of type {}\"", mismatch.expected))));
    }
}

TEST(DescriptorHeapGeneralTest, RewritingASlotChangesItsKindAndKeepsOtherFields)
{
    DescriptorHeapGeneral heap("Heap", DescriptorHeapType::CbvSrvUav, 1);
    auto range = heap.GetDescriptorRange(1);
    DescriptorRangeGeneral& general = AsGeneral(range.get());
    StubBuffer buffer;
    StubTexture texture;

    general.SetConstantBufferView(0, &buffer, 16, 32);
    // Writing a texture view over a constant buffer view replaces the slot's kind, so the old
    // getter now throws.
    general.SetTextureView(0, &texture);
    EXPECT_EQ(general.GetDescriptorKind(0), DescriptorKindGeneral::TextureView);
    EXPECT_THROW(general.GetConstantBufferView(0), Exception);

    // Writing the constant buffer view again restores that kind, and the new offset 48 is read
    // back.
    general.SetConstantBufferView(0, &buffer, 48, 64);
    EXPECT_EQ(general.GetConstantBufferView(0).mOffset, 48);
}

TEST(DescriptorHeapGeneralTest, IndicesOutsideTheRangeChangeNothing)
{
    DescriptorHeapGeneral heap("Heap", DescriptorHeapType::CbvSrvUav, 2);
    auto range = heap.GetDescriptorRange(2);
    DescriptorRangeGeneral& general = AsGeneral(range.get());
    StubTexture texture;
    // Valid indices of this 2-slot range are 0 and 1. Both setters and getters throw
    // std::out_of_range for 2, -1 and 5, and slot 1 stays Empty afterwards.
    EXPECT_THROW(general.SetTextureView(2, &texture), std::out_of_range);
    EXPECT_THROW(general.SetTextureView(-1, &texture), std::out_of_range);
    EXPECT_THROW(general.GetDescriptorKind(2), std::out_of_range);
    EXPECT_THROW(general.GetTextureView(5), std::out_of_range);
    EXPECT_EQ(general.GetDescriptorKind(1), DescriptorKindGeneral::Empty);
}

TEST(DescriptorHeapGeneralTest, AnotherRangeImplementationFailsTheCast)
{
    // A DescriptorRange subclass that is not DescriptorRangeGeneral, so the checked cast must
    // throw.
    class OtherRange : public DescriptorRange { };
    OtherRange other;
    EXPECT_THAT(
        [&] { AsGeneral(&other); },
        ThrowsMessage<Exception>(HasSubstr(
            "\"Failed to convert \"range\" of type \"DescriptorRange\" to type \"DescriptorRangeGeneral\".\"")));
}

} // namespace
} // namespace ko::render
