/*
 * Hands out integer ranges from a fixed capacity, reusing freed blocks before growing a top mark.
 * Free blocks below the top are kept in mFreeRanges, keyed by offset, and each is also indexed by
 * size in mOffsetsBySize so that GetRange can pick a best fit. RegisterSize and UnregisterSize
 * must accompany every block that is added, resized or removed, so that both maps agree.
 * ReleaseRange merges a released range with any adjacent free blocks and lowers the top when the
 * merged block reaches it, so no free block ever ends at the top.
 */
#include <PluginBase/Misc/RangesManager.h>

#include <PluginBase/Exception.h>

#include <iterator>

namespace ko {
namespace {

// A size of 0 would register an empty block that touches its neighbours; negative ones run backwards.
void CheckSize(int size)
{
    if (size < 1) {
        KO_FAIL("Invalid range size {}", size);
    }
}

} // namespace

RangesManager::RangesManager(int capacity)
    : mCapacity(capacity)
{
}

int RangesManager::GetRange(int size)
{
    CheckSize(size);
    // lower_bound on size finds the smallest free size that still fits, and begin() of its set is
    // the lowest offset with that size.
    const auto bestFit = mOffsetsBySize.lower_bound(size);
    if (bestFit != mOffsetsBySize.end()) {
        const std::int32_t blockSize = bestFit->first;
        const std::int32_t offset = *bestFit->second.begin();
        UnregisterSize(offset, blockSize);
        if (blockSize == size) {
            mFreeRanges.erase(offset);
            return offset;
        }
        // The block keeps its start and the tail is handed out: a free block at 10 of size 8,
        // asked for 3, stays at 10 with size 5, and 15 is returned.
        const std::int32_t rest = blockSize - size;
        mFreeRanges[offset] = rest;
        RegisterSize(offset, rest);
        return offset + rest;
    }
    // Written as a subtraction so that mTop + size cannot overflow.
    if (size > mCapacity - mTop) {
        KO_FAIL("Failed to get range of size {}", size);
    }
    const std::int32_t offset = mTop;
    mTop += size;
    return offset;
}

void RangesManager::ReleaseRange(int offset, int size)
{
    CheckSize(size);
    if (offset < 0) {
        KO_FAIL("Invalid range offset {}", offset);
    }
    // The range must end at or below the top, since everything above the top is already free.
    if (size > mTop - offset) {
        KO_FAIL("Failed to release already free space of a range");
    }

    const auto next = mFreeRanges.lower_bound(offset);
    std::int32_t blockOffset = offset;
    std::int32_t blockSize = size;
    bool mergedWithPrevious = false;
    if (next != mFreeRanges.begin()) {
        const auto previous = std::prev(next);
        const std::int32_t previousEnd = previous->first + previous->second;
        // A previous free block that reaches past offset means part of this range is already free.
        if (previousEnd > offset) {
            KO_FAIL("Failed to release already free space of a range");
        }
        if (previousEnd == offset) {
            UnregisterSize(previous->first, previous->second);
            previous->second += size;
            RegisterSize(previous->first, previous->second);
            blockOffset = previous->first;
            blockSize = previous->second;
            mergedWithPrevious = true;
        }
    }
    if (!mergedWithPrevious) {
        RegisterSize(offset, size);
        if (next != mFreeRanges.end() && next->first == offset) {
            KO_FAIL("Trying to release an already free range");
        }
        mFreeRanges.emplace(offset, size);
    }

    if (next != mFreeRanges.end()) {
        const std::int32_t blockEnd = blockOffset + blockSize;
        if (next->first < blockEnd) {
            KO_FAIL("Failed to release already free space of a range");
        }
        if (next->first == blockEnd) {
            UnregisterSize(blockOffset, blockSize);
            UnregisterSize(next->first, next->second);
            blockSize += next->second;
            mFreeRanges.erase(next);
            mFreeRanges[blockOffset] = blockSize;
            RegisterSize(blockOffset, blockSize);
        }
    }

    // Free space touching the top is given back to it: with the top at 20 and [10,15) free,
    // releasing [15,20) merges to [10,20) and the top drops to 10.
    if (blockOffset + blockSize == mTop) {
        UnregisterSize(blockOffset, blockSize);
        mTop -= blockSize;
        mFreeRanges.erase(blockOffset);
    }
}

void RangesManager::RegisterSize(std::int32_t offset, std::int32_t size)
{
    if (!mOffsetsBySize[size].insert(offset).second) {
        KO_FAIL("Register a size of a range with index of {} for size of {} twice", offset, size);
    }
}

void RangesManager::UnregisterSize(std::int32_t offset, std::int32_t size)
{
    const auto offsets = mOffsetsBySize.find(size);
    if (offsets == mOffsetsBySize.end() || offsets->second.erase(offset) == 0) {
        KO_FAIL("Failed to unregister a size for a range with index of {} with size of {}", offset, size);
    }
    // Empty sets are dropped so that GetRange's lower_bound never lands on a size with no offset
    // to dereference.
    if (offsets->second.empty()) {
        mOffsetsBySize.erase(offsets);
    }
}

} // namespace ko
