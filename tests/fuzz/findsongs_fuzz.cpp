// libFuzzer target for find.
//
// Any bytes may come in, split at the first LF into a song's artist and a
// text to look for, and the artist at its first TAB into artist and song.
// Find must find the song exactly when every word of the text looked for
// occurs in the artist's or the song's loose letters (or when the text has
// no words), whatever shortcut it takes. The screen that lines of a list
// go through before they are cut must let through a line that holds the
// artist and the song, laid out as a list lays them (padding, a tag), alone
// and among other lines marked as one run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare/findsongs.h"
#include "compare/sidelists.h"
#include "text/loosefind.h"
#include "text/loosescreen.h"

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

  // The line as a list holds it, if the artist and the song hold no line
  // end, and in a run between other lines.
  if (expected && (artist + song).find_first_of("\r\n") == std::string::npos) {
    const tunevault::LooseScreen screen(words);
    const std::string listed = artist + std::string(1 + size % 11, ' ') + song + "  Cd1";
    Check(screen.MayFind(listed), "the screen lets through a line holding what is found");
    const std::string before(size % 67, 'x');
    const std::string run = before + "\r\n" + listed + (size % 2 == 0 ? "\n" : "\r\nyy");
    tunevault::LooseScreen::Marks marks;
    screen.Mark(run, marks);
    tunevault::LooseScreen::Walk walk(screen, run, marks);
    const size_t begin = before.size() + 2, end = begin + listed.size();
    (void)walk.MayFind(0, before.size(), !walk.BeyondAscii(0, before.size()));
    Check(walk.MayFind(begin, end, !walk.BeyondAscii(begin, end)), "the screen lets through such a line in a run");
  }
  return 0;
}
