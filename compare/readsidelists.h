// ReadSideLists: opens several song list files as one side of a compare
// (compare/sidelists.h), each list under its name (compare/listname.h).
// An export whose records name their lists (listfile/songlist.h:
// SongList::listNames) gives one list for each name, its entries in their
// order, under that name (the file's name for an empty one), the lists in
// the order of their first records. So does a plain list whose every line
// carries the tag of its own list (listfile/linetags.h), one list a tag.
//
// Every list is read whole before the side is made; the first that cannot
// be read ends it with its message, `failed` naming its path, and `side`
// stays as it was.
#pragma once

#include <string>
#include <vector>

#include "compare/sidelists.h"
#include "listfile/songlist.h"

namespace tunevault {

Status ReadSideLists(const std::vector<std::string>& paths, SideLists& side, std::string& failed);

// The lists that the file at `path`, read as `list`, gives a side, added
// after `lists`; the entries are moved out of `list`.
void AddSideLists(const std::string& path, SongList& list, std::vector<NamedList>& lists);

}  // namespace tunevault
