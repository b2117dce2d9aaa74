#include "compare/comparelists.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compare/loosepairs.h"

namespace tunevault {

namespace {

constexpr std::string_view kJoin = " - ";
// Positions are 32-bit, as the windows' row numbers are, which keeps a slot
// at 12 bytes.
using Position = uint32_t;
constexpr Position kNone = UINT32_MAX;

void AppendJoined(std::string& out, const SongEntry& entry) {
  out.append(entry.artist);
  out.append(kJoin);
  out.append(entry.song);
}

// The friend's list by joined text: for every distinct text, its unpaired
// positions in increasing order. The texts lie back to back in one buffer;
// the table is open addressing with linear probing over slots that hold the
// hash, one position with that text and the first unpaired position, so a
// look-up touches one cache line in the common case. Each next unpaired
// position of a text is in `next`.
class FriendIndex {
 public:
  explicit FriendIndex(std::span<const SongEntry> friends) : next_(friends.size(), kNone) {
    size_t total = 0;
    for (const SongEntry& entry : friends) total += entry.artist.size() + kJoin.size() + entry.song.size();
    texts_.reserve(total);
    start_.reserve(friends.size() + 1);
    for (const SongEntry& entry : friends) {
      start_.push_back(texts_.size());
      AppendJoined(texts_, entry);
    }
    start_.push_back(texts_.size());

    slots_.resize(std::bit_ceil(std::max<size_t>(16, friends.size() * 2)));
    mask_ = slots_.size() - 1;
    // Backwards, so that each text's chain ends up in increasing order.
    for (Position j = static_cast<Position>(friends.size()); j-- > 0;) {
      const std::string_view text = Text(j);
      Slot& slot = Find(text, Hash(text));
      if (slot.text == kNone) {
        slot.text = j;
      } else {
        next_[j] = slot.head;
      }
      slot.head = j;
    }
  }

  // Pairs `text` with its first unpaired friend position and returns that
  // position, or kNone when no unpaired friend entry has this text.
  Position TakeFirst(std::string_view text) {
    Slot& slot = Find(text, Hash(text));
    const Position j = slot.head;
    if (j != kNone) slot.head = next_[j];
    return j;
  }

 private:
  struct Slot {
    uint32_t hash = 0;      // the text's hash, cut to 32 bits
    Position text = kNone;  // a position holding this slot's text; kNone: empty slot
    Position head = kNone;  // the first unpaired position with this text
  };

  static size_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

  std::string_view Text(Position j) const {
    return std::string_view(texts_).substr(start_[j], start_[j + 1] - start_[j]);
  }

  // The slot holding `text`, or the empty slot where it belongs. The table is
  // never more than half full, so an empty slot always ends the probe.
  Slot& Find(std::string_view text, size_t hash) {
    const auto tag = static_cast<uint32_t>(hash);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.text == kNone) {
        slot.hash = tag;
        return slot;
      }
      if (slot.hash == tag && Text(slot.text) == text) return slot;
    }
  }

  std::string texts_;
  std::vector<size_t> start_;
  std::vector<Position> next_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

}  // namespace

CompareResult CompareLists(std::span<const SongEntry> own, std::span<const SongEntry> friends, Matching matching) {
  FriendIndex index(friends);
  std::vector<bool> friendPaired(friends.size(), false);
  CompareResult result;
  result.ownLeft.reserve(own.size());
  result.friendLeft.reserve(friends.size());
  std::string ownText;
  for (const SongEntry& entry : own) {
    ownText.clear();
    AppendJoined(ownText, entry);
    const Position j = index.TakeFirst(ownText);
    if (j == kNone) {
      result.ownLeft.push_back(entry);
    } else {
      friendPaired[j] = true;
    }
  }
  for (size_t j = 0; j < friends.size(); ++j) {
    if (!friendPaired[j]) result.friendLeft.push_back(friends[j]);
  }
  if (matching == Matching::kLoose) result.looselyPaired = PairLoosely(result.ownLeft, result.friendLeft);
  result.paired = own.size() - result.ownLeft.size();
  return result;
}

}  // namespace tunevault
