// RowFilter: the entry rows of a song table whose artist and song hold a
// text's words, as a loose compare reads them (text/loosefind.h: every word
// in the artist or the song, in any order, case, accents, marks inside
// words and spaces between words set aside), for finding songs while the
// user types.
//
// Prepare turns the artist and song of every entry row (rows 1 to
// RowCount - 2; the last row is the empty spare row) into their
// LooseLetters once, on several threads for a big table, into one block of
// bytes: each text followed by a line feed. Find then scans that block for
// the query's longest word at memmem speed, on several threads too, checks
// the other words on the rows it hits, and gives the matching rows in table
// order. When every song the new text finds was found by the previous Find
// too (the user typed on), only the rows found then are looked at again.
//
// The filter never changes the table and knows nothing of its order: once
// the table's rows change, Forget (or Prepare again) before the next Find.
// A text of nothing but white space finds every entry row.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "table/celltexts.h"
#include "text/loosefind.h"

namespace tunevault {

class RowFilter {
 public:
  // With `stop`, a Prepare that sees it set gives up soon after and leaves
  // the filter unprepared (it may run beside the table's owner, which sets
  // it before the table changes).
  void Prepare(const CellTexts& table, const std::atomic<bool>* stop = nullptr);
  bool Prepared() const { return prepared_; }
  void Forget();

  // The entry rows, in increasing order, that `text` finds. Needs Prepare.
  const std::vector<int>& Find(std::string_view text);
  // True when the text of the last Find has a word, so that it may leave
  // rows out.
  bool Narrows() const { return !query_.Empty(); }
  // The number of entry rows of the prepared table.
  int Entries() const { return static_cast<int>(starts_.empty() ? 0 : (starts_.size() - 1) / 2); }

 private:
  void FindAll();
  void FindAmong(const std::vector<int>& rows);
  // Text `index` (2 * (row - 1) for the artist, + 1 for the song).
  std::string_view Text(size_t index) const;
  // Whether the query finds row `row`.
  bool RowMatches(size_t row) const;

  bool prepared_ = false;
  std::string folded_;          // every text's LooseLetters, each followed by '\n'
  std::vector<size_t> starts_;  // where each text starts, and the end
  LooseQuery query_;            // of the last Find
  std::vector<int> found_;
};

}  // namespace tunevault
