// CompareLists: removes the songs two lists share.
//
// An entry is matched by its joined text: artist, " - ", song. Each own
// entry, first to last, pairs with the first friend entry whose joined text
// has the same bytes (case and every space count) and is not paired yet;
// equal entries pair one for one. What is left on each side keeps its order
// and its own artist and song texts: the joined text serves only to match,
// so an artist holding " - " is never moved into the song column.
//
// Matching by the joined text means "A - B" / "C" pairs with "A" / "B - C";
// lists written from file names rely on the joined form, which is the file
// name the entry was cut from.
//
// A loose compare (Matching::kLoose) then pairs what is left on each side by
// loose key, one for one in list order (compare/loosepairs.h); the exact
// pass comes first, so an entry that has an exact partner never takes
// another's loose one. The friend's loose keys are made on other threads
// while the exact pass runs, and the exact pass's table is gone before the
// loose one is filled.
//
// The entries left share the texts of the lists given (EntryList::Kept):
// nothing is copied. The exact pass runs in expected linear time in the
// total length of both lists, with memory for each distinct text of the
// friend's list and one bit per entry.
#pragma once

#include <cstddef>

#include <vector>

#include "compare/loosepairs.h"
#include "listfile/entrylist.h"

namespace tunevault {

enum class Matching { kExact, kLoose };

struct CompareResult {
  EntryList ownLeft;
  EntryList friendLeft;
  size_t paired = 0;         // pairs found, each taking one entry from each side
  size_t looselyPaired = 0;  // of those, the pairs found by loose key
};

// `loosePairs`, when given, receives the pairs the loose pass found, as
// positions in `own` and `friends`, in the order of the own entries.
CompareResult CompareLists(const EntryList& own, const EntryList& friends, Matching matching = Matching::kExact,
                           std::vector<LoosePair>* loosePairs = nullptr);

}  // namespace tunevault
