/*
 * Checks an allocator of integer offsets within a fixed capacity, as seen through GetRange and
 * ReleaseRange. Each test builds a manager and takes ranges in a known order, so their offsets are
 * fixed. It then releases some of them and checks which offset the next request gets, or which
 * message a refusal carries. The hand-made cases pin down one rule each: new ranges come from the
 * top of used space, the smallest fitting free block wins and is cut at its upper end, released
 * neighbours merge, and bad input changes nothing. The last test drives the manager and an
 * independent slot model with the same random requests and expects identical offsets.
 */
#include <PluginBase/Misc/RangesManager.h>

#include <PluginBase/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ko {
namespace {

using ::testing::HasSubstr;

// Runs call and returns the message of the Exception it throws, after checking its code. A call
// that does not throw yields "no error", which no expected substring matches, so the test fails.
// Exceptions of other types pass through.
template <typename Call>
std::string ErrorOf(Call&& call)
{
    try {
        call();
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 512);
        return e.what();
    }
    return "no error";
}

// A manager of the given capacity with ranges of these sizes taken in order from offset 0.
RangesManager Filled(int capacity, const std::vector<int>& sizes)
{
    RangesManager manager(capacity);
    int expected = 0;
    for (const int size : sizes) {
        // Each offset must be the running sum of the sizes before it. For example, sizes {3, 4}
        // expect 0 and then 3, so the test starts with used space [0, 7) and no free block.
        EXPECT_EQ(manager.GetRange(size), expected);
        expected += size;
    }
    return manager;
}

TEST(RangesManagerTest, TakesRangesAtTheTopUntilTheCapacityIsFull)
{
    RangesManager manager(10);
    EXPECT_EQ(manager.GetRange(3), 0);
    EXPECT_EQ(manager.GetRange(4), 3);
    // With 7 of 10 taken, a range of 4 would end at 11. The refusal leaves the top at 7, as the
    // next request of 3 landing at offset 7 shows.
    EXPECT_THAT(ErrorOf([&] { manager.GetRange(4); }),
                HasSubstr("ko::RangesManager::GetRange() with message \"Failed to get range of size 4\""));
    EXPECT_EQ(manager.GetRange(3), 7);
    EXPECT_THAT(ErrorOf([&] { manager.GetRange(1); }), HasSubstr("\"Failed to get range of size 1\""));
}

TEST(RangesManagerTest, CutsFromTheUpperEndOfAFreeBlock)
{
    RangesManager manager = Filled(10, {3, 4});
    manager.ReleaseRange(0, 3);
    // The free block [0, 3) is cut from its upper end: 0 + 3 - 2 gives 1. That leaves [0, 1) as an
    // exact fit for 1 at 0, and with no free block left the next range goes to the top at 7.
    EXPECT_EQ(manager.GetRange(2), 1);
    EXPECT_EQ(manager.GetRange(1), 0);
    EXPECT_EQ(manager.GetRange(1), 7);
}

TEST(RangesManagerTest, BestFitPrefersTheSmallestBlockThenTheLowestOffset)
{
    RangesManager equal = Filled(10, {2, 3, 2, 3});
    equal.ReleaseRange(0, 2);
    equal.ReleaseRange(5, 2);
    // There are two free blocks of size 2, at 0 and at 5, and the tie goes to the lower offset.
    EXPECT_EQ(equal.GetRange(2), 0);
    EXPECT_EQ(equal.GetRange(2), 5);

    RangesManager smallest = Filled(10, {4, 2, 2, 2});
    smallest.ReleaseRange(0, 4);
    smallest.ReleaseRange(6, 2);
    // The free blocks are [0, 4) and [6, 8). The exact block at 6 wins over the larger one, and
    // then [0, 4) is cut at its upper end: 0 + 4 - 2 = 2.
    EXPECT_EQ(smallest.GetRange(2), 6);
    EXPECT_EQ(smallest.GetRange(2), 2);
}

