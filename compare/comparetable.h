// CompareTable: the two columns, artist and song, that a compare grid shows.
//
// Row 0 is the header; rows 1 to N are the N entries of the list the side
// holds, read in place from that list's texts; row N + 1 is the empty spare
// row and RowCount is N + 2. Every other row reads as empty. Putting in new
// entries replaces all the rows below the header at once, so nothing of a
// longer list shown before remains.
#pragma once

#include <string>
#include <string_view>

#include "listfile/entrylist.h"
#include "table/celltexts.h"

namespace tunevault {

class CompareTable : public CellTexts {
 public:
  int ColCount() const override { return 2; }
  int RowCount() const override { return static_cast<int>(entries_.size()) + 2; }
  std::string_view Cell(int col, int row) const override { return CellText(col, row); }
  std::string_view CellText(int col, int row) const;
  // Rows that hold anything: the header and the entries.
  int StoredRows() const { return static_cast<int>(entries_.size()) + 1; }

  void SetHeader(std::string artist, std::string song);
  const EntryList& Entries() const { return entries_; }
  void SetEntries(EntryList entries) { entries_ = std::move(entries); }

 private:
  std::string header_[2];
  EntryList entries_;
};

}  // namespace tunevault
