#include "compare/loosepairs.h"

#include <string>
#include <unordered_map>

#include "compare/loosekey.h"

namespace tunevault {

namespace {

// Keeps the entries not marked, in order.
void TakeOut(std::vector<SongEntry>& entries, const std::vector<bool>& paired) {
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (paired[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

}  // namespace

size_t PairLoosely(std::vector<SongEntry>& own, std::vector<SongEntry>& friends) {
  if (own.empty() || friends.empty()) return 0;

  // Every friend's key with its positions in increasing order, and how many
  // of those are paired already.
  struct Positions {
    std::vector<size_t> list;
    size_t taken = 0;
  };
  std::unordered_map<std::string, Positions> byKey;
  byKey.reserve(friends.size());
  for (size_t j = 0; j < friends.size(); ++j) {
    std::string key = LooseKey(friends[j].artist, friends[j].song);
    if (!key.empty()) byKey[std::move(key)].list.push_back(j);
  }

  std::vector<bool> ownPaired(own.size(), false), friendPaired(friends.size(), false);
  size_t pairs = 0;
  for (size_t i = 0; i < own.size(); ++i) {
    const auto found = byKey.find(LooseKey(own[i].artist, own[i].song));
    if (found == byKey.end() || found->second.taken == found->second.list.size()) continue;
    friendPaired[found->second.list[found->second.taken++]] = true;
    ownPaired[i] = true;
    ++pairs;
  }
  TakeOut(own, ownPaired);
  TakeOut(friends, friendPaired);
  return pairs;
}

}  // namespace tunevault
