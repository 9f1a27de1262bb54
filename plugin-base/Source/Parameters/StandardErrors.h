#pragma once

#include <stdexcept>

namespace ko {

// The standard containers' out-of-range texts as one widespread library words them, thrown
// explicitly so that every build reports the same.
[[noreturn]] inline void ThrowInvalidVectorSubscript()
{
    throw std::out_of_range("invalid vector subscript");
}

[[noreturn]] inline void ThrowInvalidMapKey()
{
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

} // namespace ko
