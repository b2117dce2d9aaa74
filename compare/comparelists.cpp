#include "compare/comparelists.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/loosepairs.h"
#include "base/bytebuffer.h"

namespace tunevault {

namespace {

constexpr std::string_view kJoin = " - ";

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
// no text of its own. It has room for twice as many texts as the list has
// entries, so it never grows and a slot never moves; its memory comes from
// the system zeroed, and an all-zero slot is empty, so the memory costs
// only where slots are used: a list of a million equal lines touches one
// page of it. Large pages, where the system offers them, spare the
// processor's page cache the misses of a large table looked up at random.
class JoinedTexts {
 public:
  struct Slot {
    uint32_t hash;
    uint32_t nameLow;  // the naming entry's offset + 1; 0 in an empty slot
    uint32_t nameHigh;
    uint32_t friendsLeft;
    uint32_t ownPaired;
    bool empty() const { return nameLow == 0 && nameHigh == 0; }
    uint64_t offset() const { return (uint64_t{nameHigh} << 32 | nameLow) - 1; }
  };

  explicit JoinedTexts(const EntryList& friends)
      : friends_(friends), mask_(std::bit_ceil(2 * std::max<size_t>(8, friends.size())) - 1) {
    slots_.ReserveZeroed((mask_ + 1) * sizeof(Slot));
  }

  static uint32_t Hash(std::string_view text) {
    const size_t h = std::hash<std::string_view>{}(text);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }

  // Asks for the memory where a text of this hash is looked up, and once
  // that is there, for the text that the slot names.
  void Prefetch(uint32_t hash) const { __builtin_prefetch(&At(hash & mask_)); }
  void PrefetchText(uint32_t hash) const {
    const Slot& slot = At(hash & mask_);
    if (!slot.empty()) __builtin_prefetch(friends_.BytesAt(slot.offset()));
  }

  // The slot of `joined`, made when there is none; its number in `index`.
  Slot& Add(std::string_view joined, uint32_t hash, uint64_t offset, size_t& index) {
    Slot& slot = Probe(joined, hash, index);
    if (slot.empty()) {
      slot.hash = hash;
      slot.nameLow = static_cast<uint32_t>(offset + 1);
      slot.nameHigh = static_cast<uint32_t>((offset + 1) >> 32);
    }
    return slot;
  }

  Slot* Find(std::string_view joined, uint32_t hash) {
    size_t index;
    Slot& slot = Probe(joined, hash, index);
    return slot.empty() ? nullptr : &slot;
  }

  Slot& operator[](size_t index) { return At(index); }

 private:
  Slot& At(size_t i) { return reinterpret_cast<Slot*>(slots_.data())[i]; }
  const Slot& At(size_t i) const { return reinterpret_cast<const Slot*>(slots_.data())[i]; }

  // The slot holding `joined`, or the empty slot where it belongs. The
  // table is never more than half full, so an empty slot ends every probe.
  Slot& Probe(std::string_view joined, uint32_t hash, size_t& index) {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = At(i);
      if (slot.empty() || (slot.hash == hash && JoinsTo(friends_.AtOffset(slot.offset()), joined))) {
        index = i;
        return slot;
      }
    }
  }

  const EntryList& friends_;
  size_t mask_;
  ByteBuffer slots_;
};

// Calls fn(position, offset, joined, hash) for every entry of the list, in
// order. The entries go through a pipeline: each one's text is joined and
// hashed and the table's memory for it asked for first; 16 entries later,
// the text its slot names is asked for; 16 more later, it is handed on. So
// the misses of many look-ups overlap instead of coming one after another.
template <class Fn>
void ForEachJoined(const EntryList& list, const JoinedTexts& texts, const Fn& fn) {
  constexpr size_t kStep = 16;
  constexpr size_t kRing = 2 * kStep;
  struct Pending {
    size_t position = 0;
    uint64_t offset = 0;
    uint32_t hash = 0;
    std::string joined;
  };
  std::vector<Pending> ring(kRing);
  size_t taken = 0;  // entries joined so far
  size_t handed = 0;
  const auto handOn = [&] {
    const Pending& p = ring[handed++ % kRing];
    fn(p.position, p.offset, std::string_view(p.joined), p.hash);
  };
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (taken - handed == kRing) handOn();
    Pending& p = ring[taken % kRing];
    const EntryView entry = *it;
    p.joined.assign(entry.artist).append(kJoin).append(entry.song);
    p.hash = JoinedTexts::Hash(p.joined);
    p.position = taken++;
    p.offset = it.offset();
    texts.Prefetch(p.hash);
    if (taken > kStep) texts.PrefetchText(ring[(taken - 1 - kStep) % kRing].hash);
  }
  while (handed < taken) handOn();
}

// The exact pass: which entries it leaves on each side. One for one, the
// first k own entries of a text pair with its first k friend entries; as
// sets, every entry of a text the other side holds goes. As sets, and when
// `partners` is asked for, it also says which own entries it took with a
// partner spelled alike (the friend text's first entry) and which with one
// whose texts split otherwise.
//
// As sets, a slot's friendsLeft holds flags (kOwnHolds, kSeen) and its
// ownPaired the first own entry spelled as the text's first friend entry,
// as position + 1.
constexpr uint32_t kOwnHolds = 1;  // an own entry has the text
constexpr uint32_t kSeen = 2;      // the last pass has met the text's first friend entry

class ExactPass {
 public:
  ExactPass(const EntryList& own, const EntryList& friends, Pairing pairing, bool partners)
      : own_(own), friends_(friends), sets_(pairing == Pairing::kSets), partners_(partners), texts_(friends),
        ownKept_(own.size(), false) {}

