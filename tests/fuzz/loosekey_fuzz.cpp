// libFuzzer target for the loose key and the fold of one text.
//
// Any bytes may come in, split at the first LF into an artist and a song.
// The key must not crash or misbehave, must be the same each time, must not
// change when white space is added around either text (the name split and
// the list reader put spaces there) nor with a track number before the
// entry as a file name holds it, must be the same through the shortcut
// for ASCII texts as through the Unicode steps, and must not change with
// the letter case of ASCII texts. The fold of a text that holds a letter or
// digit must not change when it is folded again, and must hold no capital
// ASCII letter.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/loosekey.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "property failed: %s\n", what);
    abort();
  }
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string artist(input.substr(0, newline));
  const std::string song(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

  const std::string key = tunevault::LooseKey(artist, song);
  Check(tunevault::LooseKey(artist, song) == key, "the same key each time");
  Check(tunevault::LooseKey(" " + artist + " ", " " + song + "  ") == key, "white space around the texts counts");
  Check(tunevault::LooseKeyThroughUnicode(artist, song) == key, "the shortcut for ASCII gives another key");
  std::string appended = "x";
  tunevault::AppendLooseKey(artist, song, appended);
  Check(appended == "x" + key, "an appended key differs");
  // Letter case does not count. Only for ASCII: a capital's bytes read as
  // Windows-1252 next to other bytes may no longer be UTF-8.
  const bool ascii =
      std::all_of(input.begin(), input.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) Check(tunevault::LooseKey(Upper(artist), Upper(song)) == key, "letter case counts");
  // A track number of any width before the entry as a file name holds it,
  // "10 - Artist - Song", is set aside.
  const std::string named = " " + artist + " - " + song;
  if (named.find(" - ") == artist.size() + 1 && artist.find_first_not_of(' ') != std::string::npos) {
    const std::string number = std::to_string(size % 1000);
    Check(tunevault::LooseKey(number + " ", named) == key, "a track number counts");
  }

  for (const std::string& text : {artist, song}) {
    const std::string fold = tunevault::LooseFold(text);
    // A text without letters or digits folds to itself as it stands.
    if (fold.empty() || fold.front() == '\xFF') continue;
    Check(tunevault::LooseFold(fold) == fold, "folding a fold changes it");
    Check(fold.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos, "a fold holds a capital");
  }
  return 0;
}
