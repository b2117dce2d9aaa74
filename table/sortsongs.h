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

#include "table/exchangeorder.h"
#include "table/keyranks.h"
#include "table/songtable.h"

namespace tunevault {

// Orders rows 1..songCount of the table by `column` (0, 1 or 2; any other
// value leaves the table as it is), ascending or inverted, into the
// arrangement of the exchange procedure. The spare row below the entries is
// not touched and stays empty; no cell text is copied. `threads` as for
// ExchangeOrder.
void SortSongRows(SongTable& table, int songCount, int column, bool inverted, int threads = 0);

}  // namespace tunevault
