#include "compare/group.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/parallelparts.h"
#include "compare/songhash.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

// Entries one thread takes at a time; a block never spans two lists.
constexpr size_t kBlock = 4096;
// The hashes' top bits share the songs out among this many parts, each
// found on its own.
constexpr int kPartBits = 8;
constexpr size_t kParts = size_t{1} << kPartBits;
constexpr uint32_t kNobody = UINT32_MAX;
// How many items ahead a loop over items asks for the memory it will read.
constexpr ptrdiff_t kAhead = 16;

size_t PartOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kPartBits)); }

template <typename T>
std::unique_ptr<T[]> Uncleared(size_t count) {
  return std::make_unique_for_overwrite<T[]>(count);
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

// An entry's texts, kept as plainly as can be: arrays of them are filled
// on several threads without being cleared first.
struct Flat {
  const char* artist;
  const char* song;
  uint32_t artistSize;
  uint32_t songSize;

  static Flat Of(EntryView entry) {
    return {entry.artist.data(), entry.song.data(), static_cast<uint32_t>(entry.artist.size()),
            static_cast<uint32_t>(entry.song.size())};
  }
  EntryView View() const { return {{artist, artistSize}, {song, songSize}}; }
};

// Every list of every person, end to end, and the blocks of their entries.
// An entry is known by its number: its place among all the entries.
struct Layout {
  struct List {
    const EntryList* entries;
    uint32_t person;
    uint32_t list;  // among the person's lists
    size_t from;    // its first entry's number
  };
  struct Block {
    uint32_t list;  // in `lists`
    size_t begin;   // its first entry's number
    size_t count;
  };
  std::vector<List> lists;
  std::vector<Block> blocks;
  std::vector<size_t> personStarts;  // each person's first entry's number, then the count
  size_t count = 0;

  // Calls visit(number, entry) for each entry of block `b`, in order.
  template <typename Visit>
  void ForEachEntry(size_t b, const Visit& visit) const {
    const Block& block = blocks[b];
    const List& list = lists[block.list];
    auto it = list.entries->IteratorAt(block.begin - list.from);
    for (size_t i = block.begin; i < block.begin + block.count; ++i, ++it) visit(i, *it);
  }
};

Layout LayOut(const std::vector<GroupPerson>& people) {
  Layout layout;
  for (uint32_t p = 0; p < people.size(); ++p) {
    layout.personStarts.push_back(layout.count);
    const std::vector<NamedList>& own = people[p].lists.Lists();
    for (uint32_t l = 0; l < own.size(); ++l) {
      const size_t size = own[l].entries.size();
      const auto list = static_cast<uint32_t>(layout.lists.size());
      layout.lists.push_back({&own[l].entries, p, l, layout.count});
      for (size_t b = 0; b < size; b += kBlock)
        layout.blocks.push_back({list, layout.count + b, std::min(kBlock, size - b)});
      layout.count += size;
    }
  }
  layout.personStarts.push_back(layout.count);
  return layout;
}

// Where each of several sources of items puts its items of each part, the
// parts one after another, each part's items source after source:
// `counts` holds how many items each source has of each part (source after
// source, kParts each) and becomes where the source's first item of the
// part goes; `starts` becomes where each part begins, then the total.
void PartCursors(std::vector<size_t>& counts, size_t sources, std::vector<size_t>& starts) {
  starts.assign(kParts + 1, 0);
  size_t at = 0;
  for (size_t p = 0; p < kParts; ++p) {
    starts[p] = at;
    for (size_t s = 0; s < sources; ++s) {
      const size_t count = counts[s * kParts + p];
      counts[s * kParts + p] = at;
      at += count;
    }
  }
  starts[kParts] = at;
}

// An entry in its part, with what finding its song needs.
struct Placed {
  uint64_t hash;  // of its joined text
  Flat text;
  uint32_t entry;  // its number
  uint32_t list;   // in Layout::lists
};

// The entries in the order of their parts, each part's in entry order.
struct Placement {
  std::unique_ptr<Placed[]> entries;
  std::vector<size_t> starts;  // where each part begins, then the count
};

// Hashes every entry's joined text and places it in its part: hashing and
// placing are each shared out among threads block by block.
Placement PlaceEntries(const Layout& layout) {
  const size_t blocks = layout.blocks.size();
  const int threads = PartsFor(layout.count);
  const auto hashes = Uncleared<uint64_t>(layout.count);
  std::vector<size_t> cursors(blocks * kParts, 0);
  ForEachItem(blocks, threads, [&](size_t b) {
    size_t* counts = cursors.data() + b * kParts;
    layout.ForEachEntry(b, [&](size_t i, EntryView entry) {
      hashes[i] = JoinedHash(entry);
      ++counts[PartOf(hashes[i])];
    });
  });
  Placement placement;
  PartCursors(cursors, blocks, placement.starts);
  placement.entries = Uncleared<Placed>(layout.count);
  ForEachItem(blocks, threads, [&](size_t b) {
    size_t* cursor = cursors.data() + b * kParts;
    const uint32_t list = layout.blocks[b].list;
    layout.ForEachEntry(b, [&](size_t i, EntryView entry) {
      placement.entries[cursor[PartOf(hashes[i])]++] = {hashes[i], Flat::Of(entry), static_cast<uint32_t>(i), list};
    });
  });
  return placement;
}

// A song found in one part: its first entry and how many people hold it.
struct Found {
  Flat text;       // its first entry's
  uint32_t first;  // its first entry's number
  uint32_t holders;
  uint32_t lastPerson;  // while finding: the last person met holding it
};

// That a person holds a song of a part: the person's first entry of it.
struct FoundHolding {
  uint32_t song;  // in the part's songs
  uint32_t entry;
  uint32_t list;  // in Layout::lists
};

// The songs of one part, in the order of their first entries, and their
// holdings, each song's in the people's order.
struct Part {
  std::vector<Found> songs;
  std::vector<FoundHolding> holdings;
};

// The songs of a part by their hashes: open addressing, a slot for each
// of at least twice as many items as the part has. A slot holds 32 bits of
// a song's hash (below those that name the part) and its place among the
// part's songs, plus 1 (0 is a free slot). Each thread keeps its slots for
// every part it takes.
class SongSlots {
 public:
  static SongSlots& OfThisThread() {
    thread_local SongSlots slots;
    return slots;
  }

  // Frees every slot, for a part of `items` items.
  void Clear(size_t items) {
    size_t capacity = 16;
    while (capacity < 2 * items) capacity *= 2;
    if (slots_.size() < capacity) slots_.resize(capacity);
    std::fill_n(slots_.begin(), capacity, Slot{0, 0});
    mask_ = capacity - 1;
  }

  // Asks for the memory of the first slot of `hash` ahead of time.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[static_cast<size_t>(hash) & mask_]); }
  // The first song of the tag of `hash`, else none: the song `hash` will
  // likely find, whose texts may be asked for ahead of time.
  std::optional<uint32_t> Likely(uint64_t hash) const {
    const auto tag = static_cast<uint32_t>(hash >> (32 - kPartBits));
    for (size_t s = static_cast<size_t>(hash) & mask_; slots_[s].song != 0; s = (s + 1) & mask_)
      if (slots_[s].tag == tag) return slots_[s].song - 1;
    return std::nullopt;
  }

  // The song of `hash` for which same(song) holds; else `added`, which
  // takes a slot.
  template <typename Same>
  uint32_t Find(uint64_t hash, uint32_t added, const Same& same) {
    const auto tag = static_cast<uint32_t>(hash >> (32 - kPartBits));
    for (size_t s = static_cast<size_t>(hash) & mask_;; s = (s + 1) & mask_) {
      Slot& slot = slots_[s];
      if (slot.song == 0) {
        slot = {tag, added + 1};
        return added;
      }
      if (slot.tag == tag && same(slot.song - 1)) return slot.song - 1;
    }
  }

 private:
  struct Slot {
    uint32_t tag;
    uint32_t song;
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

// The songs of each part, found by `same(a, b)` over two entries' texts of
// one hash: a song's first entry, and its holdings in the people's order,
// since a part's entries come in entry order and a person's entries follow
// each other. Once a part's songs are found, then(p, part) is called on
// the same thread, while their texts are still near at hand.
template <typename Same, typename Then>
std::vector<Part> FindSongs(const Layout& layout, const Placement& placement, int threads, const Same& same,
                            const Then& then) {
  std::vector<Part> parts(kParts);
  ForEachItem(kParts, threads, [&](size_t p) {
    const Placed* const begin = placement.entries.get() + placement.starts[p];
    const Placed* const end = placement.entries.get() + placement.starts[p + 1];
    Part& part = parts[p];
    part.songs.reserve(static_cast<size_t>(end - begin));
    part.holdings.reserve(static_cast<size_t>(end - begin));
    SongSlots& slots = SongSlots::OfThisThread();
    slots.Clear(static_cast<size_t>(end - begin));
    for (const Placed* placed = begin; placed < end; ++placed) {
      // The texts are far apart in memory: those of entries a little ahead,
      // and of the songs they likely join, are asked for while this one is
      // found.
      if (end - placed > kAhead) {
        __builtin_prefetch(placed[kAhead].text.artist);
        slots.Prefetch(placed[kAhead].hash);
      }
      if (end - placed > kAhead / 2)
        if (const std::optional<uint32_t> likely = slots.Likely(placed[kAhead / 2].hash))
          __builtin_prefetch(part.songs[*likely].text.artist);
      const auto added = static_cast<uint32_t>(part.songs.size());
      const uint32_t s = slots.Find(placed->hash, added, [&](uint32_t song) {
        return same(part.songs[song].text.View(), placed->text.View());
      });
      if (s == added) part.songs.push_back({placed->text, placed->entry, 0, kNobody});
      Found& song = part.songs[s];
      const uint32_t person = layout.lists[placed->list].person;
      if (song.lastPerson != person) {
        song.lastPerson = person;
        ++song.holders;
        part.holdings.push_back({s, placed->entry, placed->list});
      }
    }
    then(p, part);
  });
  return parts;
}

// The loose keys of the texts of a loose group's part (each text found by
// its artist and song bytes as they stand): the keys end to end, where each
// ends, and where each text's holdings begin among the part's, once they
// stand text after text.
struct KeyedPart {
  std::string keys;
  std::vector<uint32_t> keyEnds;
  std::vector<uint64_t> hashes;         // SongHash of each text
  std::vector<uint32_t> holdingStarts;  // then the count

  std::string_view Key(size_t text) const {
    const uint32_t begin = text == 0 ? 0 : keyEnds[text - 1];
    return std::string_view(keys).substr(begin, keyEnds[text] - begin);
  }
};

// Makes the loose key of each text of a part, its hash, and how many of the
// part's texts fall in each part of the spellings; and puts the part's
// holdings text after text, each text's still in the people's order.
void KeyTexts(Part& part, KeyedPart& keyed, size_t* counts) {
  const size_t texts = part.songs.size();
  keyed.keyEnds.resize(texts);
  keyed.hashes.resize(texts);
  // A key is seldom longer than its texts: room for them all at once
  // spares growing the keys by copies.
  size_t textBytes = 0;
  for (const Found& text : part.songs) textBytes += text.text.artistSize + text.text.songSize;
  keyed.keys.reserve(textBytes + textBytes / 8 + 64);
  for (size_t t = 0; t < texts; ++t) {
    // The texts lie far apart in the lists: those a little ahead are asked
    // for while this one is keyed.
    if (texts - t > kAhead / 2) {
      __builtin_prefetch(part.songs[t + kAhead / 2].text.artist);
      __builtin_prefetch(part.songs[t + kAhead / 2].text.song);
    }
    const EntryView text = part.songs[t].text.View();
    const size_t before = keyed.keys.size();
    AppendLooseKey(text.artist, text.song, keyed.keys);
    keyed.keyEnds[t] = static_cast<uint32_t>(keyed.keys.size());
    keyed.hashes[t] = SongHash(text, std::string_view(keyed.keys).substr(before));
    ++counts[PartOf(keyed.hashes[t])];
  }
  keyed.holdingStarts.assign(texts + 1, 0);
  for (const FoundHolding& holding : part.holdings) ++keyed.holdingStarts[holding.song + 1];
  for (size_t t = 0; t < texts; ++t) keyed.holdingStarts[t + 1] += keyed.holdingStarts[t];
  thread_local std::vector<FoundHolding> inEntryOrder;
  inEntryOrder.assign(part.holdings.begin(), part.holdings.end());
  std::vector<uint32_t> fill(keyed.holdingStarts.begin(), keyed.holdingStarts.end() - 1);
  for (const FoundHolding& holding : inEntryOrder) part.holdings[fill[holding.song]++] = holding;
}

// A text of a loose group in its part of the spellings, with what joining
// it to the others needs: its texts, its first entry, its key (in the
// keyed part of the text) and its holdings (in the part of the text).
struct Spelling {
  uint64_t hash;  // SongHash
  Flat text;
  const char* key;
  const FoundHolding* holdings;
  uint32_t keySize;
  uint32_t first;  // its first entry's number
  uint32_t holdingCount;

  std::string_view Key() const { return {key, keySize}; }
};

// The texts of a loose group, keyed, and placed in the parts of the
// spellings by their SongHash.
struct Spellings {
  std::vector<KeyedPart> keyed;  // for each part of the texts
  std::vector<size_t> cursors;   // how many texts of each part fall in each part of the spellings
  std::unique_ptr<Spelling[]> texts;
  std::vector<size_t> starts;  // where each part begins, then the count
};

// The texts as they stand of a loose group (an artist and a song of the
// same bytes), each part's keyed once it is found; on every hardware
// thread, since a key costs some hundred nanoseconds and finding a text
// waits on memory.
std::vector<Part> FindKeyedTexts(const Layout& layout, Spellings& spellings) {
  static const int machine = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  spellings.keyed.resize(kParts);
  spellings.cursors.assign(kParts * kParts, 0);
  return FindSongs(layout, PlaceEntries(layout), std::clamp(static_cast<int>(layout.count / 8192), 1, machine),
                   [](EntryView a, EntryView b) { return a == b; }, [&](size_t p, Part& part) {
                     KeyTexts(part, spellings.keyed[p], spellings.cursors.data() + p * kParts);
                   });
}

// Places the keyed texts in the parts of the spellings.
void PlaceSpellings(std::vector<Part>& parts, Spellings& spellings) {
  size_t total = 0;
  for (const Part& part : parts) total += part.songs.size();
  std::vector<size_t>& cursors = spellings.cursors;
  PartCursors(cursors, kParts, spellings.starts);
  spellings.texts = Uncleared<Spelling>(total);
  ForEachItem(kParts, PartsFor(total), [&](size_t p) {
    size_t* cursor = cursors.data() + p * kParts;
    const KeyedPart& keyed = spellings.keyed[p];
    const Part& part = parts[p];
    for (uint32_t t = 0; t < part.songs.size(); ++t) {
      const Found& text = part.songs[t];
      const std::string_view key = keyed.Key(t);
      const uint32_t holdings = keyed.holdingStarts[t];
      spellings.texts[cursor[PartOf(keyed.hashes[t])]++] = {keyed.hashes[t],
                                                            text.text,
                                                            key.data(),
                                                            part.holdings.data() + holdings,
                                                            static_cast<uint32_t>(key.size()),
                                                            text.first,
                                                            keyed.holdingStarts[t + 1] - holdings};
    }
  });
}

// Which song of a part of the spellings each of its texts is: a text joins
// the song of the texts before it of the same loose key (or, both keys
// empty, of the same joined text). `first` becomes each song's earliest
// text (of the earliest first entry).
void JoinTexts(const Spelling* texts, size_t count, std::vector<uint32_t>& songOf, std::vector<uint32_t>& first) {
  songOf.resize(count);
  first.clear();
  SongSlots& slots = SongSlots::OfThisThread();
  slots.Clear(count);
  for (uint32_t k = 0; k < count; ++k) {
    const Spelling& text = texts[k];
    if (count - k > kAhead) {
      __builtin_prefetch(texts[k + kAhead].key);
      slots.Prefetch(texts[k + kAhead].hash);
    }
    if (count - k > kAhead / 2)
      if (const std::optional<uint32_t> likely = slots.Likely(texts[k + kAhead / 2].hash))
        __builtin_prefetch(texts[first[*likely]].key);
    const auto added = static_cast<uint32_t>(first.size());
    const uint32_t s = slots.Find(text.hash, added, [&](uint32_t song) {
      const Spelling& other = texts[first[song]];
      return SameSong(other.text.View(), other.Key(), text.text.View(), text.Key());
    });
    if (s == added)
      first.push_back(k);
    else if (text.first < texts[first[s]].first)
      first[s] = k;
    songOf[k] = s;
  }
}

// The songs of a part of the spellings, each shown by its earliest text,
// its holdings the first entry of each person among its texts' holdings.
Part JoinSpellings(const Layout& layout, const Spellings& spellings, size_t p) {
  const Spelling* const texts = spellings.texts.get() + spellings.starts[p];
  const size_t count = spellings.starts[p + 1] - spellings.starts[p];
  std::vector<uint32_t> songOf, first;
  JoinTexts(texts, count, songOf, first);
  const auto songs = static_cast<uint32_t>(first.size());

  // Each song's texts together, in the order they were placed.
  std::vector<uint32_t> textStarts(songs + 1, 0);
  for (const uint32_t s : songOf) ++textStarts[s + 1];
  for (uint32_t s = 0; s < songs; ++s) textStarts[s + 1] += textStarts[s];
  std::vector<uint32_t> byText(count);
  std::vector<uint32_t> fill(textStarts.begin(), textStarts.end() - 1);
  for (uint32_t k = 0; k < count; ++k) byText[fill[songOf[k]]++] = k;

  Part part;
  part.songs.resize(songs);
  part.holdings.reserve(count);
  std::vector<FoundHolding> merged;
  for (uint32_t s = 0; s < songs; ++s) {
    merged.clear();
    for (uint32_t t = textStarts[s]; t < textStarts[s + 1]; ++t) {
      if (count - t > kAhead) __builtin_prefetch(texts[byText[t + kAhead]].holdings);
      const Spelling& text = texts[byText[t]];
      merged.insert(merged.end(), text.holdings, text.holdings + text.holdingCount);
    }
    // A person's entries of several texts: the first of them is the
    // person's holding.
    if (textStarts[s + 1] - textStarts[s] > 1)
      std::sort(merged.begin(), merged.end(),
                [](const FoundHolding& a, const FoundHolding& b) { return a.entry < b.entry; });
    uint32_t lastPerson = kNobody, holders = 0;
    for (const FoundHolding& holding : merged) {
      const uint32_t person = layout.lists[holding.list].person;
      if (person == lastPerson) continue;
      lastPerson = person;
      ++holders;
      part.holdings.push_back({s, holding.entry, holding.list});
    }
    const Spelling& earliest = texts[first[s]];
    part.songs[s] = {earliest.text, earliest.first, holders, kNobody};
  }
  return part;
}

// A loose group's songs from its texts: the texts of one loose key are one
// song, as are texts of an empty key and the same joined text.
// The texts' parts keep the holdings the songs are made from.
std::vector<Part> JoinAllSpellings(const Layout& layout, std::vector<Part>& parts, Spellings& spellings) {
  PlaceSpellings(parts, spellings);
  std::vector<Part> joined(kParts);
  ForEachItem(kParts, PartsFor(spellings.starts[kParts]),
              [&](size_t p) { joined[p] = JoinSpellings(layout, spellings, p); });
  return joined;
}

// Which entries are songs' first entries, and how many come before each:
// the numbers of their songs in the group.
class FirstEntries {
 public:
  explicit FirstEntries(size_t count) : words_((count + 63) / 64), before_(words_.size() + 1, 0) {}

  // Safe on several threads at once.
  void Mark(uint32_t entry) { words_[entry / 64].fetch_or(uint64_t{1} << (entry % 64), std::memory_order_relaxed); }
  // Once every first entry is marked.
  void Count() {
    for (size_t w = 0; w < words_.size(); ++w)
      before_[w + 1] = before_[w] + static_cast<uint32_t>(std::popcount(words_[w].load(std::memory_order_relaxed)));
  }
  size_t Total() const { return before_.back(); }
  uint32_t NumberOf(uint32_t entry) const {
    const uint64_t below = words_[entry / 64].load(std::memory_order_relaxed) & ((uint64_t{1} << (entry % 64)) - 1);
    return before_[entry / 64] + static_cast<uint32_t>(std::popcount(below));
  }

 private:
  std::vector<std::atomic<uint64_t>> words_;
  std::vector<uint32_t> before_;
};

// The group of the songs that the parts found: numbered in the order of
// their first entries, each song's holdings in the people's order.
SongGroup Gather(const Layout& layout, const std::vector<Part>& parts, size_t people) {
  const int threads = PartsFor(layout.count);
  size_t songs = 0, holdings = 0;
  for (const Part& part : parts) {
    songs += part.songs.size();
    holdings += part.holdings.size();
  }
  // The group's arrays of a large group are made (their memory handed out
  // and cleared) on threads of their own while the first entries are
  // marked; one thread would take as long as all the marking.
  SongGroup group;
  const std::function<void()> makeArrays[] = {[&] { group.songs.resize(songs); },
                                              [&] { group.holdingEnds.resize(songs); },
                                              [&] { group.holdings.resize(holdings); }};
  const int makers = songs >= kBlock * 16 ? 3 : 0;
  if (makers == 0)
    for (const std::function<void()>& make : makeArrays) make();
  FirstEntries firsts(layout.count);
  std::atomic<size_t> next{0};
  RunParts(threads + makers, [&](int part) {
    if (part > 0 && part <= makers) return makeArrays[part - 1]();
    for (size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < kParts;)
      for (const Found& song : parts[p].songs) firsts.Mark(song.first);
  });
  firsts.Count();
  ForEachItem(kParts, threads, [&](size_t p) {
    for (const Found& song : parts[p].songs) {
      const uint32_t number = firsts.NumberOf(song.first);
      group.songs[number] = song.text.View();
      group.holdingEnds[number] = song.holders;
    }
  });
  for (size_t s = 1; s < group.holdingEnds.size(); ++s) group.holdingEnds[s] += group.holdingEnds[s - 1];
  std::vector<std::vector<size_t>> heldBy(kParts, std::vector<size_t>(people, 0));
  ForEachItem(kParts, threads, [&](size_t p) {
    const Part& part = parts[p];
    std::vector<size_t> fill(part.songs.size());
    for (size_t s = 0; s < part.songs.size(); ++s) fill[s] = group.HoldingsBegin(firsts.NumberOf(part.songs[s].first));
    for (const FoundHolding& holding : part.holdings) {
      const Layout::List& list = layout.lists[holding.list];
      group.holdings[fill[holding.song]++] = {list.person, list.list, holding.entry - layout.personStarts[list.person]};
      ++heldBy[p][list.person];
    }
  });
  group.heldBy.assign(people, 0);
  for (const std::vector<size_t>& held : heldBy)
    for (size_t person = 0; person < people; ++person) group.heldBy[person] += held[person];
  return group;
}

}  // namespace

bool SongGroup::HeldBy(size_t song, uint32_t person) const {
  for (size_t h = HoldingsBegin(song); h < holdingEnds[song]; ++h)
    if (holdings[h].person == person) return true;
  return false;
}

SongGroup GroupSongs(const std::vector<GroupPerson>& people, Matching matching) {
  const Layout layout = LayOut(people);
  if (matching == Matching::kExact)
    return Gather(layout, FindSongs(layout, PlaceEntries(layout), PartsFor(layout.count), SameJoined, [](size_t, Part&) {}),
                  people.size());
  // Loosely, the texts as they stand first, then their spellings joined:
  // one loose key for each text rather than for each entry.
  Spellings spellings;
  std::vector<Part> texts = FindKeyedTexts(layout, spellings);
  return Gather(layout, JoinAllSpellings(layout, texts, spellings), people.size());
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
