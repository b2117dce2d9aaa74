// ExchangeOrder: where the exchange procedure that orders the main table
// leaves each entry, found from the keys' ranks alone.
//
// The table is sorted as if by this exchange procedure over entry rows
// 1..N: for each i from 1 to N, and for each j from N down to i, exchange rows
// i and j when row j's key orders strictly before row i's (strictly after it
// when inverted). Equal keys are never exchanged, so ties end up in the
// particular order that procedure leaves, which is not that of a stable
// sort.
//
// Carrying the procedure out takes quadratic time; ExchangeOrder computes the
// same arrangement in O(N log N) from the keys' ranks alone.
#pragma once

#include <vector>

namespace tunevault {

// ranks[k] is the key rank of the entry at 0-based position k (equal keys,
// equal ranks; a smaller rank orders first). Returns, for each 0-based final
// position, the 0-based original position of the entry that ends there.
// `threads` says how many threads may share the work; 0 lets the size of the
// work decide (see PartsFor), and the result is the same either way.
std::vector<int> ExchangeOrder(const std::vector<int>& ranks, int threads = 0);

}  // namespace tunevault
