// The second pass of a loose compare, over what the exact pass left on each
// side.
//
// FindLoosePairs: each own entry, first to last, pairs with the first friend
// entry that has the same loose key (text/loosekey.h) and is not paired
// yet; entries pair one for one. An entry whose key is empty (nothing but
// white space) pairs with nothing. The pairs come as positions in the two
// lists given, in the order of the own entries.
//
// PairLoosely takes the paired entries out of both lists; the others keep
// their order and their texts exactly as they were.
//
// Every entry's key is made once, on as many threads as the lists pay for:
// the friend's keys are held for the pass (their bytes and a few words
// each), the own entries' keys a batch at a time. The look-ups are shared
// out among the threads by the keys' hashes, so that the entries of one key
// are still taken in list order.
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
};

// The pairs a pass gives, as (own position, friend position), in the order
// of their own entries.
using PositionPairs = std::vector<LoosePair>;

PositionPairs FindLoosePairs(const EntryList& own, const EntryList& friends);

// Returns the number of pairs, the number of entries taken out of each side;
// `pairs`, when given, receives them as FindLoosePairs gives them.
size_t PairLoosely(EntryList& own, EntryList& friends, std::vector<LoosePair>* pairs = nullptr);

// The loose pass after an exact pass, which `exactPass` runs on the calling
// thread while the friend's keys are made on the others (so every friend
// entry's key is made, once, whether the exact pass leaves it or not). The
// exact pass leaves its flags in `ownLeft` and `friendLeft`, one for each
// entry of the whole lists, set for the entries it left; the loose pass then
// clears the flags of the entries it pairs. Returns the number of pairs;
// `pairs`, when given, receives them as positions in the whole lists.
size_t PairLooselyAfter(const EntryList& own, const EntryList& friends, const std::function<void()>& exactPass,
                        std::vector<bool>& ownLeft, std::vector<bool>& friendLeft, std::vector<LoosePair>* pairs);

}  // namespace tunevault
