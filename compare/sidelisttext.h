// SideListText: the plain song list of one side of a compare, as the
// compare window's Save and tunevault-cli compare write it.
//
// It is the compare window's form (listfile/songlist.h) of the side's
// entries with the width V: a side of one list exactly as WriteCompareList
// writes it, with no tag. A side of several lists gets, after each line of
// that form, spaces up to one column, two past the longest line, and the
// tag of the entry's list: its name, cut to kMaxTagCharacters characters
// and without spaces around it; reading it again gives each entry its list
// back (listfile/linetags.h). A side whose names leave a tag empty or hold
// a byte below a space, or that holds a text too long for the columns
// (listfile/longline.h), is written without tags, as a side of one list is.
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

}  // namespace tunevault
