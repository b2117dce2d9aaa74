// libFuzzer target for find.
//
// Any bytes may come in, split at the first LF into a song's artist and a
// text to look for, and the artist at its first TAB into artist and song.
// Find must find the song exactly when every word of the text looked for
// occurs in the artist's or the song's loose letters (or when the text has
// no words), whatever shortcut it takes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare/findsongs.h"
#include "compare/sidelists.h"
#include "text/loosefind.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "property failed: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view line = input.substr(0, newline);
  const size_t tab = line.find('\t');
  const std::string artist(line.substr(0, tab));
  const std::string song(tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1));
  const std::string query(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

  const tunevault::LooseQuery words(query);
  const bool expected = words.Empty() || words.Matches(tunevault::LooseLetters(artist), tunevault::LooseLetters(song));
  const tunevault::SideLists side({{"list", tunevault::EntryList({{artist, song}}), 0}});
  const bool found = !tunevault::FindSongs(side, query).empty();
  Check(found == expected, "find finds what every word of the text finds in the artist or the song");
  return 0;
}
