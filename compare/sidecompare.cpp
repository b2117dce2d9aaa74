#include "compare/sidecompare.h"

#include <utility>

namespace tunevault {

SideCompareResult CompareSides(const SideLists& own, const SideLists& friends, Matching matching, bool withPairs) {
  const EntryList ownWhole = own.Union();
  const EntryList friendWhole = friends.Union();
  SideCompareResult result;
  // The loose pass's pairs come as positions in the two sides' entries.
  result.counts = CompareLists(ownWhole, friendWhole, matching,
                               PairingFor(matching, own.ListCount(), friends.ListCount()),
                               withPairs ? &result.loosePairs : nullptr);
  result.ownLeft = own.Kept(ownWhole, result.counts.ownLeft);
  result.friendLeft = friends.Kept(friendWhole, result.counts.friendLeft);
  return result;
}

}  // namespace tunevault
