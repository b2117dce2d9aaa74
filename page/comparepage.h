// ComparePage: a compare of two sides (compare/sidelists.h) as one web page
// (page/htmlpage.h): what is left of the own side ("Your songs your friend
// lacks") and of the friend's ("Your friend's songs you lack"), each record
// with its list, under a title that names the sides' first lists and a note
// that says what the compare found.
//
// SavePage writes a page to a file, which is replaced only once the page
// is written whole.
#pragma once

#include <string>

#include "compare/siderecords.h"
#include "compare/sidelists.h"
#include "listfile/songexport.h"
#include "listfile/songlist.h"
#include "page/htmlpage.h"

namespace tunevault {

PageContent ComparePage(const SideLists& ownLeft, const SideLists& friendLeft, const std::string& note);

Status SavePage(const std::string& path, const PageContent& page);

// Whether the file's name asks for a web page: it ends in .html or .htm,
// in any letter case.
bool NamesAPage(const std::string& path);

}  // namespace tunevault