TEST(RangesManagerTest, ReleasedNeighboursMergeAndTheTailFallsBackToTheTop)
{
    const auto fragmented = [] {
        RangesManager manager = Filled(8, {2, 3, 1, 2});
        manager.ReleaseRange(0, 2);
        manager.ReleaseRange(5, 1);
        // The ranges are [0,2), [2,5), [5,6) and [6,8). Releasing [2,5) last joins the free blocks
        // on both sides into one block [0, 6).
        manager.ReleaseRange(2, 3);
        return manager;
    };
    RangesManager merged = fragmented();
    EXPECT_EQ(merged.GetRange(6), 0);

    RangesManager cutFromMerged = fragmented();
    // The range is cut from the upper end of the merged block: 0 + 6 - 5 = 1.
    EXPECT_EQ(cutFromMerged.GetRange(5), 1);

    RangesManager emptied = fragmented();
    // Releasing the highest range joins it with the free block below, so nothing stays used and
    // all 8 slots are available from 0.
    emptied.ReleaseRange(6, 2);
    EXPECT_EQ(emptied.GetRange(8), 0);
}

TEST(RangesManagerTest, FreeSpaceIsNotCompacted)
{
    RangesManager manager = Filled(6, {2, 1, 2, 1});
    manager.ReleaseRange(0, 2);
    manager.ReleaseRange(3, 2);
    // Four slots are free, but as two blocks of 2 at 0 and 3, and the top is at the capacity of 6,
    // so a range of 3 has nowhere to go.
    EXPECT_THAT(ErrorOf([&] { manager.GetRange(3); }), HasSubstr("\"Failed to get range of size 3\""));
    EXPECT_EQ(manager.GetRange(2), 0);
}

TEST(RangesManagerTest, ReleasingFreeSpaceFails)
{
    RangesManager twice = Filled(10, {3, 3});
    twice.ReleaseRange(0, 3);
    EXPECT_THAT(ErrorOf([&] { twice.ReleaseRange(0, 3); }),
                HasSubstr("\"Register a size of a range with index of 0 for size of 3 twice\""));

    RangesManager aboveTop = Filled(10, {3});
    EXPECT_THAT(ErrorOf([&] { aboveTop.ReleaseRange(2, 3); }),
                HasSubstr("ko::RangesManager::ReleaseRange() with message \"Failed to release already free space of a "
                          "range\""));
    // The refused release [2, 5) reached past the top of 3 and changed nothing. No free block was
    // made, so the next range goes to the top.
    EXPECT_EQ(aboveTop.GetRange(1), 3);

    RangesManager intoPrevious = Filled(10, {3, 3});
    intoPrevious.ReleaseRange(0, 3);
    EXPECT_THAT(ErrorOf([&] { intoPrevious.ReleaseRange(2, 2); }),
                HasSubstr("\"Failed to release already free space of a range\""));

    RangesManager intoNext = Filled(10, {2, 2, 2, 2});
    intoNext.ReleaseRange(4, 2);
    EXPECT_THAT(ErrorOf([&] { intoNext.ReleaseRange(3, 2); }),
                HasSubstr("\"Failed to release already free space of a range\""));

    RangesManager sameStart = Filled(10, {2, 2, 2, 2});
    sameStart.ReleaseRange(4, 2);
    // A release that starts where a free block starts gets its own message, whatever its size.
    EXPECT_THAT(ErrorOf([&] { sameStart.ReleaseRange(4, 1); }),
                HasSubstr("\"Trying to release an already free range\""));
}

TEST(RangesManagerTest, SizesBelowOneAndNegativeOffsetsAreRefusedWithoutChange)
{
    RangesManager manager = Filled(10, {4});
    for (const int size : {0, -1}) {
        EXPECT_THAT(ErrorOf([&] { manager.GetRange(size); }),
                    HasSubstr("\"Invalid range size " + std::to_string(size)));
        EXPECT_THAT(ErrorOf([&] { manager.ReleaseRange(1, size); }),
                    HasSubstr("\"Invalid range size " + std::to_string(size)));
    }
    EXPECT_THAT(ErrorOf([&] { manager.ReleaseRange(-1, 2); }), HasSubstr("\"Invalid range offset -1\""));
    // After every refusal the only used range is still [0, 4), so 6 more slots fit at the top.
    EXPECT_EQ(manager.GetRange(6), 4);
}

