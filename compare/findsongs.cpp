#include "compare/findsongs.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "compare/loosekey.h"
#include "base/parallelparts.h"

namespace tunevault {
namespace {

constexpr std::array<char, 128> kLower = [] {
  std::array<char, 128> lower{};
  for (int c = 0; c < 128; ++c) lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}();

// What a byte says of the field it is in: kJoins for "&" and "+", which
// fold to a word; kBeyondAscii for the bytes of other characters.
constexpr unsigned char kJoins = 1;
constexpr unsigned char kBeyondAscii = 2;
constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> classes{};
  classes['&'] = classes['+'] = kJoins;
  for (int c = 0x80; c < 0x100; ++c) classes[static_cast<size_t>(c)] = kBeyondAscii;
  return classes;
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

// What a character of two UTF-8 bytes (U+0080 to U+07FF, the accented
// letters of Latin, Greek and Cyrillic) folds to wherever it stands, found
// once by folding it between two letters: a separator, or letters (their
// ASCII bytes, every other byte as 0x80, which no ASCII word holds). A
// character whose fold depends on what stands around it (a combining mark)
// is kUnknown.
struct TwoByteFold {
  enum Kind : unsigned char { kUnknown, kSeparator, kLetters };
  Kind kind = kUnknown;
  std::string letters;
};

const std::vector<TwoByteFold>& TwoByteFolds() {
  static const std::vector<TwoByteFold> folds = [] {
    std::vector<TwoByteFold> all(0x800);
    for (unsigned c = 0x80; c < 0x800; ++c) {
      const std::string character{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      const std::string around = LooseFold("a" + character + "a");
      TwoByteFold& fold = all[c];
      if (around == "a a") {
        fold.kind = TwoByteFold::kSeparator;
      } else if (around.size() > 2 && around.front() == 'a' && around.back() == 'a' &&
                 around.find(' ') == std::string::npos) {
        fold.kind = TwoByteFold::kLetters;
        for (const char b : std::string_view(around).substr(1, around.size() - 2))
          fold.letters.push_back(static_cast<unsigned char>(b) < 0x80 ? b : '\x80');
      }
    }
    return all;
  }();
  return folds;
}

// Whether a field may hold a folded text whose longest word is `word`, an
// ASCII word. The fold keeps a field's letters and digits in order, in
// lower case, and makes everything else a separator, "&" and "+" the word
// "and": so a field made of ASCII but for "&" and "+", and of the letters
// and separators of two UTF-8 bytes, can only hold the word when its
// letters, so written out, do. Any other field may always. Most fields do
// not hold the word, so most are never folded.
bool MayHold(std::string_view field, std::string_view word, std::string& letters) {
  // Most fields are ASCII: written out in one tight loop first.
  letters.resize(field.size());
  unsigned char classes = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    classes |= kClass[c];
    letters[i] = kLower[c & 0x7F];
  }
  if (classes == 0) return letters.find(word) != std::string::npos;
  if ((classes & kJoins) != 0) return true;
  const std::vector<TwoByteFold>& folds = TwoByteFolds();
  letters.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 0x80) {
      letters.push_back(kLower[c]);
      continue;
    }
    if (c < 0xC2 || c > 0xDF || i + 1 == field.size()) return true;
    const auto next = static_cast<unsigned char>(field[i + 1]);
    if ((next & 0xC0) != 0x80) return true;
    const TwoByteFold& fold = folds[static_cast<size_t>((c & 0x1F) << 6 | (next & 0x3F))];
    if (fold.kind == TwoByteFold::kUnknown) return true;
    if (fold.kind == TwoByteFold::kSeparator)
      letters.push_back(' ');
    else
      letters.append(fold.letters);
    ++i;
  }
  return letters.find(word) != std::string::npos;
}

// Whether the fold is still the one MayHold relies on (punctuation and
// white space separate words, "&" and "+" are "and", accents drop off);
// when it is not, every field is folded.
bool FoldAsExpected() {
  static const bool expected = LooseFold("Ab-c1 & D+e") == "ab c1 and d and e" && LooseFold("x") == "x" &&
                               LooseFold("can't o.k. a/b") == "can t o k a b" &&
                               LooseFold("Bj\xC3\xB6rk Caf\xC3\xA9") == "bjork cafe";
  return expected;
}

}  // namespace

std::vector<size_t> FindSongs(const Catalogue& side, std::string_view text) {
  const std::string query = LooseFold(text);
  const std::string_view word = FoldAsExpected() ? LongestAsciiWord(query) : std::string_view();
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

  // Each thread looks through a share of the side's positions, walking
  // the lists' own entries from where its share begins: nothing is copied.
  const size_t total = side.size();
  const int parts = PartsFor(total);
  std::vector<std::vector<size_t>> partFound(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    const auto [begin, end] = PartRange(total, parts, part);
    std::vector<size_t>& mine = partFound[static_cast<size_t>(part)];
    Scratch scratch;
    size_t first = 0;  // the side's position of the current list's first entry
    for (const NamedList& list : side.Lists()) {
      const size_t last = first + list.entries.size();
      if (begin < last && first < end) {
        size_t position = std::max(begin, first);
        const size_t stop = std::min(end, last);
        for (auto it = list.entries.IteratorAt(position - first); position < stop; ++it, ++position)
          if (matches(*it, scratch)) mine.push_back(position);
      }
      first = last;
    }
  });
  std::vector<size_t> found;
  size_t count = 0;
  for (const std::vector<size_t>& some : partFound) count += some.size();
  found.reserve(count);
  for (const std::vector<size_t>& some : partFound) found.insert(found.end(), some.begin(), some.end());
  return found;
}

}  // namespace tunevault
