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

// One character of valid UTF-8 beyond ASCII, decomposed and case folded.
void FoldCharacter(std::string_view character, Folded& folded, bool& afterCasedLetter) {
  constexpr auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD |
                                                         UTF8PROC_IGNORE);
  std::array<utf8proc_int32_t, 32> codePoints{};
  const utf8proc_ssize_t n =
      utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(character.data()),
                         static_cast<utf8proc_ssize_t>(character.size()), codePoints.data(),
                         static_cast<utf8proc_ssize_t>(codePoints.size()), options);
  if (n < 0 || static_cast<size_t>(n) > codePoints.size()) {
    for (const char c : character) folded.Byte(c);
    return;
  }
  for (utf8proc_ssize_t i = 0; i < n; ++i) {
    const utf8proc_int32_t codePoint = codePoints[static_cast<size_t>(i)];
    switch (utf8proc_category(codePoint)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
        afterCasedLetter = true;
        folded.CodePoint(codePoint);
        break;
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_ND:
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO:
        afterCasedLetter = false;
        folded.CodePoint(codePoint);
        break;
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_MC:
      case UTF8PROC_CATEGORY_ME:
        if (!afterCasedLetter && !folded.out.empty() && !folded.gap) folded.CodePoint(codePoint);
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
    FoldCharacter(text.substr(i, static_cast<size_t>(n)), folded, afterCasedLetter);
    i += static_cast<size_t>(n);
  }
}

std::string FoldText(std::string_view text) {
  std::string out;
  FoldTextInto(text, out);
  return out;
}

}  // namespace tunevault
