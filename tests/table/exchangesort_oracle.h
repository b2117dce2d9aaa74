// The exchange procedure carried out literally, as the reference the fast
// sort is checked against.
#pragma once

#include <utility>
#include <vector>

#include "table/songtable.h"
#include "text/sortcompare.h"

namespace tunevault::testing {

// Rows 1..songCount of the table, exchanged through the spare row
// songCount + 1 with the table's own operations. Returns the exchange count.
inline long long LiteralExchangeSort(SongTable& table, int songCount, int column, bool inverted) {
  long long exchanges = 0;
  const int spare = songCount + 1;
  for (int i = 1; i <= songCount; ++i) {
    for (int j = songCount; j >= i; --j) {
      const int r = CompareSortKey(column, table.CellText(column, j), table.CellText(column, i));
      if (inverted ? r <= 0 : r >= 0) continue;
      table.AddToRow(spare, table.CellText(0, i));
      table.SetCellText(1, spare, table.CellText(1, i));
      table.SetCellText(2, spare, table.CellText(2, i));
      table.CopyRow(i, j);
      table.CopyRow(j, spare);
      table.ClearRow(spare);
      ++exchanges;
    }
  }
  return exchanges;
}

// The same procedure on ranks: for each final 0-based position, the original
// position of the row that ends there, and the exchange count.
inline std::pair<std::vector<int>, long long> LiteralExchangeOrder(std::vector<int> ranks) {
  const int n = static_cast<int>(ranks.size());
  std::vector<int> rows(ranks.size());
  for (int k = 0; k < n; ++k) rows[static_cast<size_t>(k)] = k;
  long long exchanges = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = n - 1; j > i; --j) {
      if (ranks[static_cast<size_t>(j)] < ranks[static_cast<size_t>(i)]) {
        std::swap(ranks[static_cast<size_t>(j)], ranks[static_cast<size_t>(i)]);
        std::swap(rows[static_cast<size_t>(j)], rows[static_cast<size_t>(i)]);
        ++exchanges;
      }
    }
  }
  return {rows, exchanges};
}

}  // namespace tunevault::testing
