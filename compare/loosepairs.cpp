#include "compare/loosepairs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <system_error>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/parallelparts.h"
#include "text/loosekey.h"

namespace tunevault {

namespace {

// Entries whose keys one thread makes in one go, and own entries whose keys
// are held at once.
constexpr size_t kBlock = 4096;
constexpr size_t kOwnBatch = 64 * kBlock;

// A key costs a few hundred nanoseconds, so a block of them pays for a
// thread; the loop is bound by its work, not by memory, so every hardware
// thread helps.
int ThreadsFor(size_t entries) {
  static const size_t machine = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>((entries + kBlock - 1) / kBlock, 1, machine));
}

// The keys of one block of entries, end to end.
struct KeyBlock {
  std::string bytes;
  std::vector<uint32_t> ends;
  std::string_view Key(size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(begin, ends[i] - begin);
  }
};

// A key's hash, never 0, which stands for an empty key (no partner). Four
// bytes: the table compares the keys of equal hashes anyway.
uint32_t HashOf(std::string_view key) {
  if (key.empty()) return 0;
  const uint64_t h = std::hash<std::string_view>{}(key);
  const auto folded = static_cast<uint32_t>(h ^ (h >> 32));
  return folded == 0 ? 1 : folded;
}

// Iterators at the first entry of every block of the list.
std::vector<EntryList::const_iterator> BlockStarts(const EntryList& list) {
  std::vector<EntryList::const_iterator> starts;
  starts.reserve((list.size() + kBlock - 1) / kBlock);
  size_t i = 0;
  for (auto it = list.begin(); it != list.end(); ++it, ++i)
    if (i % kBlock == 0) starts.push_back(it);
  return starts;
}

// Makes the keys of blocks [first, last) of a list of `size` entries into
// blocks[b - first], and their hashes into hashes[position - first * kBlock];
// an entry whose flag in `left` (when given) is clear gets no key.
void MakeKeys(const std::vector<EntryList::const_iterator>& starts, size_t size, size_t first, size_t last,
              int threads, std::vector<KeyBlock>& blocks, std::vector<uint32_t>& hashes,
              const std::vector<bool>* left = nullptr) {
  std::atomic<size_t> next{first};
  RunParts(threads, [&](int) {
    std::string scratch;
    for (size_t b; (b = next.fetch_add(1, std::memory_order_relaxed)) < last;) {
      KeyBlock& block = blocks[b - first];
      const size_t count = std::min(kBlock, size - b * kBlock);
      block.ends.resize(count);
      scratch.clear();
      auto it = starts[b];
      uint32_t* hash = hashes.data() + (b - first) * kBlock;
      for (size_t k = 0; k < count; ++k) {
        if (k > 0) ++it;
        const size_t begin = scratch.size();
        if (left == nullptr || (*left)[b * kBlock + k]) {
          const EntryView entry = *it;
          AppendLooseKey(entry.artist, entry.song, scratch);
        }
        hash[k] = HashOf(std::string_view(scratch).substr(begin));
        block.ends[k] = static_cast<uint32_t>(scratch.size());
      }
      block.bytes.assign(scratch);  // just the room the keys take
    }
  });
}

// The friend's keys, each distinct key with its first friend entry and the
// first own entry that holds it. The table is cut into one region for each
// thread by the keys' hashes, so that threads fill it and look up in it
// without meeting; the regions lie one after another in one array, and
// each friend entry keeps the number of its key's slot there.
class FriendKeys {
 public:
  // Makes the key of every friend entry.
  FriendKeys(const EntryList& friends, int threads) {
    const std::vector<EntryList::const_iterator> starts = BlockStarts(friends);
    blocks_.resize(starts.size());
    hashes_.resize(friends.size());
    MakeKeys(starts, friends.size(), 0, starts.size(), threads, blocks_, hashes_);
  }

  // Fills the table with the keys of all the friend entries.
  void Index(int threads) {
    const auto regions = static_cast<size_t>(threads);
    regionBegin_.assign(regions + 1, 0);
    std::vector<size_t> counts(regions, 0);
    RunParts(threads, [&](int part) {
      const auto r = static_cast<size_t>(part);
      size_t count = 0;
      for (const uint32_t h : hashes_) count += h != 0 && RegionOf(h) == r;
      counts[r] = count;
    });
    for (size_t r = 0; r < regions; ++r) regionBegin_[r + 1] = regionBegin_[r] + counts[r] + counts[r] / 2 + 8;
    slots_.assign(regionBegin_.back(), Slot{});
    slotOf_.assign(hashes_.size(), kNoSlot);
    RunParts(threads, [&](int part) {
      const auto r = static_cast<size_t>(part);
      for (size_t j = 0; j < hashes_.size(); ++j) {
        const uint32_t h = hashes_[j];
        if (h == 0 || RegionOf(h) != r) continue;
        const size_t at = Probe(r, h, Key(j));
        Slot& slot = slots_[at];
        if (slot.keyOf == 0) {
          slot.check = h;
          slot.keyOf = static_cast<uint32_t>(j + 1);
        }
        slotOf_[j] = static_cast<uint32_t>(at);
      }
    });
    hashes_ = {};
  }

