#include "compare/doubles.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/parallelparts.h"
#include "compare/listkeys.h"

namespace tunevault {
namespace {

constexpr std::string_view kJoin = " - ";

// 64-bit FNV-1a over the pieces, as if they were one text.
struct Hasher {
  uint64_t h = 14695981039346656037ull;
  void Add(std::string_view text) {
    for (const char c : text) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
  }
};

uint64_t JoinedHash(EntryView entry) {
  Hasher hasher;
  hasher.Add(entry.artist);
  hasher.Add(kJoin);
  hasher.Add(entry.song);
  return hasher.h;
}

bool SameJoined(EntryView a, EntryView b) {
  if (a.artist.size() + a.song.size() != b.artist.size() + b.song.size()) return false;
  if (a.artist.size() == b.artist.size()) return a == b;
  std::string joinedA, joinedB;
  joinedA.append(a.artist).append(kJoin).append(a.song);
  joinedB.append(b.artist).append(kJoin).append(b.song);
  return joinedA == joinedB;
}

}  // namespace

Doubles FindDoubles(const SideLists& side, Matching matching) {
  // Every entry, its hash and, for a loose search, its key.
  std::vector<EntryView> entries;
  entries.reserve(side.size());
  for (const NamedList& list : side.Lists()) entries.insert(entries.end(), list.entries.begin(), list.entries.end());
  std::vector<std::string> keys;
  if (matching == Matching::kLoose) {
    keys.reserve(side.size());
    for (const NamedList& list : side.Lists()) {
      std::vector<std::string> some = LooseKeys(list.entries);
      std::move(some.begin(), some.end(), std::back_inserter(keys));
    }
  }
  const bool loose = !keys.empty();
  const auto byKey = [&](size_t i) { return loose && !keys[i].empty(); };
  struct Hashed {
    uint64_t hash;
    size_t position;
  };
  std::vector<Hashed> hashed(entries.size());
  const int parts = PartsFor(entries.size());
  RunParts(parts, [&](int part) {
    const auto [begin, end] = PartRange(entries.size(), parts, part);
    for (size_t i = begin; i < end; ++i) {
      uint64_t hash;
      if (byKey(i)) {
        Hasher hasher;
        hasher.Add(keys[i]);
        hash = hasher.h;
      } else {
        // Kept apart from every key's hash: these are the same only as texts.
        hash = JoinedHash(entries[i]) ^ (loose ? 0x9E3779B97F4A7C15ull : 0);
      }
      hashed[i] = {hash, i};
    }
  });
  std::sort(hashed.begin(), hashed.end(),
            [](const Hashed& a, const Hashed& b) { return a.hash != b.hash ? a.hash < b.hash : a.position < b.position; });

  const auto same = [&](size_t a, size_t b) {
    if (byKey(a) != byKey(b)) return false;
    return byKey(a) ? keys[a] == keys[b] : SameJoined(entries[a], entries[b]);
  };
  // Each run of one hash splits into its texts, each group in position order.
  std::vector<std::vector<size_t>> groups;
  std::vector<size_t> run, rest;
  for (size_t r = 0; r < hashed.size();) {
    size_t end = r + 1;
    while (end < hashed.size() && hashed[end].hash == hashed[r].hash) ++end;
    if (end - r > 1) {
      run.clear();
      for (size_t k = r; k < end; ++k) run.push_back(hashed[k].position);
      while (run.size() > 1) {
        std::vector<size_t> group{run.front()};
        rest.clear();
        for (size_t k = 1; k < run.size(); ++k) (same(run.front(), run[k]) ? group : rest).push_back(run[k]);
        if (group.size() > 1) groups.push_back(std::move(group));
        run.swap(rest);
      }
    }
    r = end;
  }
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });

  Doubles doubles;
  for (const std::vector<size_t>& group : groups) {
    doubles.positions.insert(doubles.positions.end(), group.begin(), group.end());
    doubles.groupEnds.push_back(doubles.positions.size());
  }
  return doubles;
}

std::string DoublesSummary(const Doubles& doubles) {
  const size_t groups = doubles.GroupCount();
  const size_t entries = doubles.positions.size();
  return std::to_string(groups) + (groups == 1 ? " song" : " songs") + " held more than once (" +
         std::to_string(entries) + (entries == 1 ? " entry" : " entries") + ")";
}

}  // namespace tunevault
