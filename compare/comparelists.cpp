#include "compare/comparelists.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/loosepairs.h"

namespace tunevault {

namespace {

constexpr std::string_view kJoin = " - ";

void Join(std::string& out, EntryView entry) {
  out.assign(entry.artist);
  out.append(kJoin);
  out.append(entry.song);
}

bool JoinsTo(EntryView entry, std::string_view joined) {
  return joined.size() == entry.artist.size() + kJoin.size() + entry.song.size() && joined.starts_with(entry.artist) &&
         joined.substr(entry.artist.size(), kJoin.size()) == kJoin && joined.ends_with(entry.song);
}

// The distinct joined texts of the friend's list, each with how many of its
// friend entries are not paired yet and how many own entries paired with
// it. Pairing one for one in list order needs no more: the first k own
// entries of a text pair with its first k friend entries.
//
// Open addressing with linear probing; a slot names its text by where one
// friend entry with that text lies in the list's bytes, so the table holds
// no text of its own. It grows with the number of distinct texts, not of
// entries, so a list of a million equal lines needs one slot.
class JoinedTexts {
 public:
  struct Slot {
    uint32_t hash = 0;
    uint32_t offsetLow = 0;
    uint32_t offsetHigh = kEmpty;
    uint32_t friendsLeft = 0;
    uint32_t ownPaired = 0;
  };

  explicit JoinedTexts(const EntryList& friends) : friends_(friends), slots_(16) {}

  Slot& Add(std::string_view joined, uint64_t offset) {
    const uint32_t hash = Hash(joined);
    Slot& slot = Probe(joined, hash);
    if (slot.offsetHigh != kEmpty) return slot;
    slot.hash = hash;
    slot.offsetLow = static_cast<uint32_t>(offset);
    slot.offsetHigh = static_cast<uint32_t>(offset >> 32);
    if (++used_ * 2 > slots_.size()) return Grow(hash, joined);
    return slot;
  }

  Slot* Find(std::string_view joined) {
    Slot& slot = Probe(joined, Hash(joined));
    return slot.offsetHigh == kEmpty ? nullptr : &slot;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;

  static uint32_t Hash(std::string_view text) {
    const size_t h = std::hash<std::string_view>{}(text);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }

  // The slot holding `joined`, or the empty slot where it belongs. The
  // table is never more than half full, so an empty slot ends every probe.
  Slot& Probe(std::string_view joined, uint32_t hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.offsetHigh == kEmpty) return slot;
      if (slot.hash == hash && JoinsTo(friends_.AtOffset(uint64_t{slot.offsetHigh} << 32 | slot.offsetLow), joined))
        return slot;
    }
  }

  // Doubles the table and returns the slot of `joined`, just added.
  Slot& Grow(uint32_t hash, std::string_view joined) {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.offsetHigh == kEmpty) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].offsetHigh != kEmpty) i = (i + 1) & mask;
      slots_[i] = slot;
    }
    return Probe(joined, hash);
  }

  const EntryList& friends_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace

CompareResult CompareLists(const EntryList& own, const EntryList& friends, Matching matching) {
  JoinedTexts texts(friends);
  std::string joined;
  for (auto it = friends.begin(); it != friends.end(); ++it) {
    Join(joined, *it);
    ++texts.Add(joined, it.offset()).friendsLeft;
  }

  std::vector<bool> ownKept(own.size(), false);
  size_t position = 0;
  size_t pairs = 0;
  for (const EntryView entry : own) {
    Join(joined, entry);
    JoinedTexts::Slot* slot = texts.Find(joined);
    if (slot != nullptr && slot->friendsLeft > 0) {
      --slot->friendsLeft;
      ++slot->ownPaired;
      ++pairs;
    } else {
      ownKept[position] = true;
    }
    ++position;
  }

  std::vector<bool> friendKept(friends.size(), pairs == 0);
  if (pairs > 0) {
    position = 0;
    for (const EntryView entry : friends) {
      Join(joined, entry);
      JoinedTexts::Slot* slot = texts.Find(joined);
      if (slot->ownPaired > 0) {
        --slot->ownPaired;
      } else {
        friendKept[position] = true;
      }
      ++position;
    }
  }
  CompareResult result{own.Kept(ownKept), friends.Kept(friendKept)};
  if (matching == Matching::kLoose) result.looselyPaired = PairLoosely(result.ownLeft, result.friendLeft);
  result.paired = own.size() - result.ownLeft.size();
  return result;
}

}  // namespace tunevault
