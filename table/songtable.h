// SongTable: the text cells behind every grid of songs.
//
// Cells are addressed by (column, row), both from 0. Row 0 is the header,
// rows 1..N the entries and row N + 1 an empty spare row; RowCount says how
// many rows a grid shows. Cell texts are byte strings and live independently
// of RowCount: lowering it hides rows without erasing them, and raising it
// again shows what those rows still hold. Only SetCellText, AddToRow,
// ClearRow and CopyRow change a text.
//
// Storage is one std::string per cell in row-major order, grown on demand and
// never shrunk, so a million rows cost the texts themselves and little more.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/celltexts.h"

namespace tunevault {

class SongTable : public CellTexts {
 public:
  explicit SongTable(int colCount, int rowCount = 2);

  int ColCount() const override { return cols_; }
  int RowCount() const override { return rowCount_; }
  // A value of 0 or less is taken as 1. No cell text changes.
  void SetRowCount(int n);

  // The text of a cell, or the empty text for a cell never written. Rows at or
  // beyond RowCount can be read too.
  const std::string& CellText(int col, int row) const;
  std::string_view Cell(int col, int row) const override { return CellText(col, row); }
  void SetCellText(int col, int row, std::string text);

  // Stores the text in the first empty cell of the row and returns its column,
  // or stores nothing and returns -1 when every cell of the row holds text.
  int AddToRow(int row, std::string_view text);
  // Empties every cell of the row.
  void ClearRow(int row);
  // The destination row takes the source row's texts, column by column.
  void CopyRow(int dest, int src);

  // Rows that have storage; every row at or past this one is empty.
  int StoredRows() const { return static_cast<int>(cells_.size() / cols_); }
  // Gives the row storage for at least `rows` rows, so a bulk fill does not
  // reallocate as it goes.
  void Reserve(int rows);

  // Direct access for code that moves whole rows at once (the sort): the
  // cells of `row`, ColCount of them. The row gets storage if it had none.
  std::string* RowCells(int row);

 private:
  void Grow(int row);

  int cols_;
  int rowCount_;
  std::vector<std::string> cells_;
};

}  // namespace tunevault
