// Sides of several lists for the compare's tests: Side makes one from
// named lists of entries, Listed shows its entries with their lists as
// "artist/song@list", and TempFolder is a folder of the test's own under
// /tmp, removed with everything in it when it goes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "compare/sidelists.h"
#include "listfile/entrylist.h"

namespace tunevault {
namespace testing {

inline std::vector<std::string> Listed(const SideLists& side) {
  std::vector<std::string> out;
  for (size_t i = 0; i < side.size(); ++i)
    out.push_back(std::string(side[i].artist) + "/" + std::string(side[i].song) + "@" +
                  std::string(side.ListNameAt(i)));
  return out;
}

inline SideLists Side(std::vector<std::pair<std::string, std::vector<SongEntry>>> lists, int32_t width = 8) {
  std::vector<NamedList> named;
  for (auto& [name, entries] : lists) named.push_back({name, EntryList(entries), width});
  return SideLists(std::move(named));
}

class TempFolder {
 public:
  TempFolder() {
    char dir[] = "/tmp/tunevault-sides-XXXXXX";
    path_ = ::mkdtemp(dir);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testing
}  // namespace tunevault
