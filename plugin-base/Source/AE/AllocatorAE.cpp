/*
 * Allocates memory as host handles. New returns a bare handle with 8 spare bytes after the data.
 * NewLocked allocates 8 more bytes in front, locks the handle, stores the handle in those front
 * bytes and returns the address just after them. Delete reads that stored handle back, unlocks it
 * and disposes it, so Delete only works on pointers from NewLocked; NewLocked(100) allocates 116
 * bytes and returns the block start plus 8.
 */
#include <PluginBase/AE/AllocatorAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <cstring>

namespace ko::handle {
namespace {

// A plain block has this many spare bytes after the caller's data; a self-locating block keeps its
// handle in front of the data as well.
constexpr std::size_t kTrailingBytes = 8;
constexpr std::size_t kHandleBytes = sizeof(PF_Handle);

// The handle header is a fixed 8 bytes, so this code builds only where PF_Handle is 8 bytes wide.
static_assert(kHandleBytes == 8);

const PF_HandleSuite& Suite()
{
    return *AEGPSuites().HandleSuite1();
}

PF_Handle Allocate(std::size_t hostSize)
{
    const PF_Handle handle = Suite().host_new_handle(hostSize);
    if (!handle) {
        // A null handle from the host is reported as out of memory with the size that was asked
        // for, trailing bytes included.
        KO_THROW(kErrOutOfMemory, "Failed to allocate the handle of size {}", hostSize);
    }
    return handle;
}

} // namespace

PF_Handle New(std::size_t size)
{
    return Allocate(size + kTrailingBytes);
}

void* NewLocked(std::size_t size)
{
    const PF_Handle handle = Allocate(size + kHandleBytes + kTrailingBytes);
    void* block = Suite().host_lock_handle(handle);
    if (!block) {
        // The handle is disposed before throwing, so a lock failure does not leak it.
        Suite().host_dispose_handle(handle);
        KO_THROW(kErrOutOfMemory, "Failed to lock the handle");
    }
    std::memcpy(block, &handle, kHandleBytes);
    return static_cast<std::byte*>(block) + kHandleBytes;
}

void* Lock(PF_Handle handle)
{
    // Null handles pass through without a host call, and Unlock and Dispose below do the same.
    if (!handle) {
        return nullptr;
    }
    void* block = Suite().host_lock_handle(handle);
    if (!block) {
        KO_THROW(kErrOutOfMemory, "Failed to lock the handle");
    }
    return block;
}

void Unlock(PF_Handle handle)
{
    if (handle) {
        Suite().host_unlock_handle(handle);
    }
}

void Dispose(PF_Handle handle)
{
    if (handle) {
        Suite().host_dispose_handle(handle);
    }
}

void Delete(void* pointer)
{
    if (!pointer) {
        return;
    }
    PF_Handle handle = nullptr;
    // memcpy reads the handle from the 8 bytes in front of the caller's pointer, so alignment does
    // not matter.
    std::memcpy(&handle, static_cast<std::byte*>(pointer) - kHandleBytes, kHandleBytes);
    if (handle) {
        Unlock(handle);
        Dispose(handle);
    }
}

} // namespace ko::handle
