// KeyRanks: the dense ranks of a column's sort keys, which ExchangeOrder
// (table/exchangeorder.h) turns into the table's order.
#pragma once

#include <string_view>
#include <vector>

#include "table/songtable.h"

namespace tunevault {

class SongRows;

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
// The same for the rows of SongRows, read where they lie; the size column
// is keyed from the sizes, with no text made for them.
std::vector<int> KeyRanks(const SongRows& rows, int column, bool inverted, int threads = 0);

}  // namespace tunevault
