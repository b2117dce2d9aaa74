#include "compare/foldtext.h"

#include <utf8proc.h>

#include <array>
#include <vector>

namespace tunevault {
namespace {

// What an ASCII byte folds to: itself lower-case, or 0 for a separator.
constexpr std::array<char, 128> kAsciiFold = [] {
  std::array<char, 128> fold{};
  for (int c = 0; c < 128; ++c) {
    if (c >= 'a' && c <= 'z') fold[c] = static_cast<char>(c);
    if (c >= '0' && c <= '9') fold[c] = static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') fold[c] = static_cast<char>(c - 'A' + 'a');
  }
  return fold;
}();

// Appends a word's character, with one space before it when a separator
// came after the word before.
struct Folded {
  std::string& out;
  bool gap = false;
  void Separator() { gap = !out.empty(); }
  void Byte(char c) {
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  void CodePoint(utf8proc_int32_t codePoint) {
    if (gap) out.push_back(' ');
    gap = false;
    utf8proc_uint8_t encoded[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(codePoint, encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
  }
};

// A character's decomposition with full case folding, and the category of
// each code point in it.
struct Decomposed {
  static constexpr size_t kMost = 6;
  int count = -1;  // -1: longer than kMost, or not valid
  std::array<utf8proc_int32_t, kMost> codePoints{};
  std::array<utf8proc_category_t, kMost> categories{};
};

Decomposed Decompose(utf8proc_int32_t codePoint) {
  constexpr auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD |
                                                         UTF8PROC_IGNORE);
  Decomposed d;
  utf8proc_int32_t last = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(codePoint, d.codePoints.data(),
                                                     static_cast<utf8proc_ssize_t>(Decomposed::kMost), options, &last);
  if (n < 0 || static_cast<size_t>(n) > Decomposed::kMost) return d;
  d.count = static_cast<int>(n);
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) d.categories[i] = utf8proc_category(d.codePoints[i]);
  return d;
}

// The decompositions of the characters below U+0800 (two bytes in UTF-8:
// the accented letters of Latin, Greek and Cyrillic), made once for all
// threads the first time one is asked for.
const Decomposed& CachedDecompose(utf8proc_int32_t codePoint, Decomposed& scratch) {
  constexpr utf8proc_int32_t kCached = 0x800;
  if (codePoint >= kCached) return scratch = Decompose(codePoint);
  static const std::vector<Decomposed> cache = [] {
    std::vector<Decomposed> all(kCached);
    for (utf8proc_int32_t c = 0x80; c < kCached; ++c) all[static_cast<size_t>(c)] = Decompose(c);
    return all;
  }();
  return cache[static_cast<size_t>(codePoint)];
}

// One character of valid UTF-8 beyond ASCII, decomposed and case folded.
void FoldCharacter(std::string_view character, utf8proc_int32_t codePoint, Folded& folded, bool& afterCasedLetter) {
  Decomposed scratch;
  const Decomposed& d = CachedDecompose(codePoint, scratch);
  if (d.count < 0) {
    for (const char c : character) folded.Byte(c);
    return;
  }
  for (size_t i = 0; i < static_cast<size_t>(d.count); ++i) {
    const utf8proc_int32_t point = d.codePoints[i];
    switch (d.categories[i]) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
        afterCasedLetter = true;
        folded.CodePoint(point);
        break;
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_ND:
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO:
        afterCasedLetter = false;
        folded.CodePoint(point);
        break;
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_MC:
      case UTF8PROC_CATEGORY_ME:
        if (!afterCasedLetter && !folded.out.empty() && !folded.gap) folded.CodePoint(point);
        break;
      default:
        afterCasedLetter = false;
        folded.Separator();
        break;
    }
  }
}

}  // namespace

void FoldTextInto(std::string_view text, std::string& out) {
  out.clear();
  Folded folded{out};
  bool afterCasedLetter = false;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      const char c = kAsciiFold[byte];
      afterCasedLetter = c >= 'a';
      if (c != 0)
        folded.Byte(c);
      else
        folded.Separator();
      ++i;
      continue;
    }
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + i,
                                                static_cast<utf8proc_ssize_t>(text.size() - i), &codePoint);
    if (n <= 0) {
      afterCasedLetter = false;
      folded.Byte(text[i]);
      ++i;
      continue;
    }
    FoldCharacter(text.substr(i, static_cast<size_t>(n)), codePoint, folded, afterCasedLetter);
    i += static_cast<size_t>(n);
  }
}

std::string FoldText(std::string_view text) {
  std::string out;
  FoldTextInto(text, out);
  return out;
}

}  // namespace tunevault
