// LoosePairList: which entries a loose pass pairs, as positions, so that
// the pairs can be shown and checked.
//
// The pairing is that of the loose pass of a compare (compare/loosepairs.h):
// each own entry, first to last, pairs with the first friend entry that has
// the same loose key and is not paired yet; an entry whose key is empty
// pairs with nothing. The pairs come in the order of their own entries.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "compare/loosepairs.h"
#include "listfile/entrylist.h"

namespace tunevault {

// (own position, friend position) of each pair.
using PositionPairs = std::vector<LoosePair>;

PositionPairs LoosePairList(const EntryList& own, const EntryList& friends);

}  // namespace tunevault
