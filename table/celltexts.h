// CellTexts: what a song grid shows, read in place.
//
// A number of columns and rows, row 0 the header, and the bytes of each
// cell, which stay valid until the texts are next changed. A column whose
// texts are made as they are asked for (ListCells) is read on one thread at
// a time and keeps each text valid only for the next few cells asked for:
// a reader that holds many reads them again. The main window's table and
// the compare window's lists both give their cells this way, so one grid
// shows either without copying a text.
#pragma once

#include <string_view>

namespace tunevault {

class CellTexts {
 public:
  virtual int ColCount() const = 0;
  virtual int RowCount() const = 0;
  // The empty text for a cell that holds none.
  virtual std::string_view Cell(int col, int row) const = 0;

 protected:
  CellTexts() = default;
  CellTexts(const CellTexts&) = default;
  CellTexts& operator=(const CellTexts&) = default;
  ~CellTexts() = default;
};

}  // namespace tunevault
