// FindSongs: the entries of a side whose artist or song holds a text, as
// the filter and `tunevault-cli find` look for them.
//
// The text and each artist and song are folded (compare/foldtext.h), so
// "bjork" finds "Björk" and "ac dc" finds "AC/DC". A text that folds to
// nothing (only punctuation or spaces, such as "!!!") is looked for as it
// stands, byte for byte. The entries are looked through on several threads
// for a large side; the positions come back in the side's order.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "compare/catalogue.h"

namespace tunevault {

std::vector<size_t> FindSongs(const Catalogue& side, std::string_view text);

}  // namespace tunevault
