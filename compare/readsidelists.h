// ReadSideLists: opens several song list files as one side of a compare
// (compare/sidelists.h), each list under its name (compare/listname.h).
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

}  // namespace tunevault
