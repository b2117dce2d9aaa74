#include "compare/sidecompare.h"

#include <utility>

namespace tunevault {
namespace {

// The positions in `whole` of the entries that `left`, kept from it, holds.
std::vector<size_t> PositionsKept(const EntryList& whole, const EntryList& left) {
  const std::vector<bool> kept = KeptFlags(whole, left);
  std::vector<size_t> positions;
  positions.reserve(left.size());
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i]) positions.push_back(i);
  return positions;
}

}  // namespace

SideCompareResult CompareSides(const Catalogue& own, const Catalogue& friends, Matching matching) {
  const EntryList ownWhole = own.Union();
  const EntryList friendWhole = friends.Union();
  SideCompareResult result;
  result.counts = CompareLists(ownWhole, friendWhole, Matching::kExact);
  if (matching == Matching::kLoose) {
    CompareResult& counts = result.counts;
    const PositionPairs pairs = LoosePairList(counts.ownLeft, counts.friendLeft);
    if (!pairs.empty()) {
      const std::vector<size_t> ownAt = PositionsKept(ownWhole, counts.ownLeft);
      const std::vector<size_t> friendAt = PositionsKept(friendWhole, counts.friendLeft);
      std::vector<bool> ownKeep(counts.ownLeft.size(), true), friendKeep(counts.friendLeft.size(), true);
      result.loosePairs.reserve(pairs.size());
      for (const auto& [i, j] : pairs) {
        ownKeep[i] = false;
        friendKeep[j] = false;
        result.loosePairs.emplace_back(ownAt[i], friendAt[j]);
      }
      counts.ownLeft = counts.ownLeft.Kept(ownKeep);
      counts.friendLeft = counts.friendLeft.Kept(friendKeep);
    }
    counts.looselyPaired = pairs.size();
    counts.paired += pairs.size();
  }
  result.ownLeft = own.Kept(ownWhole, result.counts.ownLeft);
  result.friendLeft = friends.Kept(friendWhole, result.counts.friendLeft);
  return result;
}

}  // namespace tunevault
