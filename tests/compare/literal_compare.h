// The compare as a plain marker procedure: join every entry as artist,
// " - ", song; for each own entry and, inside it, for each friend entry,
// replace both by "@@" when they are equal; what is not "@@" is left. It
// takes n x m comparisons and serves as the reference the fast compare is
// checked and timed against. Entries left keep their own texts.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/comparelists.h"

namespace tunevault::testing {

struct LiteralResult {
  std::vector<SongEntry> ownLeft;
  std::vector<SongEntry> friendLeft;
  size_t paired = 0;
  size_t looselyPaired = 0;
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

}  // namespace tunevault::testing
