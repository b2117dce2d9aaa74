// SortSongRows: the main table's sort. Its entries end in the order the
// exchange procedure leaves them (table/exchangeorder.h), ties included,
// since users see and save exactly that order. Three steps find it without
// carrying the procedure out: KeyRanks ranks the column's keys,
// ExchangeOrder turns the ranks into where each entry ends, and SortSongRows
// moves each row's texts there once, along the cycles of that order.
#pragma once

#include "table/exchangeorder.h"
#include "table/keyranks.h"
#include "table/songtable.h"

namespace tunevault {

// Orders rows 1..songCount of the table by `column` (0, 1 or 2; any other
// value leaves the table as it is), ascending or inverted, into the
// arrangement of the exchange procedure. A key of an optional column
// (table/listcolumns.h) sorts by that column, as SortByListColumn does. The spare row below the entries is
// not touched and stays empty; no cell text is copied. `threads` as for
// ExchangeOrder.
void SortSongRows(SongTable& table, int songCount, int column, bool inverted, int threads = 0);

}  // namespace tunevault
