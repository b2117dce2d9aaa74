#include "compare/doubles.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/parallelparts.h"
#include "compare/songhash.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

// Walks a side's entries in order from a position on.
class SideCursor {
 public:
  SideCursor(const SideLists& side, size_t position) : lists_(side.Lists()) {
    if (position >= side.size()) return;
    list_ = side.ListAt(position);
    size_t first = 0;
    for (size_t l = 0; l < list_; ++l) first += lists_[l].entries.size();
    it_ = lists_[list_].entries.IteratorAt(position - first);
    left_ = lists_[list_].entries.size() - (position - first);
  }
  EntryView operator*() const { return *it_; }
  void Next() {
    if (--left_ > 0) {
      ++it_;
      return;
    }
    while (++list_ < lists_.size() && lists_[list_].entries.empty()) {
    }
    if (list_ < lists_.size()) {
      it_ = lists_[list_].entries.begin();
      left_ = lists_[list_].entries.size();
    }
  }

 private:
  const std::vector<NamedList>& lists_;
  size_t list_ = 0;
  size_t left_ = 0;
  EntryList::const_iterator it_;
};

// An entry's hash, or, once the entries are grouped, the first position
// of its group; `Index` holds a position. Twelve bytes for sides of fewer
// than 2^32 entries, the memory that bounds a search of millions.
template <class Index>
struct Hashed {
  uint32_t high, low;
  Index position;
  uint64_t Key() const { return uint64_t{high} << 32 | low; }
  void SetKey(uint64_t key) {
    high = static_cast<uint32_t>(key >> 32);
    low = static_cast<uint32_t>(key);
  }
  bool operator<(const Hashed& other) const {
    return Key() != other.Key() ? Key() < other.Key() : position < other.position;
  }
};

// Every entry of the side with its hash (of its joined text, or of its
// loose key), in position order; made on several threads.
template <class Index>
std::vector<Hashed<Index>> HashEntries(const SideLists& side, bool loose) {
  const auto hashOf = [loose](EntryView entry, std::string& key) {
    if (!loose) return JoinedHash(entry);
    key.clear();
    AppendLooseKey(entry.artist, entry.song, key);
    return SongHash(entry, key);
  };
  std::vector<Hashed<Index>> hashed(side.size());
  const int parts = PartsFor(hashed.size());
  RunParts(parts, [&](int part) {
    const auto [begin, end] = PartRange(hashed.size(), parts, part);
    SideCursor cursor(side, begin);
    std::string key;
    for (size_t i = begin; i < end; ++i, cursor.Next()) {
      hashed[i].SetKey(hashOf(*cursor, key));
      hashed[i].position = static_cast<Index>(i);
    }
  });
  return hashed;
}

// A hash that stands for an entry held once.
constexpr uint64_t kAlone = ~uint64_t{0};

// Splits runs of one hash into their texts (or keys): every entry of a song
// held more than once takes its group's first position as its key, the
// others kAlone. Only a run's own texts are looked at again; what they
// need is kept from run to run.
template <class Index>
class RunGrouper {
 public:
  RunGrouper(const SideLists& side, bool loose) : side_(side), loose_(loose) {}

  void Group(Hashed<Index>* run, size_t n) {
    texts_.resize(n);
    keys_.resize(n);
    for (size_t k = 0; k < n; ++k) {
      texts_[k] = side_[run[k].position];
      if (loose_) {
        keys_[k].clear();
        AppendLooseKey(texts_[k].artist, texts_[k].song, keys_[k]);
      }
    }
    // In position order, each entry joins the group of the first entry
    // before it that is the same song, or begins one.
    group_.assign(n, kAlone);
    for (size_t k = 0; k < n; ++k) {
      if (group_[k] == kAlone) GatherGroupOf(run, k, n);
    }
    for (size_t k = 0; k < n; ++k) run[k].SetKey(group_[k]);
  }

 private:
  // The entries after k of the run that are the same song as k, and are in
  // no group yet, join k's group; k begins one where any does.
  void GatherGroupOf(const Hashed<Index>* run, size_t k, size_t n) {
    size_t members = 1;
    for (size_t m = k + 1; m < n; ++m) {
      if (group_[m] == kAlone && SameSong(texts_[k], keys_[k], texts_[m], keys_[m])) {
        group_[m] = run[k].position;
        ++members;
      }
    }
    if (members > 1) group_[k] = run[k].position;
  }

  const SideLists& side_;
  const bool loose_;
  std::vector<EntryView> texts_;
  std::vector<std::string> keys_;
  std::vector<uint64_t> group_;
};

// The groups, by the keys RunGrouper gave (sorted), as positions and
// group ends.
template <class Index>
Doubles DoublesOf(const std::vector<Hashed<Index>>& hashed) {
  Doubles doubles;
  doubles.positions.reserve(hashed.size());
  for (size_t k = 0; k < hashed.size(); ++k) {
    doubles.positions.push_back(hashed[k].position);
    if (k + 1 == hashed.size() || hashed[k + 1].Key() != hashed[k].Key()) doubles.groupEnds.push_back(k + 1);
  }
  return doubles;
}

template <class Index>
Doubles FindDoublesOf(const SideLists& side, bool loose) {
  std::vector<Hashed<Index>> hashed = HashEntries<Index>(side, loose);
  std::sort(hashed.begin(), hashed.end());
  RunGrouper<Index> grouper(side, loose);
  for (size_t r = 0; r < hashed.size();) {
    size_t end = r + 1;
    while (end < hashed.size() && hashed[end].Key() == hashed[r].Key()) ++end;
    if (end - r == 1)
      hashed[r].SetKey(kAlone);
    else
      grouper.Group(hashed.data() + r, end - r);
    r = end;
  }
  hashed.erase(std::remove_if(hashed.begin(), hashed.end(), [](const Hashed<Index>& h) { return h.Key() == kAlone; }),
               hashed.end());
  // The groups in the order of their first entries, each in position order.
  std::sort(hashed.begin(), hashed.end());
  return DoublesOf(hashed);
}

}  // namespace

Doubles FindDoubles(const SideLists& side, Matching matching) {
  const bool loose = matching == Matching::kLoose;
  if (side.size() <= UINT32_MAX) return FindDoublesOf<uint32_t>(side, loose);
  return FindDoublesOf<uint64_t>(side, loose);
}

std::string DoublesSummary(const Doubles& doubles) {
  const size_t groups = doubles.GroupCount();
  const size_t entries = doubles.positions.size();
  return std::to_string(groups) + (groups == 1 ? " song" : " songs") + " held more than once (" +
         std::to_string(entries) + (entries == 1 ? " entry" : " entries") + ")";
}

}  // namespace tunevault
