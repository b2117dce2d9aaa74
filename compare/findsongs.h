// FindSongs: the entries of a side whose artist or song holds a text, as
// `tunevault-cli find` looks for them and the grids' find field does.
//
// The text and each artist and song are folded as a loose compare folds
// them (LooseFold, text/loosekey.h), so "bjork" finds "Björk" and
// "ac dc" finds "AC/DC". A text that folds to nothing (empty, or only white
// space) finds every entry. The entries are looked through on several
// threads for a large side; the positions come back in the side's order.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "compare/sidelists.h"

namespace tunevault {

std::vector<size_t> FindSongs(const SideLists& side, std::string_view text);

}  // namespace tunevault
