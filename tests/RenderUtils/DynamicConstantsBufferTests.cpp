/*
 * Tests the pool that hands out fixed-size slots of an upload buffer for root constant buffers and
 * binds them on compute encoders. Acquire returns an instance that owns one slot. Binding it
 * through its own pool records the buffer and byte offset and releases the instance, and the slot
 * stays taken until the list that bound it has finished on the queue. When no slot is free, the
 * pool moves to a buffer with twice the slots, and the old buffer is destroyed only after every
 * instance and list still using it is gone.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

#include "Render/Fake/FakeResources.h"
#include "RenderUtils/RenderUtilsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::ThrowsMessage;
using Instance = DynamicConstantsBufferBase::Instance;

class DynamicConstantsBufferTest : public test::RenderUtilsTest {
protected:
    // Binds the instance at root 0 in an encoder of its own on the command list.
    static void Bind(CommandList& commandList, DynamicConstantsBufferBase& constants, Instance& instance)
    {
        OwningPtr<ComputeCommandEncoder> encoder = commandList.CreateComputeCommandEncoder();
        constants.DoSetRootConstantAndRelease(*encoder, 0, instance);
        encoder->EndEncoding();
    }

    // Submits the list and blocks until it has completed, which returns its bound slots to the
    // pool.
    void Finish(CommandList& commandList) { queue.Execute(&commandList)->Wait(); }

    // Takes every slot of the current buffer, so the next Acquire has to grow the pool.
    std::vector<Instance> AcquireAll()
    {
        std::vector<Instance> instances;
        for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot) {
            instances.push_back(pool.Acquire());
        }
        return instances;
    }

    // Each slot is 512 bytes, a multiple of 256 as the constructor requires, and there are 16
    // slots to start with.
    DynamicConstantsBufferBase pool{device, "PassConstants", 512, 16};
};

TEST_F(DynamicConstantsBufferTest, TheFirstBufferHoldsTheStartingSlots)
{
    // The buffer name is the pool name followed by its slot count.
    EXPECT_THAT(device.Calls(), Contains("CreateBuffer PassConstants16"));
    const Buffer& buffer = *pool.GetBuffer();
    EXPECT_EQ(buffer.mSize, 16u * 512u);
    EXPECT_EQ(buffer.mMemoryType, MemoryType::Upload);
    EXPECT_EQ(buffer.mUsages, std::set<BufferUsage>{BufferUsage::Uniform});
    EXPECT_EQ(buffer.mCurrentState, BufferState::GenericRead);
    EXPECT_EQ(buffer.mFlags, BufferFlags::None);
}

TEST_F(DynamicConstantsBufferTest, TheBufferDoublesWhenEverySlotIsInFlight)
{
    std::vector<Instance> instances = AcquireAll();
    for (int32_t slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(instances[slot].GetSlot(), slot);
        EXPECT_EQ(instances[slot].GetBuffer(), instances[0].GetBuffer());
    }
    // Once all 16 slots are held, the pool moves to a 32-slot buffer and numbering starts again at
    // slot 0 of that buffer.
    Instance grown = pool.Acquire();
    EXPECT_EQ(grown.GetSlot(), 0);
    EXPECT_EQ(pool.GetCapacity(), 32);
    EXPECT_EQ(grown.GetBuffer(), pool.GetBuffer());
    EXPECT_EQ(pool.GetBuffer()->GetName(), "PassConstants32");
    EXPECT_EQ(pool.GetBuffer()->mSize, 32u * 512u);
    EXPECT_EQ(pool.Acquire().GetSlot(), 1);

    // The 16-slot buffer stays alive while any instance still holds one of its slots, and it is
    // destroyed as soon as the last of them is dropped.
    EXPECT_THAT(device.mDestroyedBuffers, IsEmpty()) << "the old buffer's slots are still held";
    instances.clear();
    EXPECT_THAT(device.mDestroyedBuffers, ElementsAre("PassConstants16"));
}

TEST_F(DynamicConstantsBufferTest, FinishedSlotsAreReusedSmallestFirstThenNeverUsedOnes)
{
    std::vector<OwningPtr<CommandList>> lists;
    for (int32_t slot = 0; slot < 5; ++slot) {
        lists.push_back(MakeList("List"));
        Instance instance = pool.Acquire();
        Bind(*lists.back(), pool, instance);
    }
    // Lists 0, 2 and 4 are never submitted and lists 3 and 1 are submitted but not yet complete,
    // so all five of their slots stay taken.
    queue.Execute(lists[3].get());
    queue.Execute(lists[1].get());
    EXPECT_EQ(pool.Acquire().GetSlot(), 5) << "slots in flight stay taken";

    queue.CompleteAll();
    // Finished slots come back smallest first (1, then 3) before slots that were never used. The
    // slot 5 dropped unbound above is not handed out again, so the next slot is 6.
    EXPECT_EQ(pool.Acquire().GetSlot(), 1);
    EXPECT_EQ(pool.Acquire().GetSlot(), 3);
    EXPECT_EQ(pool.Acquire().GetSlot(), 6);
}

TEST_F(DynamicConstantsBufferTest, SlotsOfAReplacedBufferDoNotReturn)
{
    std::vector<Instance> instances = AcquireAll();
    // Slot 5 of the first buffer is bound, then the pool grows to a new buffer.
    Bind(*list, pool, instances[5]);
    Instance grown = pool.Acquire();
    Finish(*list);
    // After the list finishes, slot 5 of the old buffer is not reused; the next slot comes from
    // the new buffer, whose slot 0 is still held by grown.
    EXPECT_EQ(pool.Acquire().GetSlot(), 1);
}

TEST_F(DynamicConstantsBufferTest, ARetiredBufferLivesUntilEveryListThatBoundItHasFinished)
{
    OwningPtr<CommandList> earlier = MakeList("Earlier");
    {
        std::vector<Instance> instances = AcquireAll();
        // Only the binding in the earlier list keeps the 16-slot buffer in use once the instances
        // are dropped at the end of this scope.
        Bind(*earlier, pool, instances[3]);
    }
    OwningPtr<CommandList> later = MakeList("Later");
    Instance grown = pool.Acquire();
    Bind(*later, pool, grown);

    // The later list finishes first: it never reached the GPU before the earlier one.
    Finish(*later);
    later.reset();
    EXPECT_THAT(device.mDestroyedBuffers, IsEmpty());

    Finish(*earlier);
    EXPECT_THAT(device.mDestroyedBuffers, ElementsAre("PassConstants16"));
}

TEST_F(DynamicConstantsBufferTest, BoundSlotsOutliveThePool)
{
    {
        // A pool of its own with 256-byte slots, destroyed at the end of this scope while its slot
        // is still bound in an unfinished list.
        DynamicConstantsBufferBase shortLived(device, "ShortLived", 256, 16);
        Instance instance = shortLived.Acquire();
        Bind(*list, shortLived, instance);
    }
    EXPECT_THAT(device.mDestroyedBuffers, IsEmpty()) << "the GPU may still read the slot";
    Finish(*list);
    EXPECT_THAT(device.mDestroyedBuffers, ElementsAre("ShortLived16"));
}

TEST_F(DynamicConstantsBufferTest, AnInstanceIsBoundOnceAndOnlyByItsPool)
{
    DynamicConstantsBufferBase other(device, "Other", 256, 16);
    Instance instance = pool.Acquire();
    OwningPtr<ComputeCommandEncoder> encoder = list->CreateComputeCommandEncoder();
    // Binding through the wrong pool throws and leaves the instance untouched, still owning slot
    // 0.
    EXPECT_THAT([&] { other.DoSetRootConstantAndRelease(*encoder, 0, instance); },
                ThrowsMessage<Exception>(HasSubstr("Instance does not belong to this DynamicConstantsBufferBase")));
    EXPECT_EQ(instance.GetSlot(), 0);

    pool.DoSetRootConstantAndRelease(*encoder, 2, instance);
    // A successful bind releases the instance, which reports slot -1 from then on.
    EXPECT_EQ(instance.GetSlot(), -1);
    EXPECT_THAT([&] { pool.DoSetRootConstantAndRelease(*encoder, 2, instance); },
                ThrowsMessage<Exception>(HasSubstr("Instance has already been released")));
    EXPECT_THAT([&] { instance.Map(); }, ThrowsMessage<Exception>(HasSubstr("Instance has already been released")));
    encoder->EndEncoding();
    EXPECT_THAT(Commands(*list),
                ElementsAre("BeginCompute", "SetRootConstantBufferView 2 PassConstants16 0", "EndEncoding"));
}

TEST_F(DynamicConstantsBufferTest, MappingsAreClosedBeforeBindingOrWhenDropped)
{
    // The fake buffer exposes its mapping count and raw bytes, so the test can check unmapping and
    // offsets directly.
    auto& buffer = dynamic_cast<test::FakeBuffer&>(*pool.GetBuffer());
    {
        Instance dropped = pool.Acquire();
        dropped.Map();
        EXPECT_EQ(buffer.GetMapCount(), 1);
    }
    // Dropping a mapped instance closes its mapping.
    EXPECT_EQ(buffer.GetMapCount(), 0);

    Instance instance = pool.Acquire();
    auto* first = static_cast<std::byte*>(instance.Map());
    // Mapping twice returns the same pointer but counts as two open mappings.
    EXPECT_EQ(first, static_cast<std::byte*>(instance.Map()));
    // This is slot 1 (512 bytes in); the slot 0 dropped above is not handed out again.
    EXPECT_EQ(first - buffer.Bytes().data(), 512);
    EXPECT_EQ(buffer.GetMapCount(), 2);
    Bind(*list, pool, instance);
    // Binding closes every open mapping of the instance.
    EXPECT_EQ(buffer.GetMapCount(), 0);
    EXPECT_THAT([&] { pool.Acquire().Unmap(); }, ThrowsMessage<Exception>(HasSubstr("Instance is not mapped")));
}

TEST_F(DynamicConstantsBufferTest, SetRootConstantsCopiesTheRecordIntoAFreshSlot)
{
    Instance first = pool.Acquire();
    // Takes and binds slot 0 first, so the record below has to land in slot 1 at byte offset 512.
    Bind(*list, pool, first);
    auto& buffer = dynamic_cast<test::FakeBuffer&>(*pool.GetBuffer());
    // Fills the whole buffer with a marker byte so that any byte written outside the record shows
    // up.
    std::fill(buffer.Bytes().begin(), buffer.Bytes().end(), std::byte{0xAB});

    std::array<uint8_t, 336> record{};
    for (std::size_t index = 0; index < record.size(); ++index) {
        record[index] = static_cast<uint8_t>(index);
    }
    OwningPtr<ComputeCommandEncoder> encoder = list->CreateComputeCommandEncoder();
    ShaderWrapperBase::SetRootConstants(*encoder, pool, 3, record);
    encoder->EndEncoding();

    // The bind is the second-to-last command, just before EndEncoding.
    EXPECT_EQ(Commands(*list)[Commands(*list).size() - 2], "SetRootConstantBufferView 3 PassConstants16 512");
    EXPECT_EQ(std::memcmp(buffer.Bytes().data() + 512, record.data(), record.size()), 0);
    // Only the record's 336 bytes are written: the byte just after them and the byte just before
    // the slot still hold the marker.
    EXPECT_EQ(buffer.Bytes()[512 + 336], std::byte{0xAB}) << "the rest of the slot is untouched";
    EXPECT_EQ(buffer.Bytes()[511], std::byte{0xAB});
    EXPECT_EQ(buffer.GetMapCount(), 0);
}

TEST_F(DynamicConstantsBufferTest, ARecordLargerThanASlotIsRefusedBeforeASlotIsTaken)
{
    const std::array<uint8_t, 513> record{};
    OwningPtr<ComputeCommandEncoder> encoder = list->CreateComputeCommandEncoder();
    // The size check runs before a slot is taken, so nothing is recorded and slot 0 is still free
    // afterwards.
    EXPECT_THAT([&] { ShaderWrapperBase::SetRootConstants(*encoder, pool, 0, record); },
                ThrowsMessage<Exception>(
                    HasSubstr("Constants of 513 bytes do not fit the 512-byte slots of \"PassConstants\"")));
    encoder->EndEncoding();
    EXPECT_THAT(Commands(*list), ElementsAre("BeginCompute", "EndEncoding"));
    EXPECT_EQ(pool.Acquire().GetSlot(), 0);
}

TEST_F(DynamicConstantsBufferTest, AFailedGrowthLeavesThePoolAsItWas)
{
    std::vector<Instance> instances = AcquireAll();
    device.FailOn("CreateBuffer");
    // Creating the larger buffer fails, so the capacity stays at 16 and no slot is handed out.
    EXPECT_THROW(pool.Acquire(), RenderException);
    device.StopFailing();
    EXPECT_EQ(pool.GetCapacity(), 16);

    // The retry grows normally to 32 slots and starts again at slot 0.
    Instance grown = pool.Acquire();
    EXPECT_EQ(grown.GetSlot(), 0);
    EXPECT_EQ(pool.GetBuffer()->GetName(), "PassConstants32");
}

TEST_F(DynamicConstantsBufferTest, SlotSizesAndCountsAreChecked)
{
    EXPECT_THAT([&] { DynamicConstantsBufferBase(device, "Odd", 100, 16); },
                ThrowsMessage<Exception>(HasSubstr("must be a positive multiple of 256 bytes, not 100")));
    EXPECT_THAT([&] { DynamicConstantsBufferBase(device, "Empty", 256, 0); },
                ThrowsMessage<Exception>(HasSubstr("cannot have 0 slots of 256 bytes")));
    // Both invalid pools throw before any buffer is created on the device.
    EXPECT_THAT(device.Calls(), Not(Contains(HasSubstr("Odd"))));
}

} // namespace
} // namespace ko
