#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// What every fuzz target shares. A target feeds one input to a reader of outside input; the errors
// the reader documents are caught, and anything else (a crash, a sanitizer report, an unexpected
// exception, a broken round trip) stops the run so that the fuzzer keeps the input.
namespace fuzz {

inline std::string_view AsText(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A promise of the code under test that the input broke.
[[noreturn]] inline void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void Check(bool condition, const char* what)
{
    if (!condition) {
        Fail(what);
    }
}

// Splits the input at its first byte: the selector picks a variant of the target, the rest is the
// input proper.
struct Selected {
    uint8_t mSelector = 0;
    std::string_view mRest;
};

inline Selected Select(const uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return {};
    }
    return {data[0], AsText(data + 1, size - 1)};
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
