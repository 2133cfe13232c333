#pragma once
// Lookups into the generated UTS 46 and Unicode character tables (idna_tables.inc, written by
// scripts/gen_idna_tables.py).
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "support/url/idna_tables.inc"

namespace vornex::url::detail {

// The entry of `table` that holds `c`, in a table whose ranges cover every code point in order,
// each running up to the next one's first.
template <typename Range, std::size_t size>
const Range& range_holding(const Range (&table)[size], char32_t c) {
    const auto* next = std::upper_bound(std::begin(table), std::end(table), c,
                                        [](char32_t value, const Range& range) { return value < range.first; });
    return *std::prev(next);
}

inline const idna_tables::MappingRange& idna_mapping(char32_t c) {
    return range_holding(idna_tables::mapping, c);
}

inline const idna_tables::PropertyRange& character_properties(char32_t c) {
    return range_holding(idna_tables::properties, c);
}

}  // namespace vornex::url::detail
