/*
 * Implements the script engine's allocator callbacks on top of malloc. Each block is prefixed with
 * a Header that links it into a circular doubly linked list anchored at the mBlocks sentinel. The
 * engine is handed the address just past the header, and Reallocate and Free step back one Header
 * to reach it. Because every live block is on the list, the destructor can free all of them
 * without the engine.
 */
#include "Script/HeapMemory.h"

#include <cstdlib>

namespace ko::script {

HeapMemory::HeapMemory() noexcept
    : mBlocks{&mBlocks, &mBlocks}
{
}

HeapMemory::~HeapMemory()
{
    while (mBlocks.next != &mBlocks) {
        Header* header = mBlocks.next;
        Unlink(header);
        std::free(header);
    }
}

void* HeapMemory::Allocate(void* data, duk_size_t size) noexcept
{
    // A zero-byte request still takes a header-sized block, so it is still tracked.
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) {
        return nullptr;
    }
    static_cast<HeapMemory*>(data)->Link(header);
    // The usable memory starts right after the header.
    return header + 1;
}

void* HeapMemory::Reallocate(void* data, void* pointer, duk_size_t size) noexcept
{
    // A null pointer behaves like a fresh allocation.
    if (pointer == nullptr) {
        return Allocate(data, size);
    }
    Header* header = static_cast<Header*>(pointer) - 1;
    // Unlinked before realloc, because the block may move and its neighbours would then point at
    // freed memory.
    Unlink(header);
    auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
    auto* memory = static_cast<HeapMemory*>(data);
    if (moved == nullptr) {
        // The old block is untouched and still the engine's.
        memory->Link(header);
        return nullptr;
    }
    // Relinked at the block's new address.
    memory->Link(moved);
    return moved + 1;
}

void HeapMemory::Free(void* /*data*/, void* pointer) noexcept
{
    if (pointer == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(pointer) - 1;
    Unlink(header);
    std::free(header);
}

void HeapMemory::Link(Header* header) noexcept
{
    // Inserts right after the sentinel, at constant cost.
    header->previous = &mBlocks;
    header->next = mBlocks.next;
    mBlocks.next->previous = header;
    mBlocks.next = header;
}

void HeapMemory::Unlink(Header* header) noexcept
{
    // Only the neighbours change; the removed header's own links are left as they were.
    header->previous->next = header->next;
    header->next->previous = header->previous;
}

} // namespace ko::script
