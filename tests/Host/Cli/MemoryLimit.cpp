// Preloaded into glimmerhold, a memory limit as an address-space limit sets one: operator new throws
// std::bad_alloc once the memory held would pass GLIMMERHOLD_TEST_MEMORY_LIMIT_MIB. AddressSanitizer
// reserves more address space than any such limit allows, and its own operator new ends the process
// where the standard one throws; this library stands before it (with ASAN_OPTIONS
// verify_asan_link_order=0) and hands every allocation it allows to the operator new it replaces.
// Built without sanitizers.

#include <cstddef>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <malloc.h>

namespace {

using AllocatedBytes = std::size_t (*)();
using PlainNew = void* (*)(std::size_t);
using AlignedNew = void* (*)(std::size_t, std::align_val_t);

std::size_t Limit()
{
    static const std::size_t limit = [] {
        const char* mib = std::getenv("GLIMMERHOLD_TEST_MEMORY_LIMIT_MIB");
        return mib ? std::strtoull(mib, nullptr, 10) << 20 : ~std::size_t{0};
    }();
    return limit;
}

// What the sanitizer's allocator holds, or glibc's without one.
std::size_t Held()
{
    static const auto sanitizer =
        reinterpret_cast<AllocatedBytes>(::dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes"));
    if (sanitizer) {
        return sanitizer();
    }
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

void RequireRoom(std::size_t size)
{
    if (size > Limit() || Held() > Limit() - size) {
        throw std::bad_alloc();
    }
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void* operator new(std::size_t size)
{
    static const auto next = Next<PlainNew>("_Znwm");
    RequireRoom(size);
    return next(size);
}

void* operator new[](std::size_t size)
{
    static const auto next = Next<PlainNew>("_Znam");
    RequireRoom(size);
    return next(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    static const auto next = Next<AlignedNew>("_ZnwmSt11align_val_t");
    RequireRoom(size);
    return next(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    static const auto next = Next<AlignedNew>("_ZnamSt11align_val_t");
    RequireRoom(size);
    return next(size, alignment);
}
