/*
 * Wraps a host memory handle that may be owned, and locks it lazily. GetPtr locks on first use and
 * caches the pointer. The destructor unlocks the handle if it is locked and then frees it if
 * owned. A move leaves the source unowned, with null handle and pointer, so only the destination
 * unlocks or frees.
 */
#include <PluginBase/AE/AEGP/MemHandle.h>

#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

MemHandle::MemHandle(Suites& suites, bool owned, AEGP_MemHandle handle)
    : mSuites(suites)
    , mOwnership(owned ? 1 : 0)
    , mMemHandle(handle)
{
}

MemHandle::MemHandle(MemHandle&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mMemHandle(other.mMemHandle)
    , mPtr(other.mPtr)
{
    other.mOwnership = 0;
    other.mMemHandle = nullptr;
    other.mPtr = nullptr;
}

MemHandle::~MemHandle()
{
    // Separately, so that a failed unlock does not keep the block from being freed.
    detail::ReleaseFromDestructor([this] { Unlock(); });
    detail::ReleaseFromDestructor([this] { Free(); });
}

void MemHandle::AcquireRelease(Suites& suites)
{
    suites.GetSuites().MemorySuite1();
}

void MemHandle::Unlock()
{
    if (mPtr) {
        // Cleared before the host call, so if getting the suite throws, the object already reads
        // as unlocked and a later Unlock does not try again.
        mPtr = nullptr;
        mSuites.GetSuites().MemorySuite1()->AEGP_UnlockMemHandle(mMemHandle);
    }
}

void MemHandle::Free()
{
    // A non-owned handle is only unlocked, never freed.
    if (mOwnership == 1 && mMemHandle) {
        mSuites.GetSuites().MemorySuite1()->AEGP_FreeMemHandle(mMemHandle);
    }
}

void* MemHandle::GetPtr()
{
    // Later calls reuse the cached pointer, so one lock is held until Unlock.
    if (!mPtr) {
        KO_AEGP_CHECK(mSuites.GetSuites().MemorySuite1()->AEGP_LockMemHandle(mMemHandle, &mPtr),
                      "Failed to call GetSuites().MemorySuite1()->AEGP_LockMemHandle(mMemHandle, &mPtr)");
    }
    return mPtr;
}

A_u_longlong MemHandle::GetSize()
{
    A_u_longlong size = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().MemorySuite1()->AEGP_GetMemHandleSize(mMemHandle, &size),
                  "Failed to call GetSuites().MemorySuite1()->AEGP_GetMemHandleSize(mMemHandle, &size)");
    return size;
}

} // namespace ko::AEGP
