#include "compare/group.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/parallelparts.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

constexpr std::string_view kJoin = " - ";
// Entries one thread takes at a time; a block never spans two lists.
constexpr size_t kBlock = 4096;
// The hashes' top bits share the songs out among this many parts, each
// found on its own.
constexpr int kPartitionBits = 8;
constexpr size_t kPartitions = size_t{1} << kPartitionBits;
// Keys that are not loose keys are set apart from every loose key's hash.
constexpr uint64_t kJoinedSalt = 0x9E3779B97F4A7C15ull;

// 64-bit FNV-1a over the pieces, as if they were one text, mixed at the
// end so that its top bits spread too.
struct Hasher {
  uint64_t h = 14695981039346656037ull;
  void Add(std::string_view text) {
    for (const char c : text) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
  }
  uint64_t Mixed() const {
    uint64_t x = h;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
  }
};

size_t PartitionOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kPartitionBits)); }

// An entry's texts, kept as plainly as can be: the arrays of them are
// filled on several threads without being cleared first.
struct Flat {
  const char* artist;
  const char* song;
  uint32_t artistSize;
  uint32_t songSize;
  std::string_view Artist() const { return {artist, artistSize}; }
  std::string_view Song() const { return {song, songSize}; }
};

uint64_t JoinedHash(const Flat& entry) {
  Hasher hasher;
  hasher.Add(entry.Artist());
  hasher.Add(kJoin);
  hasher.Add(entry.Song());
  return hasher.Mixed();
}

bool SameJoined(const Flat& a, const Flat& b) {
  if (a.artistSize + a.songSize != b.artistSize + b.songSize) return false;
  if (a.artistSize == b.artistSize) return a.Artist() == b.Artist() && a.Song() == b.Song();
  std::string joinedA, joinedB;
  joinedA.append(a.Artist()).append(kJoin).append(a.Song());
  joinedB.append(b.Artist()).append(kJoin).append(b.Song());
  return joinedA == joinedB;
}

// Loose keys cost a few hundred nanoseconds each: every hardware thread
// helps. Exact hashes are light work.
int ThreadsFor(size_t entries, bool loose) {
  if (!loose) return PartsFor(entries);
  static const size_t machine = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>((entries + kBlock - 1) / kBlock, 1, machine));
}

