#include "text/quickletters.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "text/loosekey.h"

namespace tunevault {
namespace {

// What a character gives the letters: nothing (it folds to a separator),
// its letters (ASCII bytes, every other byte as 0x80, which no ASCII word
// holds), or kUnknown.
struct CharFold {
  enum Kind : unsigned char { kUnknown, kSeparator, kLetters };
  Kind kind = kUnknown;
  std::string letters;
};

bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// `character` folded between two of `end` (a letter or a digit): whether it
// separates them, or else its letters (ASCII letters and digits, every
// other byte as 0x80); false where it gives neither: no letter, or more
// than letters.
bool FoldBetween(const std::string& character, char end, bool& separates, std::string& letters) {
  const std::string around = LooseFold(end + character + end);
  if (around == std::string{end, ' ', end}) {
    separates = true;
    return true;
  }
  if (around.size() <= 2 || around.front() != end || around.back() != end || around.find(' ') != std::string::npos)
    return false;
  for (const char b : std::string_view(around).substr(1, around.size() - 2))
    if (static_cast<unsigned char>(b) >= 0x80 || IsAsciiLetterOrDigit(b))
      letters.push_back(static_cast<unsigned char>(b) < 0x80 ? b : '\x80');
  return !letters.empty();
}

// `character` folded between two letters, and between two digits: the same
// letters or a separator both times, or kUnknown.
CharFold FoldOf(const std::string& character) {
  CharFold fold;
  std::string letters[2];
  bool separates[2] = {false, false};
  const char ends[2] = {'a', '1'};
  for (int k = 0; k < 2; ++k)
    if (!FoldBetween(character, ends[k], separates[k], letters[k])) return fold;
  if (separates[0] && separates[1]) {
    fold.kind = CharFold::kSeparator;
  } else if (!separates[0] && !separates[1] && letters[0] == letters[1]) {
    fold.kind = CharFold::kLetters;
    fold.letters = letters[0];
  }
  return fold;
}

// Whether the fold still keeps the words it is known to keep; when it does
// not, every text is folded.
bool FoldAsExpected() {
  return LooseFold("Ab-c1 & D+e") == "ab c1 and d and e" && LooseFold("x") == "x" &&
         LooseFold("can't o.k. a/b") == "can t o k a b" && LooseFold("Bj\xC3\xB6rk Caf\xC3\xA9") == "bjork cafe";
}

// The ASCII table, made on first use; null when the fold is not as
// expected.
const std::array<unsigned char, 128>* AsciiTable() {
  static const std::unique_ptr<const std::array<unsigned char, 128>> table =
      []() -> std::unique_ptr<const std::array<unsigned char, 128>> {
    if (!FoldAsExpected()) return nullptr;
    auto made = std::make_unique<std::array<unsigned char, 128>>();
    for (unsigned c = 0; c < 0x80; ++c) {
      const CharFold fold = FoldOf(std::string(1, static_cast<char>(c)));
      (*made)[c] = kTablesCannotTell;
      if (fold.kind == CharFold::kSeparator) (*made)[c] = kNoLetter;
      if (fold.kind == CharFold::kLetters && fold.letters.size() == 1)
        (*made)[c] = static_cast<unsigned char>(fold.letters[0]);
    }
    return made;
  }();
  return table.get();
}

// The characters of two bytes, by code point (U+0080 to U+07FF), each
// folded the first time it is asked for.
class TwoByteFolds {
 public:
  const CharFold& Of(unsigned c) {
    if (!folded_[c].load(std::memory_order_acquire)) {
      const std::lock_guard<std::mutex> held(lock_);
      if (!folded_[c].load(std::memory_order_relaxed)) {
        folds_[c] = FoldOf({static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))});
        folded_[c].store(true, std::memory_order_release);
      }
    }
    return folds_[c];
  }

 private:
  std::array<CharFold, 0x800> folds_;
  std::array<std::atomic<bool>, 0x800> folded_{};
  std::mutex lock_;
};

TwoByteFolds& TwoBytes() {
  static TwoByteFolds folds;
  return folds;
}

}  // namespace

const std::array<unsigned char, 128>* QuickAsciiLetters() { return AsciiTable(); }

const std::string* QuickTwoByteLetters(unsigned codePoint) {
  if (codePoint < 0x80 || codePoint >= 0x800 || AsciiTable() == nullptr) return nullptr;
  const CharFold& fold = TwoBytes().Of(codePoint);
  return fold.kind == CharFold::kUnknown ? nullptr : &fold.letters;
}

bool QuickLetters(std::string_view text, std::string& letters) {
  const std::array<unsigned char, 128>* ascii = AsciiTable();
  if (ascii == nullptr) return false;
  // Most texts are ASCII: written out in one tight loop first.
  letters.resize(text.size());
  size_t n = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) break;
    const unsigned char to = (*ascii)[c];
    if (to == kTablesCannotTell) return false;
    letters[n] = static_cast<char>(to);
    n += to != kNoLetter ? 1 : 0;
  }
  letters.resize(n);
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      const unsigned char to = (*ascii)[c];
      if (to == kTablesCannotTell) return false;
      if (to != kNoLetter) letters.push_back(static_cast<char>(to));
      continue;
    }
    if (c < 0xC2 || c > 0xDF || i + 1 == text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return false;
    const CharFold& fold = TwoBytes().Of((c & 0x1Fu) << 6 | (next & 0x3Fu));
    if (fold.kind == CharFold::kUnknown) return false;
    letters.append(fold.letters);
    ++i;
  }
  // A text without a letter is as it stands, which the tables do not
  // give; no ASCII word is found there anyway.
  return true;
}

}  // namespace tunevault
