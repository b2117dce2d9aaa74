// FindDoubles: the songs a side holds more than once, across all its lists.
//
// Two entries are the same song when their joined texts (artist, " - ",
// song) have the same bytes, as an exact compare pairs them, or, for a
// loose search, when they have the same loose key (text/loosekey.h) as
// a loose compare pairs them; entries whose loose key is empty (nothing
// but white space) are then the same only when their joined texts are.
//
// Every song held more than once is one group of its entries' positions in
// the side, in the side's order; the groups stand in the order of their
// first entries. The texts are hashed on several threads for a large side;
// beside the side and the groups, the search holds twelve bytes an entry
// (only the entries of one hash are looked at again, their keys made anew),
// so a side of millions of doubles takes less memory than a compare of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compare/comparelists.h"
#include "compare/sidelists.h"

namespace tunevault {

struct Doubles {
  std::vector<size_t> positions;  // the groups' entries, group after group
  std::vector<size_t> groupEnds;  // one past each group's last entry in `positions`

  size_t GroupCount() const { return groupEnds.size(); }
};

Doubles FindDoubles(const SideLists& side, Matching matching);

// "K songs held more than once (N entries)".
std::string DoublesSummary(const Doubles& doubles);

}  // namespace tunevault