  ExactTaken Run() {
    AddFriends();
    size_t pairs = 0;
    ForEachJoined(own_, texts_, [&](size_t position, uint64_t offset, std::string_view joined, uint32_t hash) {
      pairs += MeetOwn(position, offset, joined, hash) ? 1 : 0;
    });
    TakeFriends(pairs);
    taken_.ownLeft = std::move(ownKept_);
    return std::move(taken_);
  }

 private:
  // Every friend text gets its slot, one for one counting its entries.
  // Each friend entry's slot is kept, for the last pass, when the entries
  // are long enough that four bytes more each are little beside their
  // texts.
  void AddFriends() {
    if (friends_.MemoryBytes() >= 16 * friends_.size()) slotOf_.resize(friends_.size());
    ForEachJoined(friends_, texts_, [this](size_t position, uint64_t offset, std::string_view joined, uint32_t hash) {
      size_t index;
      JoinedTexts::Slot& slot = texts_.Add(joined, hash, offset, index);
      if (!sets_) ++slot.friendsLeft;
      if (!slotOf_.empty()) slotOf_[position] = static_cast<uint32_t>(index);
    });
  }

  // An own entry: kept where no friend entry (one for one: none left) has
  // its text, else paired with the text; whether it paired.
  bool MeetOwn(size_t position, uint64_t offset, std::string_view joined, uint32_t hash) {
    JoinedTexts::Slot* slot = texts_.Find(joined, hash);
    if (slot == nullptr || (!sets_ && slot->friendsLeft == 0)) {
      ownKept_[position] = true;
      return false;
    }
    if (!sets_) {
      --slot->friendsLeft;
      ++slot->ownPaired;
      return true;
    }
    slot->friendsLeft |= kOwnHolds;
    if (partners_) NotePartner(position, offset, *slot);
    return true;
  }

  // As sets, with partners asked for: whether the own entry paired with
  // one spelled alike (its artist as long as the text's first friend
  // entry's), noted in the slot, or with one whose texts split otherwise.
  // An entry too far down the list for the slot's number is keyed on its
  // own, as one split otherwise is.
  void NotePartner(size_t position, uint64_t offset, JoinedTexts::Slot& slot) {
    const bool alike = own_.AtOffset(offset).artist.size() == friends_.AtOffset(slot.offset()).artist.size();
    if (alike && position < std::numeric_limits<uint32_t>::max()) {
      if (slot.ownPaired == 0) slot.ownPaired = static_cast<uint32_t>(position + 1);
    } else {
      taken_.splitOtherwise.push_back(position);
    }
  }

  // The friend entries again, in order, when any of `pairs` own entries
  // paired.
  void TakeFriends(size_t pairs) {
    std::vector<bool> friendKept(friends_.size(), pairs == 0);
    if (pairs > 0 && !slotOf_.empty()) {
      for (size_t j = 0; j < slotOf_.size(); ++j) TakeFriend(j, texts_[slotOf_[j]], friendKept);
    } else if (pairs > 0) {
      ForEachJoined(friends_, texts_, [&](size_t position, uint64_t, std::string_view joined, uint32_t hash) {
        TakeFriend(position, *texts_.Find(joined, hash), friendKept);
      });
    }
    taken_.friendLeft = std::move(friendKept);
  }

  // One for one, a friend entry pairs when an own entry paired with its
  // text and no earlier friend entry of that text took that pair; as sets,
  // when an own entry has its text, the text's first friend entry taking
  // the partner noted.
  void TakeFriend(size_t position, JoinedTexts::Slot& slot, std::vector<bool>& friendKept) {
    if (!sets_) {
      if (slot.ownPaired > 0) {
        --slot.ownPaired;
      } else {
        friendKept[position] = true;
      }
      return;
    }
    if ((slot.friendsLeft & kOwnHolds) == 0) {
      friendKept[position] = true;
    } else if ((slot.friendsLeft & kSeen) == 0) {
      slot.friendsLeft |= kSeen;
      if (slot.ownPaired != 0) taken_.alike.push_back({size_t{slot.ownPaired} - 1, position});
    }
  }

  const EntryList& own_;
  const EntryList& friends_;
  const bool sets_;
  const bool partners_;
  JoinedTexts texts_;
  std::vector<uint32_t> slotOf_;
  std::vector<bool> ownKept_;
  ExactTaken taken_;
};

ExactTaken PairExactly(const EntryList& own, const EntryList& friends, Pairing pairing, bool partners) {
  return ExactPass(own, friends, pairing, partners).Run();
}

}  // namespace

Pairing PairingFor(Matching matching, size_t ownLists, size_t friendLists) {
  return matching == Matching::kLoose || ownLists > 1 || friendLists > 1 ? Pairing::kSets : Pairing::kOneForOne;
}

CompareResult CompareLists(const EntryList& own, const EntryList& friends, Matching matching, Pairing pairing,
                           std::vector<LoosePair>* loosePairs) {
  const bool loose = matching == Matching::kLoose;
  if (loose) pairing = Pairing::kSets;
  ExactTaken taken;
  const auto exactPass = [&] { taken = PairExactly(own, friends, pairing, loose); };
  CompareResult result;
  result.pairing = pairing;
  LooseTaken looselyTaken;
  if (loose) {
    // The exact pass's table is gone before the loose pass builds its own.
    looselyTaken = TakeLooselyAfter(own, friends, exactPass, taken, loosePairs);
  } else {
    exactPass();
  }
  result.ownLeft = own.Kept(taken.ownLeft);
  result.friendLeft = friends.Kept(taken.friendLeft);
  result.ownPaired = own.size() - result.ownLeft.size();
  result.friendPaired = friends.size() - result.friendLeft.size();
  result.ownLoosely = looselyTaken.own;
  result.friendLoosely = looselyTaken.friends;
  return result;
}

}  // namespace tunevault
