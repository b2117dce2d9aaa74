// The compare as a plain marker procedure: join every entry as artist,
// " - ", song; for each own entry and, inside it, for each friend entry,
// replace both by "@@" when they are equal; what is not "@@" is left. It
// takes n x m comparisons and serves as the reference the fast compare is
// checked and timed against, one for one. Entries left keep their own texts.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/comparelists.h"
#include "text/loosekey.h"

namespace tunevault::testing {

struct LiteralResult {
  std::vector<SongEntry> ownLeft;
  std::vector<SongEntry> friendLeft;
  size_t ownLoosely = 0;  // entries that went only by loose key
  size_t friendLoosely = 0;
};

inline LiteralResult LiteralCompareLists(std::span<const SongEntry> own, std::span<const SongEntry> friends) {
  const std::string marker = "@@";
  auto join = [](std::span<const SongEntry> entries) {
    std::vector<std::string> joined;
    joined.reserve(entries.size());
    for (const SongEntry& e : entries) joined.push_back(e.artist + " - " + e.song);
    return joined;
  };
  std::vector<std::string> a = join(own);
  std::vector<std::string> b = join(friends);
  for (std::string& x : a) {
    for (std::string& y : b) {
      if (x == y) {
        x = marker;
        y = marker;
      }
    }
  }
  LiteralResult result;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != marker) result.ownLeft.push_back(own[i]);
  for (size_t j = 0; j < b.size(); ++j)
    if (b[j] != marker) result.friendLeft.push_back(friends[j]);
  return result;
}

// The compare as sets, entry by entry against every entry of the other
// side: an entry goes when an entry there joins to the same text or, loosely,
// has the same loose key (an empty key holds nothing).
inline LiteralResult LiteralCompareAsSets(std::span<const SongEntry> own, std::span<const SongEntry> friends,
                                          bool loose) {
  LiteralResult result;
  const auto sweep = [loose](std::span<const SongEntry> side, std::span<const SongEntry> other,
                             std::vector<SongEntry>& left, size_t& loosely) {
    for (const SongEntry& e : side) {
      const std::string key = loose ? LooseKey(e.artist, e.song) : std::string();
      bool exactly = false, looseOnly = false;
      for (const SongEntry& o : other) {
        if (e.artist + " - " + e.song == o.artist + " - " + o.song) exactly = true;
        if (!key.empty() && LooseKey(o.artist, o.song) == key) looseOnly = true;
      }
      if (exactly) continue;
      if (looseOnly) {
        ++loosely;
        continue;
      }
      left.push_back(e);
    }
  };
  sweep(own, friends, result.ownLeft, result.ownLoosely);
  sweep(friends, own, result.friendLeft, result.friendLoosely);
  return result;
}

}  // namespace tunevault::testing
