// RowFilter: the entry rows of a song table whose artist or song holds a
// text, both folded as a loose compare folds them (LooseFold: case, accents
// and punctuation do not count), for finding songs while the user types.
//
// Prepare folds the artist and song of every entry row (rows 1 to
// RowCount - 2; the last row is the empty spare row) once, on several
// threads for a big table, into one block of bytes: each text followed by a
// line feed. Find then scans that block for the folded text at memmem speed,
// on several threads too, and gives the matching rows in table order. When
// the folded text holds the one of the previous Find (the user typed on),
// only the rows found then are looked at again.
//
// The filter never changes the table and knows nothing of its order: once
// the table's rows change, Forget (or Prepare again) before the next Find.
// A text that folds to nothing (empty, or only white space) finds every
// entry row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "table/celltexts.h"

namespace tunevault {

class RowFilter {
 public:
  void Prepare(const CellTexts& table);
  bool Prepared() const { return prepared_; }
  void Forget();

  // The entry rows, in increasing order, whose folded artist or song holds
  // the folded `text`. Needs Prepare.
  const std::vector<int>& Find(std::string_view text);
  // True when the text of the last Find folds to something, so that it may
  // leave rows out.
  bool Narrows() const { return !needle_.empty(); }
  // The number of entry rows of the prepared table.
  int Entries() const { return static_cast<int>(starts_.empty() ? 0 : (starts_.size() - 1) / 2); }

 private:
  void FindAll();
  void FindAmong(const std::vector<int>& rows);
  // Whether text `index` (2 * (row - 1) for the artist, + 1 for the song)
  // holds the needle.
  bool TextHolds(size_t index) const;

  bool prepared_ = false;
  std::string folded_;          // every folded text, each followed by '\n'
  std::vector<size_t> starts_;  // where each text starts, and the end
  std::string needle_;          // the folded text of the last Find
  std::vector<int> found_;
};

}  // namespace tunevault
