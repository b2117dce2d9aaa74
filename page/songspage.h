// SongsPage: the main window's list as a web page (page/htmlpage.h): each
// row's artist, song and size as the table shows it, and the location tag
// in force as each record's list, under the counters' "N files, T Mb".
#pragma once

#include <string_view>

#include "mainlist/mainlist.h"
#include "page/htmlpage.h"

namespace tunevault {

PageContent SongsPage(const MainList& list, std::string_view tag);

}  // namespace tunevault
