// Line tags: a song list in which every line carries the location tag of
// its own list, as the compare window saves a side of several lists
// (compare/sidelisttext.h), so that each entry still says which disk it is
// on once it is opened again.
//
// SplitLineTags finds such tags in a list just read: when every entry's
// song holds, at one and the same character after its start, two spaces
// and then a text of 1 to kMaxTagCharacters characters that does not begin
// with a space, and those texts are not all the same, each is its entry's
// tag. The songs then lose their tags and the spaces before them, and the
// list names its lists (SongList::listNames and listOf) by the tags, in the
// order of each one's first entry. A list in which every line carries the
// same tag has it taken off by the reader already (listfile/songlist.h);
// any other list is left as it is.
#pragma once

#include <string_view>

#include "listfile/songlist.h"

namespace tunevault {

// True when `list` held line tags, which it then names its lists by.
bool SplitLineTags(SongList& list);

// Whether a list whose first entry has this song may hold line tags: false
// when SplitLineTags leaves every list with that first entry as it is.
bool MayHoldLineTags(std::string_view firstSong);

}  // namespace tunevault
