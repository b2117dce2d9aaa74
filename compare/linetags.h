// Line tags: a plain song list in which every line carries the location tag
// of its own list, the form a side of several lists is saved in, so that
// each entry still says which disk it is on once it is opened again.
//
// SideListText writes the compare window's form (listfile/songlist.h) of
// a side's entries with the width V: a side of one list exactly as
// WriteCompareList writes it, with no tag. A side of several lists gets,
// after each line of that form, spaces up to one column, two past the
// longest line, and the tag of the entry's list: its name, cut to
// kMaxTagCharacters characters and without spaces around it. A side whose
// names leave a tag empty or hold a byte below a space, or that holds a
// text too long for the columns (listfile/longline.h), is written without
// tags, as a side of one list is.
//
// SplitLineTags finds such tags again in a list just read: when every
// entry's song holds, at one and the same character after its start, two
// spaces and then a text of 1 to kMaxTagCharacters characters that does not
// begin with a space, and those texts are not all the same, each is its
// entry's tag. The songs then lose their tags and the spaces before them,
// and the list names its lists (SongList::listNames and listOf) by the
// tags, in the order of each one's first entry. A list in which every line
// carries the same tag has it taken off by the reader already; any other
// list is left as it is.
#pragma once

#include <cstdint>
#include <string>

#include "compare/sidelists.h"
#include "listfile/songlist.h"

namespace tunevault {

std::string SideListText(const SideLists& lists, int32_t width);

// Writes SideListText atomically to `path`; a side of one list through
// WriteCompareList.
Status WriteSideList(const std::string& path, const SideLists& lists, int32_t width);

// True when `list` held line tags, which it then names its lists by.
bool SplitLineTags(SongList& list);

}  // namespace tunevault
