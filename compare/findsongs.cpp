#include "compare/findsongs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/parallelparts.h"
#include "text/loosefind.h"
#include "text/loosekey.h"

namespace tunevault {
namespace {

// The letters: a find looks for its words in each field's LooseLetters
// (text/loosefind.h). For a field of ASCII and of the characters of two
// UTF-8 bytes (U+0080 to U+07FF, the accented letters of Latin, Greek and
// Cyrillic) those letters are written out byte by byte from tables made
// once by folding each character between two letters, so that most fields
// are never folded. A field with any other byte, or with a character whose
// fold the tables cannot tell ("&" and "+", which make a word; a combining
// mark, whose fold depends on what stands before it; bytes that are not
// UTF-8), is folded.

// What a character gives that run of letters: nothing (it folds to a
// separator), its letters (ASCII bytes, every other byte as 0x80, which no
// ASCII word holds), or kUnknown.
struct CharFold {
  enum Kind : unsigned char { kUnknown, kSeparator, kLetters };
  Kind kind = kUnknown;
  std::string letters;
};

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// `character` folded between two letters, and between two digits: the same
// letters or a separator both times, or kUnknown.
CharFold FoldOf(const std::string& character) {
  CharFold fold;
  std::string letters[2];
  bool separates[2] = {false, false};
  const char ends[2] = {'a', '1'};
  for (int k = 0; k < 2; ++k) {
    const std::string around = LooseFold(ends[k] + character + ends[k]);
    if (around == std::string{ends[k], ' ', ends[k]}) {
      separates[k] = true;
    } else if (around.size() > 2 && around.front() == ends[k] && around.back() == ends[k] &&
               around.find(' ') == std::string::npos) {
      for (const char b : std::string_view(around).substr(1, around.size() - 2))
        if (static_cast<unsigned char>(b) >= 0x80 || IsAsciiLetterOrDigit(b))
          letters[k].push_back(static_cast<unsigned char>(b) < 0x80 ? b : '\x80');
      if (letters[k].empty()) return fold;
    } else {
      return fold;
    }
  }
  if (separates[0] && separates[1]) {
    fold.kind = CharFold::kSeparator;
  } else if (!separates[0] && !separates[1] && letters[0] == letters[1]) {
    fold.kind = CharFold::kLetters;
    fold.letters = letters[0];
  }
  return fold;
}

// What an ASCII byte gives the run of letters: its letter, kNothing, or
// kFoldIt.
constexpr unsigned char kNothing = 0;
constexpr unsigned char kFoldIt = 0xFF;

struct FoldTables {
  std::array<unsigned char, 128> ascii{};
  std::vector<CharFold> twoBytes;  // by code point, U+0080 to U+07FF
};

// Whether the fold still keeps the words it is known to keep; when it does
// not, every field is folded.
bool FoldAsExpected() {
  return LooseFold("Ab-c1 & D+e") == "ab c1 and d and e" && LooseFold("x") == "x" &&
         LooseFold("can't o.k. a/b") == "can t o k a b" && LooseFold("Bj\xC3\xB6rk Caf\xC3\xA9") == "bjork cafe";
}

// The tables, made on first use; null when the fold is not as expected.
const FoldTables* Tables() {
  static const std::unique_ptr<const FoldTables> tables = []() -> std::unique_ptr<const FoldTables> {
    if (!FoldAsExpected()) return nullptr;
    auto made = std::make_unique<FoldTables>();
    for (unsigned c = 0; c < 0x80; ++c) {
      const CharFold fold = FoldOf(std::string(1, static_cast<char>(c)));
      made->ascii[c] = kFoldIt;
      if (fold.kind == CharFold::kSeparator) made->ascii[c] = kNothing;
      if (fold.kind == CharFold::kLetters && fold.letters.size() == 1)
        made->ascii[c] = static_cast<unsigned char>(fold.letters[0]);
    }
    made->twoBytes.resize(0x800);
    for (unsigned c = 0x80; c < 0x800; ++c)
      made->twoBytes[c] = FoldOf({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
    return made;
  }();
  return tables.get();
}

// A field's LooseLetters, written out from the tables into `letters`; false
// when the tables cannot tell them. Non-ASCII letters come out as 0x80
// bytes, which no ASCII word holds.
bool TableLetters(const FoldTables& tables, std::string_view field, std::string& letters) {
  // Most fields are ASCII: written out in one tight loop first.
  letters.resize(field.size());
  size_t n = 0;
  size_t i = 0;
  for (; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c >= 0x80) break;
    const unsigned char to = tables.ascii[c];
    if (to == kFoldIt) return false;
    letters[n] = static_cast<char>(to);
    n += to != kNothing ? 1 : 0;
  }
  letters.resize(n);
  for (; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 0x80) {
      const unsigned char to = tables.ascii[c];
      if (to == kFoldIt) return false;
      if (to != kNothing) letters.push_back(static_cast<char>(to));
      continue;
    }
    if (c < 0xC2 || c > 0xDF || i + 1 == field.size()) return false;
    const auto next = static_cast<unsigned char>(field[i + 1]);
    if ((next & 0xC0) != 0x80) return false;
    const CharFold& fold = tables.twoBytes[static_cast<size_t>((c & 0x1F) << 6 | (next & 0x3F))];
    if (fold.kind == CharFold::kUnknown) return false;
    letters.append(fold.letters);
    ++i;
  }
  // A field without a letter is as it stands, which the tables do not
  // give; no ASCII word is found there anyway.
  return true;
}

}  // namespace

std::vector<size_t> FindSongs(const SideLists& side, std::string_view text) {
  const LooseQuery query(text);
  // Words of ASCII letters and digits are looked for in the letters the
  // tables write out; other words in the fields' LooseLetters.
  const FoldTables* tables = query.Ascii() ? Tables() : nullptr;
  struct Scratch {
    std::string artist, song;
  };
  const auto letters = [tables](std::string_view field, std::string& out) {
    if (tables == nullptr || !TableLetters(*tables, field, out)) out = LooseLetters(field);
  };
  const std::vector<std::string>& words = query.Words();
  // A text of no words finds every entry, as the grids' find does.
  const auto matches = [&](EntryView entry, Scratch& scratch) {
    if (query.Empty()) return true;
    letters(entry.artist, scratch.artist);
    if (std::all_of(words.begin(), words.end(),
                    [&](const std::string& word) { return scratch.artist.find(word) != std::string::npos; }))
      return true;
    letters(entry.song, scratch.song);
    return query.Matches(scratch.artist, scratch.song);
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
