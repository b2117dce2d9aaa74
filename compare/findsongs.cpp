#include "compare/findsongs.h"

#include <algorithm>
#include <vector>

#include "base/parallelparts.h"
#include "compare/songfinder.h"

namespace tunevault {

std::vector<size_t> FindSongs(const SideLists& side, std::string_view text) {
  const SongFinder finder(text);

  // Each thread looks through a share of the side's positions, walking
  // the lists' own entries from where its share begins: nothing is copied.
  const size_t total = side.size();
  const int parts = PartsFor(total);
  std::vector<std::vector<size_t>> partFound(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    const auto [begin, end] = PartRange(total, parts, part);
    std::vector<size_t>& mine = partFound[static_cast<size_t>(part)];
    size_t first = 0;  // the side's position of the current list's first entry
    for (const NamedList& list : side.Lists()) {
      const size_t last = first + list.entries.size();
      if (begin < last && first < end) {
        size_t position = std::max(begin, first);
        const size_t stop = std::min(end, last);
        for (auto it = list.entries.IteratorAt(position - first); position < stop; ++it, ++position)
          if (finder.Finds(*it)) mine.push_back(position);
      }
      first = last;
    }
  });
  std::vector<size_t> found;
  size_t count = 0;
  for (const std::vector<size_t>& some : partFound) count += some.size();
  found.reserve(count);
  for (const std::vector<size_t>& some : partFound) found.insert(found.end(), some.begin(), some.end());
  return found;
}

}  // namespace tunevault
