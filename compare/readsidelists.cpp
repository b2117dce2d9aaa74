#include "compare/readsidelists.h"

#include <utility>

#include "compare/listname.h"

namespace tunevault {

Status ReadSideLists(const std::vector<std::string>& paths, SideLists& side, std::string& failed) {
  std::vector<NamedList> lists;
  lists.reserve(paths.size());
  for (const std::string& path : paths) {
    SongList list;
    const Status status = ReadSongList(path, list);
    if (!status.ok()) {
      failed = path;
      return status;
    }
    std::string name = ListName(path, list);
    lists.push_back({std::move(name), std::move(list.entries), list.width, path, list.skippedLines});
  }
  side = SideLists(std::move(lists));
  return {};
}

}  // namespace tunevault
