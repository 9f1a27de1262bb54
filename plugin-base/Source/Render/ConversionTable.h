#pragma once

// The tables that translate the framework's enumerations into a back end's native values: one row
// per framework value, written as the pair of names, so that a reader checks a row by eye, and
// ordered by the framework value, so that the value finds its row without a search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ko::render {

template <typename Key, typename Native>
struct ConversionRow {
    Key key;
    Native native;
};

template <typename Key, typename Native, std::size_t N>
using ConversionTable = std::array<ConversionRow<Key, Native>, N>;

// Whether every row sits at the position of its key; tables assert it where they are defined.
template <typename Key, typename Native, std::size_t N>
constexpr bool IsInKeyOrder(const ConversionTable<Key, Native, N>& table)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<int64_t>(table[i].key) != static_cast<int64_t>(i)) {
            return false;
        }
    }
    return true;
}

// The native value in the key's row; none for a key without a row.
template <typename Key, typename Native, std::size_t N>
constexpr std::optional<Native> FindNative(const ConversionTable<Key, Native, N>& table, Key key)
{
    const auto index = static_cast<int64_t>(key);
    if (index < 0 || index >= static_cast<int64_t>(N)) {
        return std::nullopt;
    }
    return table[static_cast<std::size_t>(index)].native;
}

} // namespace ko::render
