#pragma once

#include <Host/HostTypes.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

// The host's memory handles, kept strictly: every block's size and lock count is recorded, a handle
// disposed of twice or used after disposal is reported instead of touched, and unlocked blocks can
// be moved to new addresses between calls, as a host may.
class HandleTable {
public:
    using Reporter = std::function<void(std::string)>;

    explicit HandleTable(Reporter report);
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    PF_Handle New(uint64_t size);
    void* Lock(PF_Handle handle);
    void Unlock(PF_Handle handle);
    void Dispose(PF_Handle handle);
    uint64_t Size(PF_Handle handle);

    // Moves every live, unlocked block to a new address; the old memory is scribbled over first.
    void RelocateUnlocked();

    struct Info {
        uint64_t mSize;
        int mLocks;
    };
    // A live handle's record; nothing for a disposed or unknown handle.
    std::optional<Info> Find(PF_Handle handle) const;
    std::size_t LiveCount() const;
    // The size of every handle ever made, in order.
    const std::vector<uint64_t>& MadeSizes() const { return mMadeSizes; }

    // One line per live handle (a leak) and per handle still locked.
    std::vector<std::string> Audit() const;

private:
    struct Block;

    Block* Known(PF_Handle handle, const char* operation);

    Reporter mReport;
    // Records outlive their blocks, so that a disposed handle is still recognised.
    std::unordered_map<PF_Handle, std::unique_ptr<Block>> mBlocks;
    std::vector<uint64_t> mMadeSizes;
    uint64_t mNextSerial = 1;
};

} // namespace host
