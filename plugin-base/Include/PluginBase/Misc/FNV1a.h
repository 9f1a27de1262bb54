#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ko {

// 64-bit FNV-1a over a run of bytes.
constexpr uint64_t FNV1a64(const unsigned char* bytes, std::size_t count)
{
    uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Hash functor for the framework's hashed tables: texts by their bytes, 32-bit integers by their
// four bytes in memory order.
struct FNV1aHash {
    std::size_t operator()(std::string_view text) const
    {
        return static_cast<std::size_t>(FNV1a64(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    }

    std::size_t operator()(int32_t value) const
    {
        unsigned char bytes[sizeof(value)];
        std::memcpy(bytes, &value, sizeof(value));
        return static_cast<std::size_t>(FNV1a64(bytes, sizeof(bytes)));
    }
};

} // namespace ko
