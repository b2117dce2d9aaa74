// HeldSizes: the size of the entry by which a person of a group holds a
// song (compare/group.h: SongGroup::Holding), where that person's list
// tells it: an export of a scan read back gives each entry's file size in
// bytes (listfile/entryfacts.h); an aligned song list, a playlist or a plain
// list gives none, and neither does an entry whose size field was empty.
//
// It reads the people's lists in place: they must outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/group.h"
#include "listfile/entryfacts.h"

namespace tunevault {

class HeldSizes {
 public:
  explicit HeldSizes(const std::vector<GroupPerson>& people);

  // The holding's entry's size in bytes; -1 where its list does not tell.
  int64_t Of(const SongGroup::Holding& holding) const;

 private:
  struct ListSizes {
    const EntryFacts* facts;  // null: the list tells no sizes
    size_t first;             // the list's first position in its person's side
  };
  std::vector<std::vector<ListSizes>> lists_;  // each person's, each list's
};

}  // namespace tunevault
