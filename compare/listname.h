// ListName: the name a list goes by when several lists stand on one side
// of a compare, so each entry can say where it came from.
//
// The name is the list's location tag (the text that Save List put after
// every line, such as the name of the disk the songs are on), without the
// spaces around it; a list without one goes by its file name, without the
// folder. The tag is found again from the list's first data line: whatever
// follows the first entry's song there, past the song column, is the tag
// the reader took off every line. A list whose first line does not show
// its first entry that way (a playlist, a plain list of names, a list
// saved as UTF-16) has no tag and goes by its file name.
//
// Names are bytes, as the file system and the list give them.
#pragma once

#include <string>
#include <string_view>

#include "listfile/songlist.h"

namespace tunevault {

// The file name of `path` without its folders.
std::string_view FileNameOf(std::string_view path);

// The location tag shown on `firstLine`, the first data line of a list
// read as `list`; empty when it shows none.
std::string TagOnLine(std::string_view firstLine, const SongList& list);

// The name of the list at `path`, read as `list`. Reads the list's first
// line again; a file that cannot be read then goes by its file name.
std::string ListName(const std::string& path, const SongList& list);

}  // namespace tunevault
