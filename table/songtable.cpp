/*
 * Keeps a grid's texts in one flat vector, with the cell at (col, row) stored at row * cols_ +
 * col. Reads past the stored rows give an empty text, while new texts pass through Grow, which
 * adds storage up to their row. The row count shown is a separate number that neither reads nor
 * writes consult.
 */
#include "table/songtable.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tunevault {

namespace {
// CellText returns a reference, so a miss needs a string that outlives the call.
const std::string kEmpty;
}

SongTable::SongTable(int colCount, int rowCount) : cols_(colCount > 0 ? colCount : 1), rowCount_(1) {
  SetRowCount(rowCount);
}

void SongTable::SetRowCount(int n) { rowCount_ = n > 0 ? n : 1; }

void SongTable::Grow(int row) {
  const size_t needed = (static_cast<size_t>(row) + 1) * static_cast<size_t>(cols_);
  if (cells_.size() < needed) {
    // Grow geometrically so a search that adds one row at a time stays linear.
    if (cells_.capacity() < needed) cells_.reserve(std::max(needed, cells_.capacity() * 2));
    // Sizes stay whole rows, as StoredRows' division expects: with 3 columns, row 4 needs 15
    // cells.
    cells_.resize(needed);
  }
}

void SongTable::Reserve(int rows) {
  if (rows > 0) cells_.reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols_));
}

const std::string& SongTable::CellText(int col, int row) const {
  if (col < 0 || col >= cols_ || row < 0 || row >= StoredRows()) return kEmpty;
  return cells_[static_cast<size_t>(row) * cols_ + col];
}

void SongTable::SetCellText(int col, int row, std::string text) {
  if (col < 0 || col >= cols_ || row < 0) return;
  if (text.empty() && row >= StoredRows()) return;  // already empty; keep storage sparse
  Grow(row);
  cells_[static_cast<size_t>(row) * cols_ + col] = std::move(text);
}

// An empty text returns the first empty column but leaves it empty, so the next call picks it
// again.
int SongTable::AddToRow(int row, std::string_view text) {
  if (row < 0) return -1;
  for (int col = 0; col < cols_; ++col) {
    if (CellText(col, row).empty()) {
      SetCellText(col, row, std::string(text));
      return col;
    }
  }
  return -1;
}

void SongTable::ClearRow(int row) {
  if (row < 0 || row >= StoredRows()) return;
  for (int col = 0; col < cols_; ++col) cells_[static_cast<size_t>(row) * cols_ + col].clear();
}

void SongTable::CopyRow(int dest, int src) {
  if (dest == src || dest < 0 || src < 0) return;
  // Passing by value copies the source text before Grow can reallocate the cells.
  for (int col = 0; col < cols_; ++col) SetCellText(col, dest, CellText(col, src));
}

// The pointer holds only until a later Grow reallocates.
std::string* SongTable::RowCells(int row) {
  assert(row >= 0);
  Grow(row);
  return &cells_[static_cast<size_t>(row) * cols_];
}

}  // namespace tunevault
