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

// The friend's keys, each distinct key with the friend entries that hold it
// and are not paired yet, first to last. The table is cut into one region
// for each thread by the keys' hashes, so that threads fill it and look up
// in it without meeting.
class FriendKeys {
 public:
  // Makes the key of every friend entry.
  FriendKeys(const EntryList& friends, int threads) {
    const std::vector<EntryList::const_iterator> starts = BlockStarts(friends);
    blocks_.resize(starts.size());
    hashes_.resize(friends.size());
    MakeKeys(starts, friends.size(), 0, starts.size(), threads, blocks_, hashes_);
  }

  // Fills the table with the keys of the entries whose flag in `left` is
  // set.
  void Index(const std::vector<bool>& left, int threads) {
    regions_.resize(static_cast<size_t>(threads));
    next_.resize(hashes_.size());
    RunParts(threads, [&](int part) {
      const auto r = static_cast<size_t>(part);
      Region& region = regions_[r];
      size_t count = 0;
      for (size_t j = 0; j < hashes_.size(); ++j) count += hashes_[j] != 0 && left[j] && RegionOf(hashes_[j]) == r;
      region.slots.resize(count + count / 2 + 8);
      // From the last entry to the first, so that each key's first entry
      // ends up at the head of its chain.
      for (size_t j = hashes_.size(); j-- > 0;) {
        const uint32_t h = hashes_[j];
        if (h == 0 || RegionOf(h) != r || !left[j]) continue;
        Slot& slot = Probe(region, h, Key(j));
        if (slot.keyOf == 0) {
          slot.check = h;
          slot.keyOf = static_cast<uint32_t>(j + 1);
        }
        next_[j] = slot.head;
        slot.head = static_cast<uint32_t>(j + 1);
      }
    });
    hashes_ = {};
  }

  // The region of a hash: from its value, as the slot within the region is
  // from the value mixed once more.
  size_t RegionOf(uint32_t h) const { return static_cast<size_t>((uint64_t{h} * regions_.size()) >> 32); }

  // The first friend entry of this key not paired yet, which is then taken,
  // as its position + 1; 0 when there is none. Only the thread of the key's
  // region may ask.
  uint32_t Take(uint32_t h, std::string_view key) {
    Slot& slot = Probe(regions_[RegionOf(h)], h, key);
    const uint32_t taken = slot.head;
    if (taken != 0) slot.head = next_[taken - 1];
    return taken;
  }

 private:
  struct Slot {
    uint32_t check = 0;  // the key's hash
    uint32_t keyOf = 0;  // a friend entry with this key, as position + 1; 0 in an empty slot
    uint32_t head = 0;   // the first friend entry not paired yet, as position + 1; 0 when none is left
  };
  struct Region {
    std::vector<Slot> slots;
  };

  std::string_view Key(size_t j) const { return blocks_[j / kBlock].Key(j % kBlock); }

  // The slot of `key`, or the empty slot where it belongs; a region always
  // has more slots than keys, so an empty slot ends every probe.
  Slot& Probe(Region& region, uint32_t h, std::string_view key) {
    const size_t size = region.slots.size();
    size_t i = static_cast<size_t>((uint64_t{h * 0x9E3779B1u} * size) >> 32);
    for (;; i = i + 1 == size ? 0 : i + 1) {
      Slot& slot = region.slots[i];
      if (slot.keyOf == 0 || (slot.check == h && Key(slot.keyOf - 1) == key)) return slot;
    }
  }

  std::vector<KeyBlock> blocks_;
  std::vector<uint32_t> hashes_;  // until the table is filled
  std::vector<uint32_t> next_;  // the next friend entry of the same key, as position + 1
  std::vector<Region> regions_;
};