// Runs work(item) for items 0..count-1 on `threads` threads, each taking
// the next item left.
template <typename Work>
void ForEachItem(size_t count, int threads, const Work& work) {
  std::atomic<size_t> next{0};
  RunParts(threads, [&](int) {
    for (size_t item; (item = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(item);
  });
}

template <typename T>
std::unique_ptr<T[]> Uncleared(size_t count) {
  return std::make_unique_for_overwrite<T[]>(count);
}

}  // namespace

bool SongGroup::HeldBy(size_t song, uint32_t person) const {
  for (size_t h = HoldingsBegin(song); h < holdingEnds[song]; ++h)
    if (holdings[h].person == person) return true;
  return false;
}

SongGroup GroupSongs(const std::vector<GroupPerson>& people, Matching matching) {
  const bool loose = matching == Matching::kLoose;

  // Every list of every person, one after another, and the blocks of
  // their entries.
  struct ListOf {
    const EntryList* entries;
    uint32_t person;
    uint32_t list;  // among the person's lists
    size_t from;    // its first entry among all
  };
  struct Block {
    uint32_t list;   // in `lists`
    size_t begin;    // its first entry among all
    size_t count;
  };
  std::vector<ListOf> lists;
  std::vector<size_t> personStarts;  // where each person's entries begin, and the end
  std::vector<Block> blocks;
  size_t count = 0;
  for (uint32_t p = 0; p < people.size(); ++p) {
    personStarts.push_back(count);
    const std::vector<NamedList>& own = people[p].lists.Lists();
    for (uint32_t l = 0; l < own.size(); ++l) {
      const size_t size = own[l].entries.size();
      lists.push_back({&own[l].entries, p, l, count});
      for (size_t b = 0; b < size; b += kBlock)
        blocks.push_back({static_cast<uint32_t>(lists.size() - 1), count + b, std::min(kBlock, size - b)});
      count += size;
    }
  }
  personStarts.push_back(count);

  // Each entry's texts, list, hash and (for a loose group) key; and how
  // many entries of each block fall in each partition.
  const auto entries = Uncleared<Flat>(count);
  const auto blockOf = Uncleared<uint32_t>(count);
  const auto hashes = Uncleared<uint64_t>(count);
  std::vector<uint32_t> partitionCounts(blocks.size() * kPartitions, 0);
  // Loose keys, block by block: each block's key bytes end to end, and
  // where each key ends.
  std::vector<std::string> blockKeys(loose ? blocks.size() : 0);
  const auto keyEnds = Uncleared<uint32_t>(loose ? count : 0);
  const int threads = ThreadsFor(count, loose);
  ForEachItem(blocks.size(), threads, [&](size_t b) {
    const Block& block = blocks[b];
    const ListOf& list = lists[block.list];
    auto it = list.entries->IteratorAt(block.begin - list.from);
    uint32_t* counts = partitionCounts.data() + b * kPartitions;
    std::string* keys = loose ? &blockKeys[b] : nullptr;
    for (size_t i = block.begin; i < block.begin + block.count; ++i, ++it) {
      const EntryView entry = *it;
      Flat& flat = entries[i];
      flat = {entry.artist.data(), entry.song.data(), static_cast<uint32_t>(entry.artist.size()),
              static_cast<uint32_t>(entry.song.size())};
      blockOf[i] = static_cast<uint32_t>(b);
      uint64_t hash;
      bool byKey = false;
      if (keys != nullptr) {
        const size_t before = keys->size();
        AppendLooseKey(entry.artist, entry.song, *keys);
        keyEnds[i] = static_cast<uint32_t>(keys->size());
        if (keys->size() > before) {
          Hasher hasher;
          hasher.Add(std::string_view(*keys).substr(before));
          hash = hasher.Mixed();
          byKey = true;
        }
      }
      if (!byKey) hash = JoinedHash(flat) ^ (loose ? kJoinedSalt : 0);
      hashes[i] = hash;
      ++counts[PartitionOf(hash)];
    }
  });
  const auto keyOf = [&](size_t i) {
    const size_t b = blockOf[i];
    const uint32_t begin = i == blocks[b].begin ? 0 : keyEnds[i - 1];
    return std::string_view(blockKeys[b]).substr(begin, keyEnds[i] - begin);
  };
  const auto listAt = [&](size_t i) -> const ListOf& { return lists[blocks[blockOf[i]].list]; };

  // The entries in order of their partitions, each partition in entry
  // order: block after block, each block's entries in order.
  std::vector<size_t> partitionStarts(kPartitions + 1, 0);
  std::vector<size_t> cursors(blocks.size() * kPartitions);
  {
    size_t at = 0;
    for (size_t p = 0; p < kPartitions; ++p) {
      partitionStarts[p] = at;
      for (size_t b = 0; b < blocks.size(); ++b) {
        cursors[b * kPartitions + p] = at;
        at += partitionCounts[b * kPartitions + p];
      }
    }
    partitionStarts[kPartitions] = at;
  }
  partitionCounts = {};
  // Each with its hash, so that a partition reads its entries' hashes in
  // one sweep.
  struct Placed {
    uint64_t hash;
    uint32_t entry;
  };
  const auto byPartition = Uncleared<Placed>(count);
  ForEachItem(blocks.size(), PartsFor(count), [&](size_t b) {
    size_t* cursor = cursors.data() + b * kPartitions;
    for (size_t i = blocks[b].begin; i < blocks[b].begin + blocks[b].count; ++i)
      byPartition[cursor[PartitionOf(hashes[i])]++] = {hashes[i], static_cast<uint32_t>(i)};
  });
  cursors = {};

  // Each partition's songs, found in a table of its own (open addressing,
  // slots of hash and song): a song's first entry, and its holdings in the
  // people's order, since the partition's entries come in entry order and
  // a person's entries follow each other.
  struct LocalSong {
    uint32_t first;
    uint32_t holders;
    uint32_t lastPerson;
  };
  struct LocalHolding {
    uint32_t song;   // in the partition's songs
    uint32_t entry;  // the person's first entry of it
  };
  struct Partition {
    std::vector<LocalSong> songs;
    std::vector<LocalHolding> holdings;  // in entry order
  };
  std::vector<Partition> partitions(kPartitions);
  const auto isFirst = Uncleared<uint8_t>(count);
  ForEachItem(kPartitions, PartsFor(count), [&](size_t p) {
    const size_t begin = partitionStarts[p], end = partitionStarts[p + 1];
    for (size_t k = begin; k < end; ++k) isFirst[byPartition[k].entry] = 0;
    if (begin == end) return;
    struct Slot {
      uint64_t hash;
      uint32_t song;  // + 1; 0 is a free slot
    };
    size_t capacity = 16;
    while (capacity < 2 * (end - begin)) capacity *= 2;
    std::vector<Slot> slots(capacity, Slot{0, 0});
    const size_t mask = capacity - 1;
    Partition& partition = partitions[p];
    const auto same = [&](uint32_t a, uint32_t b) {
      if (loose) {
        const std::string_view keyA = keyOf(a), keyB = keyOf(b);
        if (keyA.empty() != keyB.empty()) return false;
        if (!keyA.empty()) return keyA == keyB;
      }
      return SameJoined(entries[a], entries[b]);
    };
    for (size_t k = begin; k < end; ++k) {
      const uint32_t i = byPartition[k].entry;
      const uint64_t hash = byPartition[k].hash;
      const uint32_t person = listAt(i).person;
      for (size_t s = static_cast<size_t>(hash) & mask;; s = (s + 1) & mask) {
        Slot& slot = slots[s];
        if (slot.song == 0) {
          slot = {hash, static_cast<uint32_t>(partition.songs.size() + 1)};
          partition.songs.push_back({i, 1, person});
          partition.holdings.push_back({slot.song - 1, i});
          isFirst[i] = 1;
          break;
        }
        LocalSong& song = partition.songs[slot.song - 1];
        if (slot.hash == hash && same(song.first, i)) {
          if (song.lastPerson != person) {
            song.lastPerson = person;
            ++song.holders;
            partition.holdings.push_back({slot.song - 1, i});
          }
          break;
        }
      }
    }
  });

  // The songs numbered in the order of their first entries: block by
  // block, how many songs begin before it, then each first entry's number.
  std::vector<size_t> songsBefore(blocks.size() + 1, 0);
  ForEachItem(blocks.size(), PartsFor(count), [&](size_t b) {
    size_t firsts = 0;
    for (size_t i = blocks[b].begin; i < blocks[b].begin + blocks[b].count; ++i) firsts += isFirst[i];
    songsBefore[b + 1] = firsts;
  });
  for (size_t b = 0; b < blocks.size(); ++b) songsBefore[b + 1] += songsBefore[b];
  const size_t songs = songsBefore.back();
  const auto numberOf = Uncleared<uint32_t>(count);
  ForEachItem(blocks.size(), PartsFor(count), [&](size_t b) {
    auto number = static_cast<uint32_t>(songsBefore[b]);
    for (size_t i = blocks[b].begin; i < blocks[b].begin + blocks[b].count; ++i)
      if (isFirst[i] != 0) numberOf[i] = number++;
  });

  SongGroup group;
  group.songs.resize(songs);
  std::vector<size_t> holders(songs);
  ForEachItem(kPartitions, PartsFor(count), [&](size_t p) {
    for (const LocalSong& song : partitions[p].songs) {
      const uint32_t number = numberOf[song.first];
      const Flat& entry = entries[song.first];
      group.songs[number] = {entry.Artist(), entry.Song()};
      holders[number] = song.holders;
    }
  });
  group.holdingEnds.resize(songs);
  size_t total = 0;
  for (size_t s = 0; s < songs; ++s) {
    total += holders[s];
    group.holdingEnds[s] = total;
  }
  group.holdings.resize(total);
  std::vector<std::vector<size_t>> heldBy(kPartitions);
  ForEachItem(kPartitions, PartsFor(count), [&](size_t p) {
    const Partition& partition = partitions[p];
    std::vector<size_t> fill(partition.songs.size());
    for (size_t s = 0; s < partition.songs.size(); ++s)
      fill[s] = group.HoldingsBegin(numberOf[partition.songs[s].first]);
    std::vector<size_t>& held = heldBy[p];
    held.assign(people.size(), 0);
    for (const LocalHolding& holding : partition.holdings) {
      const ListOf& list = listAt(holding.entry);
      group.holdings[fill[holding.song]++] = {list.person, list.list, holding.entry - personStarts[list.person]};
      ++held[list.person];
    }
  });
  group.heldBy.assign(people.size(), 0);
  for (const std::vector<size_t>& held : heldBy)
    for (size_t p = 0; p < held.size(); ++p) group.heldBy[p] += held[p];
  return group;
}

std::vector<size_t> SongsLackedBy(const SongGroup& group, uint32_t person) {
  std::vector<size_t> lacked;
  for (size_t s = 0; s < group.size(); ++s)
    if (!group.HeldBy(s, person)) lacked.push_back(s);
  return lacked;
}

std::string GroupSummary(const SongGroup& group, size_t people) {
  size_t byAll = 0, byOne = 0;
  for (size_t s = 0; s < group.size(); ++s) {
    const size_t holders = group.Holders(s);
    byAll += holders == people ? 1 : 0;
    byOne += holders == 1 ? 1 : 0;
  }
  const size_t songs = group.size();
  return std::to_string(songs) + (songs == 1 ? " song, " : " songs, ") + std::to_string(people) +
         (people == 1 ? " person: " : " people: ") + std::to_string(byAll) + " held by all, " +
         std::to_string(byOne) + " by one only";
}

std::string LackedSummary(size_t lacked, const std::string& name) {
  return std::to_string(lacked) + (lacked == 1 ? " song " : " songs ") + name + " lacks, held by the others";
}

std::vector<std::string> DistinctNames(const std::vector<std::string>& names) {
  std::vector<std::string> distinct;
  std::unordered_map<std::string, int> taken;
  for (const std::string& name : names) {
    std::string base = name.empty() ? "list" : name;
    std::string candidate = base;
    for (int n = 2; taken.count(candidate) > 0; ++n) candidate = base + " (" + std::to_string(n) + ")";
    taken[candidate] = 1;
    distinct.push_back(candidate);
  }
  return distinct;
}

}  // namespace tunevault
