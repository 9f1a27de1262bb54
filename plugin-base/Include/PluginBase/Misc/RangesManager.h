#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace ko {

// Hands out contiguous ranges of integer slots in [0, capacity) and takes them back. Freed space is
// reused best-fit and merges with free neighbours; space never handed out lies above a high-water
// mark. Every operation costs a few ordered-map look-ups. Not thread-safe.
class RangesManager {
public:
    explicit RangesManager(int capacity);

    // Offset of a new range of size slots: cut from the upper end of the smallest free block that
    // holds it (the lowest such block on a tie), else taken at the high-water mark. Throws
    // ko::Exception when neither has room, changing nothing, and for sizes below 1.
    int GetRange(int size);

    // Returns an allocated range. Throws ko::Exception for a range that overlaps free space or lies
    // outside the allocated space; after such an error the manager's state is unspecified.
    void ReleaseRange(int offset, int size);

private:
    void RegisterSize(std::int32_t offset, std::int32_t size);
    void UnregisterSize(std::int32_t offset, std::int32_t size);

    std::int32_t mCapacity;
    // Slots from here up to mCapacity have never been handed out.
    std::int32_t mTop = 0;
    // Free blocks below mTop: offset to size. No two touch and none ends at mTop.
    std::map<std::int32_t, std::int32_t> mFreeRanges;
    // The same blocks by size; a size is present only while it has offsets.
    std::map<std::int32_t, std::set<std::int32_t>> mOffsetsBySize;
};

} // namespace ko
