// libFuzzer target for find.
//
// Any bytes may come in, split at the first LF into a song's text and a text
// to look for. Find must find the song exactly when the song's text, folded
// as a loose compare folds it, holds the text looked for, folded alike (or
// when that folds to nothing), whatever shortcut it takes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare/findsongs.h"
#include "compare/sidelists.h"
#include "text/loosekey.h"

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
  const std::string text(input.substr(0, newline));
  const std::string query(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

  const std::string folded = tunevault::LooseFold(text);
  const std::string foldedQuery = tunevault::LooseFold(query);
  const tunevault::SideLists side({{"list", tunevault::EntryList({{text, ""}}), 0}});
  const bool found = !tunevault::FindSongs(side, query).empty();
  Check(found == (foldedQuery.empty() || folded.find(foldedQuery) != std::string::npos),
        "find finds what the folded text holds");
  return 0;
}
