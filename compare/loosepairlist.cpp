#include "compare/loosepairlist.h"

#include <string>
#include <unordered_map>

#include "compare/loosekeys.h"

namespace tunevault {

PositionPairs LoosePairList(const EntryList& own, const EntryList& friends) {
  PositionPairs pairs;
  if (own.empty() || friends.empty()) return pairs;
  // Every friend's key with its positions in increasing order, and how many
  // of those are paired already.
  struct Positions {
    std::vector<size_t> list;
    size_t taken = 0;
  };
  std::vector<std::string> friendKeys = LooseKeys(friends);
  std::unordered_map<std::string, Positions> byKey;
  byKey.reserve(friends.size());
  for (size_t j = 0; j < friendKeys.size(); ++j)
    if (!friendKeys[j].empty()) byKey[std::move(friendKeys[j])].list.push_back(j);
  const std::vector<std::string> ownKeys = LooseKeys(own);
  for (size_t i = 0; i < ownKeys.size(); ++i) {
    if (ownKeys[i].empty()) continue;
    const auto found = byKey.find(ownKeys[i]);
    if (found != byKey.end() && found->second.taken < found->second.list.size())
      pairs.emplace_back(i, found->second.list[found->second.taken++]);
  }
  return pairs;
}

}  // namespace tunevault
