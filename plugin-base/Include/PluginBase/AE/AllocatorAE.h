#pragma once

#include <Host/HostTypes.h>

#include <cstddef>

// Host memory handles through the host's handle suite. Each needs a current host call.
namespace ko::handle {

// An unlocked handle with room for size bytes at the start of its block; throws ko::Exception (4)
// when the host has no memory.
PF_Handle New(std::size_t size);

// A locked block with room for size bytes that knows its own handle: the returned pointer is 8 bytes
// into the block, whose first 8 bytes hold the handle. Give it back with Delete.
void* NewLocked(std::size_t size);

// The handle's block, locked once more; null for a null handle. Throws ko::Exception (4) when the
// host cannot lock it.
void* Lock(PF_Handle handle);

// Undo one Lock; null is ignored.
void Unlock(PF_Handle handle);

// Frees the handle; null is ignored.
void Dispose(PF_Handle handle);

// Unlocks and frees a block from NewLocked; null is ignored.
void Delete(void* pointer);

} // namespace ko::handle