// Independent model of the allocator: slot occupancy. The high-water mark is the end of the highest
// live range, free blocks are the runs of free slots below it.
class SlotModel {
public:
    explicit SlotModel(int capacity)
        : mUsed(static_cast<std::size_t>(capacity), false)
    {
    }

    // Finds the block the allocator must pick: among the runs of free slots below the top, the
    // first smallest one that holds size, taking its upper end. Otherwise it picks the top, if
    // size more slots fit below the capacity, and otherwise none. For example, with slots [3, 7)
    // used and size 2, the run [0, 3) gives 0 + 3 - 2 = 1.
    std::optional<int> ExpectedOffset(int size) const
    {
        const int top = Top();
        std::optional<std::pair<int, int>> best; // size, offset of the best block
        for (int start = 0; start < top;) {
            if (mUsed[start]) {
                ++start;
                continue;
            }
            int end = start;
            while (end < top && !mUsed[end]) {
                ++end;
            }
            const int blockSize = end - start;
            // The strict less-than keeps the earlier of equal blocks, which is the one at the
            // lowest offset.
            if (blockSize >= size && (!best || blockSize < best->first)) {
                best = {blockSize, start};
            }
            start = end;
        }
        if (best) {
            return best->second + best->first - size;
        }
        if (top + size <= static_cast<int>(mUsed.size())) {
            return top;
        }
        return std::nullopt;
    }

    // Fails the test if a slot already has the wanted state, which catches a range handed out
    // twice or released while free.
    void Mark(int offset, int size, bool used)
    {
        for (int i = offset; i < offset + size; ++i) {
            ASSERT_NE(mUsed[i], used) << "slot " << i;
            mUsed[i] = used;
        }
    }

private:
    int Top() const
    {
        // Top is one past the last used slot. If slot 6 is the last used one, rend() - last is 7;
        // with no used slot, find returns rend() and Top is 0.
        const auto last = std::find(mUsed.rbegin(), mUsed.rend(), true);
        return static_cast<int>(mUsed.rend() - last);
    }

    std::vector<bool> mUsed;
};

TEST(RangesManagerTest, ChurnMatchesBestFitOverTheSlots)
{
    constexpr int kCapacity = 64;
    RangesManager manager(kCapacity);
    SlotModel model(kCapacity);
    std::vector<std::pair<int, int>> live;
    // A fixed seed makes the sequence of requests and releases the same on every run.
    std::mt19937 random(1234);
    for (int step = 0; step < 4000; ++step) {
        // About half the time this releases a random live range; otherwise it asks for 1 to 9
        // slots.
        if (!live.empty() && random() % 2 == 0) {
            const std::size_t index = random() % live.size();
            const auto [offset, size] = live[index];
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
            manager.ReleaseRange(offset, size);
            model.Mark(offset, size, false);
            continue;
        }
        const int size = 1 + static_cast<int>(random() % 9);
        const std::optional<int> expected = model.ExpectedOffset(size);
        if (!expected) {
            // The model finds no place, so the manager must refuse.
            EXPECT_THROW(manager.GetRange(size), Exception) << "step " << step;
            continue;
        }
        const int offset = manager.GetRange(size);
        ASSERT_EQ(offset, *expected) << "step " << step << " size " << size;
        model.Mark(offset, size, true);
        live.emplace_back(offset, size);
    }
    for (const auto& [offset, size] : live) {
        manager.ReleaseRange(offset, size);
    }
    // Once every live range is released, all free space must have merged back, so the whole
    // capacity fits at 0.
    EXPECT_EQ(manager.GetRange(kCapacity), 0);
}

} // namespace
} // namespace ko
