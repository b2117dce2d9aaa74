// FindSongs: the entries of a side that a text finds, as `tunevault-cli
// find` looks for them and the grids' find field does (text/loosefind.h):
// every word of the text in the artist or the song, in any order, as a
// loose compare reads them, so "bjork joga" finds "Björk - Jóga" and
// "ac dc" finds "AC/DC". A text of nothing but white space finds every
// entry. The entries are looked through on several threads for a large
// side; the positions come back in the side's order.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "compare/sidelists.h"

namespace tunevault {

std::vector<size_t> FindSongs(const SideLists& side, std::string_view text);

}  // namespace tunevault
