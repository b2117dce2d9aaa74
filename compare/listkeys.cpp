/*
 * Makes each entry's key independently, in the calling thread when one part is enough, otherwise
 * in parallel parts.
 */
#include "compare/listkeys.h"

#include "base/parallelparts.h"
#include "text/loosekey.h"

namespace tunevault {

std::vector<std::string> LooseKeys(const EntryList& list) {
  std::vector<std::string> keys(list.size());
  const int parts = PartsFor(list.size());
  if (parts == 1) {
    size_t i = 0;
    for (const EntryView entry : list) keys[i++] = LooseKey(entry.artist, entry.song);
    return keys;
  }
  // The parts need entries by index; each writes only its own range of the presized keys, so no
  // lock is needed.
  const std::vector<EntryView> entries(list.begin(), list.end());
  RunParts(parts, [&](int part) {
    const auto [begin, end] = PartRange(entries.size(), parts, part);
    for (size_t i = begin; i < end; ++i) keys[i] = LooseKey(entries[i].artist, entries[i].song);
  });
  return keys;
}

}  // namespace tunevault
