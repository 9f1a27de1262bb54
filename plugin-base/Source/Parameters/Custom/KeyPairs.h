#pragma once

#include <iterator>

namespace ko {

// Which keys a pair of ForEachKeyPair joins.
enum class KeyPairing {
    // The k-th keys of both maps.
    ByRank,
    // A further key of the left map with the right map's last key.
    LeftRest,
    // A further key of the right map with the left map's last key.
    RightRest,
};

// Matches the keys of two non-empty key maps for interpolation: the k-th keys pair while both maps
// have one, then further keys of the left map pair with the right map's last key, then further keys
// of the right map with the left map's last key. pair(left entry, right entry, pairing) is called in
// that order.
template <typename Map, typename Pair> void ForEachKeyPair(const Map& left, const Map& right, Pair&& pair)
{
    auto l = left.begin();
    auto r = right.begin();
    for (; l != left.end() && r != right.end(); ++l, ++r) {
        pair(*l, *r, KeyPairing::ByRank);
    }
    for (; l != left.end(); ++l) {
        pair(*l, *std::prev(right.end()), KeyPairing::LeftRest);
    }
    for (; r != right.end(); ++r) {
        pair(*std::prev(left.end()), *r, KeyPairing::RightRest);
    }
}

} // namespace ko
