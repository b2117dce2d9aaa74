/*
 * Reads each path in turn into a local vector of named lists and assigns `side` only after the
 * loop, so an early return leaves it alone.
 */
#include "compare/readcatalogue.h"

#include <utility>

#include "compare/listname.h"

namespace tunevault {

Status ReadCatalogue(const std::vector<std::string>& paths, Catalogue& side, std::string& failed) {
  std::vector<NamedList> lists;
  lists.reserve(paths.size());
  for (const std::string& path : paths) {
    SongList list;
    const Status status = ReadSongList(path, list);
    if (!status.ok()) {
      failed = path;
      return status;
    }
    // The name is made first, while `list` still holds its entries.
    std::string name = ListName(path, list);
    lists.push_back({std::move(name), std::move(list.entries), list.width, path, list.skippedLines});
  }
  side = Catalogue(std::move(lists));
  return {};
}

}  // namespace tunevault
