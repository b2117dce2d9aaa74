// The folders where a user's programs keep what they make for later runs,
// as the XDG base directory rules name them: $XDG_CACHE_HOME (what can be
// made again, by default ~/.cache) and $XDG_DATA_HOME (what the user keeps,
// by default ~/.local/share). A variable that is set but empty, or holds a
// relative path, counts as not set. Each gives the folder for this program:
// "<base>/tunevault"; empty when neither the variable nor $HOME says where.
#pragma once

#include <string>

namespace tunevault {

std::string UserCacheFolder();
std::string UserDataFolder();

// Makes `folder` and the folders above it that are missing (mode 0700 for
// those made). Returns 0 or the errno of the first that could not be made.
int MakeFolders(const std::string& folder);

}  // namespace tunevault
