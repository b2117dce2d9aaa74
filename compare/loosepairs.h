// PairLoosely: the second pass of a loose compare, over what the exact pass
// left on each side.
//
// Each own entry, first to last, pairs with the first friend entry that has
// the same loose key (compare/loosekey.h) and is not paired yet; entries pair
// one for one. An entry whose key is empty (nothing but white space) pairs
// with nothing. The paired entries are taken out of both lists; the others
// keep their order and their texts exactly as they were.
#pragma once

#include <cstddef>

#include "listfile/entrylist.h"

namespace tunevault {

// Returns the number of pairs, the number of entries taken out of each side.
size_t PairLoosely(EntryList& own, EntryList& friends);

}  // namespace tunevault
