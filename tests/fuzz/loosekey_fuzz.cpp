// libFuzzer target for the loose key.
//
// Any bytes may come in, split at the first LF into an artist and a song.
// The key must not crash or misbehave, must be the same each time, must not
// change when white space is added around either text (the name split and
// the list reader put spaces there).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare/loosekey.h"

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
  const std::string artist(input.substr(0, newline));
  const std::string song(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

  const std::string key = tunevault::LooseKey(artist, song);
  Check(tunevault::LooseKey(artist, song) == key, "the same key each time");
  Check(tunevault::LooseKey(" " + artist + " ", " " + song + "  ") == key, "white space around the texts counts");
  return 0;
}
