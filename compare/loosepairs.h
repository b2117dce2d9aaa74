// The loose pass of a compare, after its exact pass: an entry the exact
// pass left on its side goes too when the other side holds an entry of the
// same loose key (text/loosekey.h), in any spelling, whatever else that
// side holds and whether the exact pass took it or not. An entry whose key
// is empty (nothing but white space) goes only by its exact text.
//
// The other side's keys are those of all its entries. The exact pass tells
// which own entries it took with a partner spelled alike (its texts, split
// the same way, are the partner's, and so is its key) and which with a
// partner split otherwise (artist "A - B", song "C" against "A", "B - C"),
// whose keys are made here; every other own entry taken exactly gives its
// partner's key, made anyway.
//
// The pairs the pass found, for showing side by side, come as positions in
// the two lists, sorted by own position and then friend position, each
// entry the pass took in at least one pair: an own entry with the first
// friend entry of its key, a friend entry with the first own entry of its
// key.
//
// Every entry's key is made once, on as many threads as the lists pay for:
// the friend's keys are held for the pass (their bytes and a few words
// each), the own entries' keys a batch at a time. The look-ups are shared
// out among the threads by the keys' hashes.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "listfile/entrylist.h"

namespace tunevault {

struct LoosePair {
  size_t own = 0;      // position in the own list
  size_t friends = 0;  // position in the friend's list
  bool operator==(const LoosePair&) const = default;
  auto operator<=>(const LoosePair&) const = default;
};

// The pairs a pass gives, as (own position, friend position).
using PositionPairs = std::vector<LoosePair>;

// What the exact pass of a compare as sets leaves for the loose pass: one
// flag per entry of each whole list, set for the entries it left; and the
// own entries it took, by their partners.
struct ExactTaken {
  std::vector<bool> ownLeft;
  std::vector<bool> friendLeft;
  // An own entry taken with a friend entry spelled alike: (own position,
  // friend position), one for each friend text the own side holds.
  PositionPairs alike;
  // Own entries taken with a partner whose texts split otherwise.
  std::vector<size_t> splitOtherwise;
};

struct LooseTaken {
  size_t own = 0;      // own entries the loose pass took
  size_t friends = 0;  // friend entries it took
};

// The loose pass after an exact pass, which `exactPass` runs on the calling
// thread while the friend's keys are made on the others (so every friend
// entry's key is made, once). The loose pass clears the flags of the entries
// it takes in `taken`. `pairs`, when given, receives the pairs it found.
LooseTaken TakeLooselyAfter(const EntryList& own, const EntryList& friends, const std::function<void()>& exactPass,
                            ExactTaken& taken, PositionPairs* pairs);

}  // namespace tunevault
