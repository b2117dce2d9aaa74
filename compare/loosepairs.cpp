#include "compare/loosepairs.h"

#include <string>
#include <unordered_map>

#include "compare/loosekey.h"

namespace tunevault {

size_t PairLoosely(EntryList& own, EntryList& friends) {
  if (own.empty() || friends.empty()) return 0;

  // Every friend's key with its positions in increasing order, and how many
  // of those are paired already.
  struct Positions {
    std::vector<size_t> list;
    size_t taken = 0;
  };
  std::unordered_map<std::string, Positions> byKey;
  byKey.reserve(friends.size());
  size_t j = 0;
  for (const EntryView entry : friends) {
    std::string key = LooseKey(entry.artist, entry.song);
    if (!key.empty()) byKey[std::move(key)].list.push_back(j);
    ++j;
  }

  std::vector<bool> ownPaired(own.size(), false), friendPaired(friends.size(), false);
  size_t pairs = 0;
  size_t i = 0;
  for (const EntryView entry : own) {
    const auto found = byKey.find(LooseKey(entry.artist, entry.song));
    if (found != byKey.end() && found->second.taken < found->second.list.size()) {
      friendPaired[found->second.list[found->second.taken++]] = true;
      ownPaired[i] = true;
      ++pairs;
    }
    ++i;
  }
  // The entries not paired stay, in order.
  ownPaired.flip();
  friendPaired.flip();
  own = own.Kept(ownPaired);
  friends = friends.Kept(friendPaired);
  return pairs;
}

}  // namespace tunevault