// Calls found(own position, friend position) for every pair of an own entry
// whose flag in `ownLeft` is set, in the order of the own entries.
template <typename Found>
void ForEachLoosePair(const EntryList& own, const std::vector<bool>& ownLeft, FriendKeys& keys, int threads,
                      const Found& found) {
  const std::vector<EntryList::const_iterator> starts = BlockStarts(own);
  std::vector<KeyBlock> blocks;
  std::vector<uint32_t> hashes;
  std::vector<uint32_t> partner;  // of each own entry of the batch, as friend position + 1
  for (size_t first = 0; first < starts.size(); first += kOwnBatch / kBlock) {
    const size_t last = std::min(starts.size(), first + kOwnBatch / kBlock);
    const size_t begin = first * kBlock, end = std::min(own.size(), last * kBlock);
    blocks.resize(last - first);
    hashes.assign(end - begin, 0);
    MakeKeys(starts, own.size(), first, last, threads, blocks, hashes, &ownLeft);
    partner.assign(end - begin, 0);
    RunParts(threads, [&](int part) {
      for (size_t i = 0; i < hashes.size(); ++i) {
        const uint32_t h = hashes[i];
        if (h == 0 || keys.RegionOf(h) != static_cast<size_t>(part)) continue;
        partner[i] = keys.Take(h, blocks[i / kBlock].Key(i % kBlock));
      }
    });
    for (size_t i = 0; i < partner.size(); ++i)
      if (partner[i] != 0) found(begin + i, size_t{partner[i]} - 1);
  }
}

// The same, one entry after another, for a friend's list longer than the
// table's positions hold.
template <typename Found>
void ForEachLoosePairOfHugeLists(const EntryList& own, const std::vector<bool>& ownLeft, const EntryList& friends,
                                 const std::vector<bool>& friendLeft, const Found& found) {
  std::unordered_map<std::string, std::vector<size_t>> byKey;
  size_t j = 0;
  for (const EntryView entry : friends) {
    if (friendLeft[j]) {
      std::string key = LooseKey(entry.artist, entry.song);
      if (!key.empty()) byKey[std::move(key)].push_back(j);
    }
    ++j;
  }
  for (auto& [key, positions] : byKey) std::reverse(positions.begin(), positions.end());
  size_t i = 0;
  for (const EntryView entry : own) {
    if (ownLeft[i]) {
      const auto match = byKey.find(LooseKey(entry.artist, entry.song));
      if (match != byKey.end() && !match->second.empty()) {
        found(i, match->second.back());
        match->second.pop_back();
      }
    }
    ++i;
  }
}

}  // namespace

size_t PairLooselyAfter(const EntryList& own, const EntryList& friends, const std::function<void()>& exactPass,
                        std::vector<bool>& ownLeft, std::vector<bool>& friendLeft, std::vector<LoosePair>* pairs) {
  const int threads = ThreadsFor(std::max(own.size(), friends.size()));
  const bool huge = friends.size() >= std::numeric_limits<uint32_t>::max();
  std::optional<FriendKeys> keys;
  if (!huge && !own.empty() && !friends.empty()) {
    // The friend's keys on the other threads, the exact pass on this one.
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
  } else {
    exactPass();
  }
  size_t count = 0;
  const auto take = [&](size_t i, size_t j) {
    ownLeft[i] = false;
    friendLeft[j] = false;
    ++count;
    if (pairs != nullptr) pairs->push_back({i, j});
  };
  if (own.empty() || friends.empty()) return 0;
  if (huge) {
    ForEachLoosePairOfHugeLists(own, ownLeft, friends, friendLeft, take);
  } else {
    keys->Index(friendLeft, threads);
    ForEachLoosePair(own, ownLeft, *keys, threads, take);
  }
  return count;
}

size_t PairLoosely(EntryList& own, EntryList& friends, std::vector<LoosePair>* pairs) {
  std::vector<bool> ownLeft(own.size(), true), friendLeft(friends.size(), true);
  const size_t count = PairLooselyAfter(own, friends, [] {}, ownLeft, friendLeft, pairs);
  own = own.Kept(ownLeft);
  friends = friends.Kept(friendLeft);
  return count;
}

std::vector<LoosePair> FindLoosePairs(const EntryList& own, const EntryList& friends) {
  std::vector<LoosePair> pairs;
  EntryList ownLeft = own, friendLeft = friends;
  PairLoosely(ownLeft, friendLeft, &pairs);
  return pairs;
}

}  // namespace tunevault
