#include "compare/findsongs.h"

#include <string>

#include "compare/foldtext.h"
#include "table/parallelparts.h"

namespace tunevault {

std::vector<size_t> FindSongs(const Catalogue& side, std::string_view text) {
  const std::string query = FoldText(text);
  const bool asItStands = query.empty();
  const auto matches = [&](EntryView entry, std::string& folded) {
    if (asItStands) return entry.artist.find(text) != std::string_view::npos || entry.song.find(text) != std::string_view::npos;
    FoldTextInto(entry.artist, folded);
    if (FoldedContains(folded, query)) return true;
    FoldTextInto(entry.song, folded);
    return FoldedContains(folded, query);
  };

  std::vector<size_t> found;
  size_t first = 0;  // the side's position of the list's first entry
  for (const NamedList& list : side.Lists()) {
    const size_t count = list.entries.size();
    const int parts = PartsFor(count);
    std::vector<std::vector<size_t>> partFound(static_cast<size_t>(parts));
    if (parts == 1) {
      std::string folded;
      size_t position = first;
      for (const EntryView entry : list.entries) {
        if (matches(entry, folded)) found.push_back(position);
        ++position;
      }
    } else {
      std::vector<EntryView> entries(list.entries.begin(), list.entries.end());
      RunParts(parts, [&](int part) {
        const auto [begin, end] = PartRange(count, parts, part);
        std::string folded;
        for (size_t i = begin; i < end; ++i)
          if (matches(entries[i], folded)) partFound[static_cast<size_t>(part)].push_back(first + i);
      });
      for (const std::vector<size_t>& some : partFound) found.insert(found.end(), some.begin(), some.end());
    }
    first += count;
  }
  return found;
}

}  // namespace tunevault
