// Song entries for the compare's tests: PrintTo shows an entry as
// "artist" / "song", spaces visible, so a failed comparison says which texts
// differ; RandomEntries draws a list of entries whose artists and songs are
// picked from a few given texts, so that duplicates and collisions are
// common. The same generator and seed give the same lists.
#pragma once

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "listfile/entrylist.h"

namespace tunevault {

inline void PrintTo(const SongEntry& entry, std::ostream* out) {
  *out << '"' << entry.artist << "\" / \"" << entry.song << '"';
}

namespace testing {

// `size` entries, each artist then its song picked uniformly from the texts.
inline std::vector<SongEntry> RandomEntries(std::mt19937& random, const std::vector<std::string>& artists,
                                            const std::vector<std::string>& songs, size_t size) {
  auto pick = [&random](const std::vector<std::string>& texts) {
    return texts[std::uniform_int_distribution<size_t>(0, texts.size() - 1)(random)];
  };
  std::vector<SongEntry> entries;
  for (size_t i = 0; i < size; ++i) entries.push_back({pick(artists), pick(songs)});
  return entries;
}

}  // namespace testing
}  // namespace tunevault
