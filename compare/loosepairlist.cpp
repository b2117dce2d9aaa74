#include "compare/loosepairlist.h"

#include "compare/loosepairs.h"

namespace tunevault {

PositionPairs LoosePairList(const EntryList& own, const EntryList& friends) {
  PositionPairs pairs;
  const std::vector<LoosePair> found = FindLoosePairs(own, friends);
  pairs.reserve(found.size());
  for (const LoosePair& pair : found) pairs.emplace_back(pair.own, pair.friends);
  return pairs;
}

}  // namespace tunevault
