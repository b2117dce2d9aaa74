// libFuzzer target for the folding that find and the filter use.
//
// Any bytes may come in, split at the first LF into a song's text and a text
// to look for. The folded text must be the same each time, hold no space at
// either end nor two in a row, and not change when white space is added
// around the text; and find must find the song exactly when its folded text
// holds the folded text looked for, whatever shortcut it takes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compare/catalogue.h"
#include "compare/findsongs.h"
#include "compare/foldtext.h"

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

  const std::string folded = tunevault::FoldText(text);
  Check(tunevault::FoldText(text) == folded, "the same folded text each time");
  Check(tunevault::FoldText(" " + text + "  ") == folded, "white space around the text counts");
  Check(folded.empty() || (folded.front() != ' ' && folded.back() != ' '), "a space at either end");
  Check(folded.find("  ") == std::string::npos, "two spaces in a row");

  const std::string foldedQuery = tunevault::FoldText(query);
  if (!foldedQuery.empty()) {
    const tunevault::Catalogue side({{"list", tunevault::EntryList({{text, ""}}), 0}});
    const bool found = !tunevault::FindSongs(side, query).empty();
    Check(found == (folded.find(foldedQuery) != std::string::npos), "find finds what the folded text holds");
  }
  return 0;
}
