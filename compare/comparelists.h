// CompareLists: removes the songs two lists share.
//
// Each own entry pairs with the first friend entry that has the same artist
// and song bytes (case and every space count) and is not paired yet; equal
// entries pair one for one. What is left on each side keeps its order and
// its texts.
#pragma once

#include <span>
#include <vector>

#include "listfile/songlist.h"

namespace tunevault {

struct CompareResult {
  std::vector<SongEntry> ownLeft;
  std::vector<SongEntry> friendLeft;
};

CompareResult CompareLists(std::span<const SongEntry> own, std::span<const SongEntry> friends);

}  // namespace tunevault
