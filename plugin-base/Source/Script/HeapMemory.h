#pragma once

#include <duktape.h>

#include <cstddef>

namespace ko::script {

// The memory functions of one script heap. Every block is kept on a list, so that the memory of a
// heap that failed fatally, whose own structures can no longer be trusted, is still released in
// full without running the engine.
class HeapMemory {
public:
    HeapMemory() noexcept;
    // Frees every block still held.
    ~HeapMemory();
    HeapMemory(const HeapMemory&) = delete;
    HeapMemory& operator=(const HeapMemory&) = delete;

    // The engine's three memory functions; data is the HeapMemory.
    static void* Allocate(void* data, duk_size_t size) noexcept;
    static void* Reallocate(void* data, void* pointer, duk_size_t size) noexcept;
    static void Free(void* data, void* pointer) noexcept;

private:
    // Sits before each block; its size keeps the blocks aligned as malloc's are.
    struct alignas(std::max_align_t) Header {
        Header* previous;
        Header* next;
    };

    void Link(Header* header) noexcept;
    static void Unlink(Header* header) noexcept;

    // Sentinel of the circular list of blocks.
    Header mBlocks;
};

} // namespace ko::script
