// SideLists: one side of a compare that holds several lists as one, such
// as the lists of every disk a user keeps songs on.
//
// Each list keeps its own entries (an EntryList, its texts shared, never
// copied) and its name (compare/listname.h). The side's entries are the
// lists' entries one list after another, in the order the lists were
// added; entry p is found by which list it falls in. A side of one list is
// exactly that list.
//
// Comparing and saving work on the union: Union() gives all the entries as
// one EntryList (the one list itself when there is only one; otherwise a
// copy of their texts, made when asked for), and Kept() takes back what a
// compare of that union left, list by list, so every entry left still
// knows its list. The width a side saves with is the largest width line of
// its lists, so every list's artists fit the padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/entryfacts.h"
#include "listfile/entrylist.h"

namespace tunevault {

struct NamedList {
  std::string name;
  EntryList entries;
  int32_t width = 0;  // the number on the list's width line
  std::string path = {};     // the file it was read from
  size_t skippedLines = 0;  // lines of a plain list that were no songs
  // Each entry's size and audio properties, of a list read from an export
  // of a scan that gives them (listfile/entryfacts.h); null otherwise.
  std::shared_ptr<const EntryFacts> facts = {};
};

class SideLists {
 public:
  SideLists() = default;
  explicit SideLists(std::vector<NamedList> lists);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t ListCount() const { return lists_.size(); }
  const std::vector<NamedList>& Lists() const { return lists_; }

  EntryView operator[](size_t position) const;
  // The name of the list that entry `position` comes from.
  std::string_view ListNameAt(size_t position) const;
  // Which list entry `position` comes from.
  size_t ListAt(size_t position) const;
  // The facts of entry `position` (as the list's entry `index`): null when
  // its list has none, or holds no properties.
  const EntryFacts* FactsAt(size_t position, size_t& index) const;

  // The largest width line of the lists; 0 when there are none.
  int32_t Width() const;
  // All the entries as one list, in order. Its LongestArtist() is the
  // longest of all the lists'.
  EntryList Union() const;
  // The lists with only those entries that `left` keeps. `left` must be
  // made from `whole` by EntryList::Kept, and `whole` must be this
  // catalogue's Union().
  SideLists Kept(const EntryList& whole, const EntryList& left) const;
  // One list with no entries and no file, as a cleared side holds: the width and the
  // longest artist it saves with are the largest of the lists'.
  SideLists Cleared() const;

 private:
  std::vector<NamedList> lists_;
  std::vector<size_t> ends_;  // one past each list's last entry, in positions of the whole side
  size_t size_ = 0;
};

// Which entries of `whole` the list `left`, made from it by Kept, holds:
// one flag per entry of `whole`.
std::vector<bool> KeptFlags(const EntryList& whole, const EntryList& left);

}  // namespace tunevault