  size_t Regions() const { return regionBegin_.size() - 1; }
  // The region of a hash: from its value, as the slot within the region is
  // from the value mixed once more.
  size_t RegionOf(uint32_t h) const { return static_cast<size_t>((uint64_t{h} * Regions()) >> 32); }
  // The region of friend entry j's key; Regions() when it has none.
  size_t RegionOfEntry(size_t j) const {
    const uint32_t at = slotOf_[j];
    if (at == kNoSlot) return Regions();
    return static_cast<size_t>(std::upper_bound(regionBegin_.begin(), regionBegin_.end(), at) -
                               regionBegin_.begin()) - 1;
  }

  // Notes that own entry `own` holds this key. Returns the first friend
  // entry of the key, as its position + 1; 0 when no friend entry has it.
  // Only the thread of the key's region may ask.
  uint32_t Hold(uint32_t h, std::string_view key, size_t own) {
    Slot& slot = slots_[Probe(RegionOf(h), h, key)];
    if (slot.keyOf == 0) return 0;
    HoldSlot(slot, own);
    return slot.keyOf;
  }
  // The same for the key of friend entry j, which has one; only the thread
  // of its region may ask.
  void HoldKeyOf(size_t j, size_t own) { HoldSlot(slots_[slotOf_[j]], own); }

  // The first own entry that holds the key of friend entry j, as its
  // position + 1; 0 when none does or the entry has no key. Any thread may
  // ask once no more keys are held.
  uint32_t HolderOf(size_t j) const { return slotOf_[j] == kNoSlot ? 0 : slots_[slotOf_[j]].holder; }

 private:
  struct Slot {
    uint32_t check = 0;   // the key's hash
    uint32_t keyOf = 0;   // the first friend entry with this key, as position + 1; 0 in an empty slot
    uint32_t holder = 0;  // the first own entry with this key, as position + 1; 0 when none
  };
  static constexpr uint32_t kNoSlot = std::numeric_limits<uint32_t>::max();

  static void HoldSlot(Slot& slot, size_t own) {
    const auto holder = static_cast<uint32_t>(own + 1);
    if (slot.holder == 0 || holder < slot.holder) slot.holder = holder;
  }

  std::string_view Key(size_t j) const { return blocks_[j / kBlock].Key(j % kBlock); }

  // The number of the slot of `key` in region r, or of the empty slot where
  // it belongs; a region always has more slots than keys, so an empty slot
  // ends every probe.
  size_t Probe(size_t r, uint32_t h, std::string_view key) const {
    const size_t begin = regionBegin_[r], size = regionBegin_[r + 1] - begin;
    size_t i = static_cast<size_t>((uint64_t{h * 0x9E3779B1u} * size) >> 32);
    for (;; i = i + 1 == size ? 0 : i + 1) {
      const Slot& slot = slots_[begin + i];
      if (slot.keyOf == 0 || (slot.check == h && Key(slot.keyOf - 1) == key)) return begin + i;
    }
  }

