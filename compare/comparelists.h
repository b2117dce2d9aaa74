// CompareLists: removes the songs two lists share, so that each side is
// left with what the other lacks.
//
// An entry is matched exactly by its joined text: artist, " - ", song, the
// same bytes (case and every space count). Matching by the joined text
// means "A - B" / "C" pairs with "A" / "B - C"; lists written from file
// names rely on the joined form, which is the file name the entry was cut
// from.
//
// Two rules say what a shared song takes away:
//  - One for one (Pairing::kOneForOne): each own entry, first to last,
//    pairs with the first friend entry of its text not paired yet, and
//    equal entries pair one for one: two equal own entries against one
//    equal friend entry leave one own entry. This is the rule of an exact
//    compare of one list against one list.
//  - As sets (Pairing::kSets): an entry stays only when no entry of the
//    other side has its text, so what the other side holds, however often,
//    is not lacking. This is the rule wherever a side holds several lists
//    (a catalogue of disks: a song on two disks is held, not lacking once)
//    and of every loose compare. PairingFor gives the rule for a compare.
//
// A loose compare (Matching::kLoose) is always one of sets: an entry also
// goes when the other side holds an entry of the same loose key, in any
// spelling (compare/loosepairs.h). The friend's loose keys are made on
// other threads while the exact pass runs, and the exact pass's table is
// gone before the loose one is filled.
//
// What is left on each side keeps its order and its own artist and song
// texts: the joined text serves only to match, so an artist holding " - "
// is never moved into the song column. The entries left share the texts of
// the lists given (EntryList::Kept): nothing is copied. The exact pass runs
// in expected linear time in the total length of both lists, with memory
// for each distinct text of the friend's list and one bit per entry.
#pragma once

#include <cstddef>

#include <vector>

#include "compare/loosepairs.h"
#include "listfile/entrylist.h"

namespace tunevault {

enum class Matching { kExact, kLoose };
enum class Pairing { kOneForOne, kSets };

// As sets when the compare is loose or either side holds several lists;
// otherwise one for one.
Pairing PairingFor(Matching matching, size_t ownLists, size_t friendLists);

struct CompareResult {
  EntryList ownLeft;
  EntryList friendLeft;
  Pairing pairing = Pairing::kOneForOne;
  size_t ownPaired = 0;      // own entries taken away: the friend's side holds them
  size_t friendPaired = 0;   // friend entries taken away; one for one, as many as own ones
  size_t ownLoosely = 0;     // of those, the entries taken only by loose key
  size_t friendLoosely = 0;
};

// `pairing` is the rule of an exact compare; a loose one is as sets.
// `loosePairs`, when given, receives the pairs the loose pass found, as
// positions in `own` and `friends` (compare/loosepairs.h).
CompareResult CompareLists(const EntryList& own, const EntryList& friends, Matching matching = Matching::kExact,
                           Pairing pairing = Pairing::kOneForOne, std::vector<LoosePair>* loosePairs = nullptr);

}  // namespace tunevault
