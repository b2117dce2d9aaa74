// CompareTable: the columns that a compare grid shows, artist and song,
// and, when the side holds several lists, the list each entry comes from.
//
// Row 0 is the header; rows 1 to N are the N entries of the side, read in
// place from the texts of the lists it was opened from; row N + 1 is the
// empty spare row and RowCount is N + 2. Every other row reads as empty. A
// side of one list has the two designed columns; a side of several lists
// has a third, "Location", with each entry's list name. Putting in new
// lists replaces all the rows below the header at once, so nothing of a
// longer list shown before remains.
#pragma once

#include <string>
#include <string_view>

#include "compare/sidelists.h"
#include "listfile/entrylist.h"
#include "table/celltexts.h"

namespace tunevault {

class CompareTable : public CellTexts {
 public:
  static constexpr std::string_view kLocationHeader = "Location";

  int ColCount() const override { return lists_.ListCount() > 1 ? 3 : 2; }
  int RowCount() const override { return static_cast<int>(lists_.size()) + 2; }
  std::string_view Cell(int col, int row) const override { return CellText(col, row); }
  std::string_view CellText(int col, int row) const;
  // Rows that hold anything: the header and the entries.
  int StoredRows() const { return static_cast<int>(lists_.size()) + 1; }

  void SetHeader(std::string artist, std::string song);
  const SideLists& Lists() const { return lists_; }
  void SetLists(SideLists lists) { lists_ = std::move(lists); }
  // All the entries as one list (compare/sidelists.h: Union).
  EntryList Entries() const { return lists_.Union(); }

 private:
  std::string header_[2];
  SideLists lists_;
};

}  // namespace tunevault
