#include "compare/sidecompare.h"

#include <utility>

namespace tunevault {

SideCompareResult CompareSides(const Catalogue& own, const Catalogue& friends, Matching matching) {
  const EntryList ownWhole = own.Union();
  const EntryList friendWhole = friends.Union();
  SideCompareResult result;
  // The loose pass's pairs come as positions in the two sides' entries.
  std::vector<LoosePair> loose;
  result.counts = CompareLists(ownWhole, friendWhole, matching, matching == Matching::kLoose ? &loose : nullptr);
  result.loosePairs.reserve(loose.size());
  for (const LoosePair& pair : loose) result.loosePairs.emplace_back(pair.own, pair.friends);
  result.ownLeft = own.Kept(ownWhole, result.counts.ownLeft);
  result.friendLeft = friends.Kept(friendWhole, result.counts.friendLeft);
  return result;
}

}  // namespace tunevault
