// TableCells: what a search leaves in a song table, as one list to compare:
// the row count, then every cell row by row from the header to the spare row
// below the last song, which a grid shows too.
#pragma once

#include <string>
#include <vector>

#include "table/celltexts.h"
#include "table/songtable.h"

// `columns` (when not 0) counts only the first ones, those a grid shows of
// a table that keeps more.
inline std::vector<std::string> TableCells(const tunevault::SongTable& table, int columns = 0) {
  std::vector<std::string> cells{std::to_string(table.RowCount())};
  const int shown = columns > 0 ? columns : table.ColCount();
  for (int row = 0; row <= table.RowCount(); ++row)
    for (int col = 0; col < shown; ++col) cells.push_back(table.CellText(col, row));
  return cells;
}

// The same for the columns a grid is shown (a main list's Cells).
inline std::vector<std::string> TableCells(const tunevault::CellTexts& table) {
  std::vector<std::string> cells{std::to_string(table.RowCount())};
  for (int row = 0; row <= table.RowCount(); ++row)
    for (int col = 0; col < table.ColCount(); ++col) cells.push_back(std::string(table.Cell(col, row)));
  return cells;
}