  std::vector<KeyBlock> blocks_;
  std::vector<uint32_t> hashes_;  // until the table is filled
  std::vector<uint32_t> slotOf_;  // each friend entry's slot; kNoSlot for an entry without a key
  std::vector<Slot> slots_;
  std::vector<size_t> regionBegin_;  // where each region's slots begin, and one past the last
};

// Notes the keys the own entries hold: first those of the friend entries
// that own entries taken exactly are spelled alike with, then those of the
// own entries flagged in `keyed`, whose keys are made here a batch at a
// time. Calls found(own position, friend position) for every own entry
// flagged in `left` whose key a friend entry has, in the order of the own
// entries.
template <typename Found>
void HoldOwnKeys(const EntryList& own, const PositionPairs& alike, const std::vector<bool>& keyed,
                 const std::vector<bool>& left, FriendKeys& keys, int threads, const Found& found) {
  // The alike pairs by the region of their friend's key.
  std::vector<std::vector<LoosePair>> byRegion(keys.Regions());
  for (const LoosePair& pair : alike)
    if (const size_t r = keys.RegionOfEntry(pair.friends); r < byRegion.size()) byRegion[r].push_back(pair);
  RunParts(threads, [&](int part) {
    for (const LoosePair& pair : byRegion[static_cast<size_t>(part)]) keys.HoldKeyOf(pair.friends, pair.own);
  });

  const std::vector<EntryList::const_iterator> starts = BlockStarts(own);
  std::vector<KeyBlock> blocks;
  std::vector<uint32_t> hashes;
  std::vector<uint32_t> partner;  // of each own entry of the batch, as friend position + 1
  for (size_t first = 0; first < starts.size(); first += kOwnBatch / kBlock) {
    const size_t last = std::min(starts.size(), first + kOwnBatch / kBlock);
    const size_t begin = first * kBlock, end = std::min(own.size(), last * kBlock);
    blocks.resize(last - first);
    hashes.assign(end - begin, 0);
    MakeKeys(starts, own.size(), first, last, threads, blocks, hashes, &keyed);
    partner.assign(end - begin, 0);
    RunParts(threads, [&](int part) {
      for (size_t i = 0; i < hashes.size(); ++i) {
        const uint32_t h = hashes[i];
        if (h == 0 || keys.RegionOf(h) != static_cast<size_t>(part)) continue;
        partner[i] = keys.Hold(h, blocks[i / kBlock].Key(i % kBlock), begin + i);
      }
    });
    for (size_t i = 0; i < partner.size(); ++i)
      if (partner[i] != 0 && left[begin + i]) found(begin + i, size_t{partner[i]} - 1);
  }
}

// Calls found(own position, friend position) for every friend entry flagged
// in `left` whose key an own entry holds, with the first such own entry, in
// the order of the friend entries.
template <typename Found>
void ForEachHeldFriend(const std::vector<bool>& left, const FriendKeys& keys, int threads, const Found& found) {
  const size_t size = left.size();
  std::vector<PositionPairs> parts(static_cast<size_t>(threads));
  RunParts(threads, [&](int part) {
    const auto [first, last] = PartRange(size, threads, part);
    for (size_t j = first; j < last; ++j) {
      if (!left[j]) continue;
      if (const uint32_t holder = keys.HolderOf(j); holder != 0)
        parts[static_cast<size_t>(part)].push_back({size_t{holder} - 1, j});
    }
  });
  for (const PositionPairs& part : parts)
    for (const LoosePair& pair : part) found(pair.own, pair.friends);
}

// The same loose pass, one entry after another through a map of the keys,
// for lists longer than the table's positions hold: each friend key with
// its first friend entry and the first own entry that holds it.
class HugeListKeys {
 public:
  explicit HugeListKeys(const EntryList& friends) {
    friendKeys_.reserve(friends.size());
    size_t j = 0;
    for (const EntryView entry : friends) {
      friendKeys_.push_back(LooseKey(entry.artist, entry.song));
      if (!friendKeys_.back().empty()) byKey_.try_emplace(friendKeys_.back(), Held{j, SIZE_MAX});
      ++j;
    }
  }

  // The own entries the exact pass paired alike hold their friend's keys;
  // every own entry it left, or paired with a partner split otherwise,
  // holds its own key and is taken where a friend entry has that key.
  void TakeOwn(const EntryList& own, ExactTaken& taken, LooseTaken& count, PositionPairs* pairs) {
    for (const LoosePair& pair : taken.alike) Hold(friendKeys_[pair.friends], pair.own);
    std::vector<bool> keyed = taken.ownLeft;
    for (const size_t i : taken.splitOtherwise) keyed[i] = true;
    size_t i = 0;
    for (const EntryView entry : own) {
      if (keyed[i]) TakeOwnEntry(i, Hold(LooseKey(entry.artist, entry.song), i), taken, count, pairs);
      ++i;
    }
  }

  // Every friend entry left whose key an own entry holds is taken.
  void TakeFriends(ExactTaken& taken, LooseTaken& count, PositionPairs* pairs) const {
    for (size_t j = 0; j < friendKeys_.size(); ++j) {
      if (!taken.friendLeft[j] || friendKeys_[j].empty()) continue;
      const Held& held = byKey_.find(friendKeys_[j])->second;
      if (held.holder == SIZE_MAX) continue;
      taken.friendLeft[j] = false;
      ++count.friends;
      if (pairs != nullptr) pairs->push_back({held.holder, j});
    }
  }

 private:
  struct Held {
    size_t firstFriend = 0;
    size_t holder = SIZE_MAX;
  };

