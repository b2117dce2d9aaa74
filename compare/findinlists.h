// FindInLists: the songs of list files that a text finds, as FindSongs
// (compare/findsongs.h) finds them in the side that ReadSideLists
// (compare/readsidelists.h) reads from the same files, without holding
// every list whole.
//
// A list as Tunevault's writers leave it is looked through as it is read,
// on several threads (listfile/savedlist.h: ScanSavedList): each line is
// first screened on its bytes as they stand (text/loosescreen.h), and only
// a line that passes is cut into its artist and song and looked at as find
// looks (compare/songfinder.h). Any other list is read whole and looked
// through.
//
// The side made holds, for every list that ReadSideLists would make of the
// files, in the same order and with the same name, width, path and skipped
// lines, only the entries found, in their order: its entries are those of
// the whole side at the positions FindSongs gives. On failure `failed`
// names the list that could not be read and the message is
// ReadSideLists's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compare/sidelists.h"
#include "listfile/songlist.h"

namespace tunevault {

Status FindInLists(const std::vector<std::string>& paths, std::string_view text, SideLists& found,
                   std::string& failed);

}  // namespace tunevault
