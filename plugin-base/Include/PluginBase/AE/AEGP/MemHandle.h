#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class Suites;

// A host memory block: unlocked by the destructor when it was locked, and freed when owned.
class MemHandle {
public:
    MemHandle(Suites& suites, bool owned, AEGP_MemHandle handle);
    ~MemHandle();
    MemHandle(MemHandle&& other) noexcept;
    MemHandle(const MemHandle&) = delete;
    MemHandle& operator=(const MemHandle&) = delete;
    MemHandle& operator=(MemHandle&&) = delete;

    AEGP_MemHandle GetHandle() const { return mMemHandle; }

    // Acquires the suite the destructor unlocks and frees a block through. Whatever asks the host
    // for a block calls it first, so that a missing suite fails that call instead of leaving a
    // block nobody can free.
    static void AcquireRelease(Suites& suites);

    // Locks the block on first use.
    void* GetPtr();
    A_u_longlong GetSize();

private:
    void Unlock();
    void Free();

    Suites& mSuites;
    A_long mOwnership;
    AEGP_MemHandle mMemHandle;
    void* mPtr = nullptr;
};

} // namespace ko::AEGP