  // The friend key's entry, now held by own entry i where none before it
  // holds it; null where no friend entry has the key.
  Held* Hold(const std::string& key, size_t i) {
    const auto found = key.empty() ? byKey_.end() : byKey_.find(key);
    if (found == byKey_.end()) return nullptr;
    found->second.holder = std::min(found->second.holder, i);
    return &found->second;
  }

  static void TakeOwnEntry(size_t i, const Held* held, ExactTaken& taken, LooseTaken& count, PositionPairs* pairs) {
    if (held == nullptr || !taken.ownLeft[i]) return;
    taken.ownLeft[i] = false;
    ++count.own;
    if (pairs != nullptr) pairs->push_back({i, held->firstFriend});
  }

  std::unordered_map<std::string, Held> byKey_;
  std::vector<std::string> friendKeys_;
};

void TakeLooselyInHugeLists(const EntryList& own, const EntryList& friends, ExactTaken& taken, LooseTaken& count,
                            PositionPairs* pairs) {
  HugeListKeys keys(friends);
  keys.TakeOwn(own, taken, count, pairs);
  keys.TakeFriends(taken, count, pairs);
}

// The friend's keys, into `keys`, made on the other threads while this one
// runs the exact pass; one after the other where no thread is to spare. A
// failure in making them is thrown here.
void MakeKeysBesideExactPass(const EntryList& friends, int threads, const std::function<void()>& exactPass,
                             std::optional<FriendKeys>& keys) {
  std::exception_ptr failure;
  std::jthread maker;
  try {
    maker = std::jthread([&] {
      try {
        keys.emplace(friends, std::max(1, threads - 1));
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: one after the other.
  }
  exactPass();
  if (maker.joinable()) {
    maker.join();
  } else {
    keys.emplace(friends, threads);
  }
  if (failure) std::rethrow_exception(failure);
}

// The loose pass through the table of the friend's keys: the own entries
// that hold a friend key, then the friend entries whose key is held.
void TakeLooselyThroughTable(const EntryList& own, FriendKeys& keys, int threads, ExactTaken& taken,
                             LooseTaken& count, PositionPairs* pairs) {
  keys.Index(threads);
  std::vector<bool> keyed = taken.ownLeft;
  for (const size_t i : taken.splitOtherwise) keyed[i] = true;
  HoldOwnKeys(own, taken.alike, keyed, taken.ownLeft, keys, threads, [&](size_t i, size_t j) {
    taken.ownLeft[i] = false;
    ++count.own;
    if (pairs != nullptr) pairs->push_back({i, j});
  });
  ForEachHeldFriend(taken.friendLeft, keys, threads, [&](size_t i, size_t j) {
    taken.friendLeft[j] = false;
    ++count.friends;
    if (pairs != nullptr) pairs->push_back({i, j});
  });
}

// The pairs from `firstNew` on: the own entries' pairs come in order, the
// friend entries' (after the first `ownPairs`) in the order of the friend
// entries; an own entry and the friend entry it was shown with may each
// have taken the other: that pair is shown once.
void MergePairs(PositionPairs& pairs, size_t firstNew, size_t ownPairs) {
  const auto first = pairs.begin() + static_cast<std::ptrdiff_t>(firstNew);
  const auto friendPairs = first + static_cast<std::ptrdiff_t>(ownPairs);
  std::sort(friendPairs, pairs.end());
  std::inplace_merge(first, friendPairs, pairs.end());
  pairs.erase(std::unique(first, pairs.end()), pairs.end());
}

}  // namespace

LooseTaken TakeLooselyAfter(const EntryList& own, const EntryList& friends, const std::function<void()>& exactPass,
                            ExactTaken& taken, PositionPairs* pairs) {
  const int threads = ThreadsFor(std::max(own.size(), friends.size()));
  const bool huge = std::max(own.size(), friends.size()) >= std::numeric_limits<uint32_t>::max();
  std::optional<FriendKeys> keys;
  if (!huge && !own.empty() && !friends.empty())
    MakeKeysBesideExactPass(friends, threads, exactPass, keys);
  else
    exactPass();
  LooseTaken count;
  if (own.empty() || friends.empty()) return count;
  const size_t firstNew = pairs != nullptr ? pairs->size() : 0;
  if (huge)
    TakeLooselyInHugeLists(own, friends, taken, count, pairs);
  else
    TakeLooselyThroughTable(own, *keys, threads, taken, count, pairs);
  if (pairs != nullptr) MergePairs(*pairs, firstNew, count.own);
  return count;
}

}  // namespace tunevault
