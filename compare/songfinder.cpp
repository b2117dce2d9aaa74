#include "compare/songfinder.h"

#include <algorithm>
#include <string>

#include "text/quickletters.h"

namespace tunevault {
namespace {

// The letters of the artist and the song being looked at, kept from song
// to song by each thread.
struct Letters {
  std::string artist, song;
};
thread_local Letters letters;

}  // namespace

SongFinder::SongFinder(std::string_view text) : query_(text), quick_(query_.Ascii()) {}

bool SongFinder::Finds(EntryView entry) const {
  if (query_.Empty()) return true;
  const auto write = [this](std::string_view field, std::string& out) {
    if (!quick_ || !QuickLetters(field, out)) out = LooseLetters(field);
  };
  Letters& mine = letters;
  write(entry.artist, mine.artist);
  // Most texts that find a song find it in its artist alone.
  const std::vector<std::string>& words = query_.Words();
  if (std::all_of(words.begin(), words.end(),
                  [&](const std::string& word) { return mine.artist.find(word) != std::string::npos; }))
    return true;
  write(entry.song, mine.song);
  return query_.Matches(mine.artist, mine.song);
}

}  // namespace tunevault
