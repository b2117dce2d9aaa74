/*
 * Delegates to FindLoosePairs, which strikes paired entries from its own copies.
 */
#include "compare/loosepairlist.h"

namespace tunevault {

PositionPairs LoosePairList(const EntryList& own, const EntryList& friends) { return FindLoosePairs(own, friends); }

}  // namespace tunevault
