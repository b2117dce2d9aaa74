#include "compare/findsongs.h"

#include <array>
#include <string>

#include "compare/loosekey.h"
#include "base/parallelparts.h"

namespace tunevault {
namespace {

constexpr std::array<char, 128> kLower = [] {
  std::array<char, 128> lower{};
  for (int c = 0; c < 128; ++c) lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}();

// The longest word of a folded text that is all ASCII; empty otherwise.
std::string_view LongestAsciiWord(std::string_view folded) {
  std::string_view longest;
  for (size_t begin = 0; begin < folded.size();) {
    size_t end = folded.find(' ', begin);
    if (end == std::string_view::npos) end = folded.size();
    if (end - begin > longest.size()) longest = folded.substr(begin, end - begin);
    begin = end + 1;
  }
  for (const char c : folded)
    if (static_cast<unsigned char>(c) >= 0x80) return {};
  return longest;
}

// Whether a field may hold a folded text whose longest word is `word`. An
// ASCII field folds to its runs of letters and digits in lower case, "&"
// and "+" to the word "and": so one without "&" and "+" can only when its
// lower-case form holds the word. A field with other bytes may always.
// Most fields are ASCII and most do not hold the word, so most are never
// folded.
bool MayHold(std::string_view field, std::string_view word, std::string& lower) {
  lower.resize(field.size());
  unsigned char any = 0;
  bool joins = false;
  for (size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    any |= c;
    joins = joins || c == '&' || c == '+';
    lower[i] = kLower[c & 0x7F];
  }
  return (any & 0x80) != 0 || joins || lower.find(word) != std::string::npos;
}

// Whether the fold of ASCII texts is still the one MayHold relies on; when
// it is not, every field is folded.
bool AsciiFoldAsExpected() {
  static const bool expected = LooseFold("Ab-c1 & D+e") == "ab c1 and d and e" && LooseFold("x") == "x";
  return expected;
}

}  // namespace

std::vector<size_t> FindSongs(const Catalogue& side, std::string_view text) {
  const std::string query = LooseFold(text);
  const std::string_view word = AsciiFoldAsExpected() ? LongestAsciiWord(query) : std::string_view();
  struct Scratch {
    std::string lower;
  };
  const auto holds = [&](std::string_view field, Scratch& scratch) {
    if (!word.empty() && !MayHold(field, word, scratch.lower)) return false;
    return LooseFold(field).find(query) != std::string::npos;
  };
  // A text that folds to nothing finds every entry, as the grids' find does.
  const auto matches = [&](EntryView entry, Scratch& scratch) {
    return query.empty() || holds(entry.artist, scratch) || holds(entry.song, scratch);
  };

  // The entries go to the threads in batches small enough to stay in the
  // processor's cache, so that no copy of a whole large list is made.
  constexpr size_t kBatch = 64 * 1024;
  std::vector<size_t> found;
  std::vector<EntryView> batch;
  std::vector<std::vector<size_t>> partFound;
  const auto look = [&](size_t first) {
    const int parts = PartsFor(batch.size());
    partFound.resize(static_cast<size_t>(parts));
    RunParts(parts, [&](int part) {
      const auto [begin, end] = PartRange(batch.size(), parts, part);
      std::vector<size_t>& mine = partFound[static_cast<size_t>(part)];
      mine.clear();
      Scratch scratch;
      for (size_t i = begin; i < end; ++i)
        if (matches(batch[i], scratch)) mine.push_back(first + i);
    });
    for (const std::vector<size_t>& some : partFound) found.insert(found.end(), some.begin(), some.end());
    batch.clear();
  };
  size_t position = 0;  // the side's position of the next entry
  for (const NamedList& list : side.Lists()) {
    for (const EntryView entry : list.entries) {
      batch.push_back(entry);
      if (batch.size() == kBatch) look(position + 1 - kBatch);
      ++position;
    }
  }
  if (!batch.empty()) look(position - batch.size());
  return found;
}

}  // namespace tunevault
