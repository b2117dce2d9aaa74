// The order in which the main table's entries end up after a sort.
//
// The table is sorted as if by this exchange procedure over entry rows
// 1..N: for each i from 1 to N, and for each j from N down to i, exchange rows
// i and j when row j's key orders strictly before row i's (strictly after it
// when inverted). Equal keys are never exchanged, so ties end up in the
// particular order that procedure leaves, which is not that of a stable sort,
// and users see and save exactly that order.
//
// Carrying the procedure out takes quadratic time; ExchangeOrder computes the
// same arrangement in O(N log N) from the keys' ranks alone, and SortSongRows
// applies it to a table by moving each row's texts once.
#pragma once

#include <string_view>
#include <vector>

#include "table/songtable.h"

namespace tunevault {

// ranks[k] is the key rank of the entry at 0-based position k (equal keys,
// equal ranks; a smaller rank orders first). Returns, for each 0-based final
// position, the 0-based original position of the entry that ends there.
// `threads` says how many threads may share the work; 0 lets the size of the
// work decide (see PartsFor), and the result is the same either way.
std::vector<int> ExchangeOrder(const std::vector<int>& ranks, int threads = 0);

// The dense ranks of the keys of rows 1..songCount in `column`, compared by
// CompareSortKey; reversed when `inverted`, so that a smaller rank always
// orders first. The keys are radix-sorted seven folded bytes at a time
// (FoldedChunk), so keys that share long beginnings cost little more than
// others, and no text is compared from its start twice. `threads` as for
// ExchangeOrder.
std::vector<int> KeyRanks(const SongTable& table, int songCount, int column, bool inverted, int threads = 0);
// The same for key texts held elsewhere: texts[k] is the key of the entry at
// 0-based position k.
std::vector<int> KeyRanks(const std::vector<std::string_view>& texts, int column, bool inverted, int threads = 0);

// Orders rows 1..songCount of the table by `column` (0, 1 or 2; any other
// value leaves the table as it is), ascending or inverted, into the
// arrangement of the exchange procedure. The spare row below the entries is
// not touched and stays empty; no cell text is copied. `threads` as for
// ExchangeOrder.
void SortSongRows(SongTable& table, int songCount, int column, bool inverted, int threads = 0);

}  // namespace tunevault
