/*
 * Emulates movable memory handles. Each handle is the address of a block record's master pointer,
 * which in turn points at the block's bytes. Lock and Unlock keep a count. Dispose scribbles over
 * and frees the bytes but keeps the record, so later use can still be named by serial.
 * RelocateUnlocked moves every unlocked block, so code holding an old direct pointer reads
 * scribble. Misuse is reported through the Reporter, and the call returns quietly.
 */
#include <GlimmerholdHost/HandleTable.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// What freed and moved-from memory is filled with, so that stale pointers read garbage.
constexpr unsigned char kScribble = 0xDD;

} // namespace

// Records are never erased, so a disposed handle keeps its serial, and its address is never handed
// out again for a new block.
struct HandleTable::Block {
    // First, so that the handle (the address of the master pointer) is the block record's address.
    void* mMaster = nullptr;
    uint64_t mSize = 0;
    // The lock count; blocks with a nonzero count are skipped by relocation.
    int mLocks = 0;
    bool mDisposed = false;
    // Creation order, starting from mNextSerial. It is used in messages and to sort audit
    // findings.
    uint64_t mSerial = 0;
    std::unique_ptr<std::byte[]> mData;
};

HandleTable::HandleTable(Reporter report)
    : mReport(std::move(report))
{
}

HandleTable::~HandleTable() = default;

PF_Handle HandleTable::New(uint64_t size)
{
    auto block = std::make_unique<Block>();
    block->mSize = size;
    block->mSerial = mNextSerial++;
    // A block of no bytes still has an address of its own.
    block->mData = std::make_unique<std::byte[]>(std::max<uint64_t>(size, 1));
    block->mMaster = block->mData.get();
    const PF_Handle handle = &block->mMaster;
    mBlocks.emplace(handle, std::move(block));
    // Every requested size, in order, including blocks later disposed.
    mMadeSizes.push_back(size);
    return handle;
}

// The shared check behind each operation. Handles the table never made, and handles already
// disposed, are reported with the operation's name and yield null.
HandleTable::Block* HandleTable::Known(PF_Handle handle, const char* operation)
{
    const auto found = mBlocks.find(handle);
    if (found == mBlocks.end()) {
        mReport(fmt::format("{} of a handle the host never made ({})", operation, fmt::ptr(handle)));
        return nullptr;
    }
    if (found->second->mDisposed) {
        mReport(fmt::format("{} of handle #{} after its disposal", operation, found->second->mSerial));
        return nullptr;
    }
    return found->second.get();
}

void* HandleTable::Lock(PF_Handle handle)
{
    Block* block = Known(handle, "Lock");
    if (!block) {
        return nullptr;
    }
    ++block->mLocks;
    return block->mMaster;
}

void HandleTable::Unlock(PF_Handle handle)
{
    Block* block = Known(handle, "Unlock");
    if (!block) {
        return;
    }
    // Unlocking a handle with no locks is reported, and the count never goes below zero.
    if (block->mLocks == 0) {
        mReport(fmt::format("Unlock of handle #{}, which is not locked", block->mSerial));
        return;
    }
    --block->mLocks;
}

void HandleTable::Dispose(PF_Handle handle)
{
    Block* block = Known(handle, "Dispose");
    if (!block) {
        return;
    }
    // Disposing a locked handle is reported, but the disposal still goes ahead.
    if (block->mLocks != 0) {
        mReport(fmt::format("Dispose of handle #{} while it is locked {} time(s)", block->mSerial, block->mLocks));
    }
    std::memset(block->mData.get(), kScribble, block->mSize);
    block->mData.reset();
    block->mMaster = nullptr;
    block->mDisposed = true;
}

uint64_t HandleTable::Size(PF_Handle handle)
{
    // The size of an unknown or disposed handle is reported and returns 0.
    const Block* block = Known(handle, "Size");
    return block ? block->mSize : 0;
}

// The bytes are copied, the old copy is scribbled and freed, and the master pointer is updated.
// The handle itself stays valid while any direct pointer taken earlier goes stale.
void HandleTable::RelocateUnlocked()
{
    for (auto& [handle, block] : mBlocks) {
        if (block->mDisposed || block->mLocks != 0) {
            continue;
        }
        auto moved = std::make_unique<std::byte[]>(std::max<uint64_t>(block->mSize, 1));
        std::memcpy(moved.get(), block->mData.get(), block->mSize);
        std::memset(block->mData.get(), kScribble, block->mSize);
        block->mData = std::move(moved);
        block->mMaster = block->mData.get();
    }
}

std::optional<HandleTable::Info> HandleTable::Find(PF_Handle handle) const
{
    const auto found = mBlocks.find(handle);
    if (found == mBlocks.end() || found->second->mDisposed) {
        return std::nullopt;
    }
    return Info{found->second->mSize, found->second->mLocks};
}

std::size_t HandleTable::LiveCount() const
{
    return std::count_if(mBlocks.begin(), mBlocks.end(), [](const auto& entry) { return !entry.second->mDisposed; });
}

// Live blocks are sorted by serial, so findings come in creation order. A leak that is still
// locked gives two findings.
std::vector<std::string> HandleTable::Audit() const
{
    std::vector<const Block*> live;
    for (const auto& [handle, block] : mBlocks) {
        if (!block->mDisposed) {
            live.push_back(block.get());
        }
    }
    std::sort(live.begin(), live.end(), [](const Block* a, const Block* b) { return a->mSerial < b->mSerial; });
    std::vector<std::string> findings;
    for (const Block* block : live) {
        findings.push_back(fmt::format("Handle #{} of {} bytes was never disposed of", block->mSerial, block->mSize));
        if (block->mLocks != 0) {
            findings.push_back(fmt::format("Handle #{} is still locked {} time(s)", block->mSerial, block->mLocks));
        }
    }
    return findings;
}

} // namespace host
