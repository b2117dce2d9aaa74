#include "text/loosefold.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/textdecode.h"

namespace tunevault::loose {
namespace {

// The Latin letters beyond ASCII that ICU's Latin-ASCII transliteration
// spells with ASCII letters and digits alone, each with that spelling in
// lower case, in order of code point. Asked of ICU once, on first use;
// letters it leaves alone, or spells with other marks, are not held.
struct LatinSpelling {
  char32_t letter;
  uint8_t length;
  std::array<char, 7> ascii;
};

// Where the Latin letters lie: Latin-1 and Latin Extended-A and -B, IPA,
// the phonetic extensions, Latin Extended Additional, -C, -D and -E.
constexpr std::pair<char32_t, char32_t> kLatinBlocks[] = {
    {0x00C0, 0x024F}, {0x0250, 0x02AF}, {0x1D00, 0x1DBF}, {0x1E00, 0x1EFF},
    {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F},
};

bool InLatinBlock(char32_t c) {
  for (const auto& [first, last] : kLatinBlocks)
    if (c >= first && c <= last) return true;
  return false;
}

// The spelling of letter c as the transliteration gives it, in lower case;
// false when it gives none of ASCII letters and digits alone, or more than
// seven of them.
bool SpellLatin(const icu::Transliterator& toAscii, char32_t c, LatinSpelling& spelling) {
  icu::UnicodeString text(static_cast<UChar32>(c));
  toAscii.transliterate(text);
  std::string ascii;
  text.toUTF8String(ascii);
  const bool usable = !ascii.empty() && ascii.size() <= spelling.ascii.size() &&
                      std::all_of(ascii.begin(), ascii.end(), [](char b) {
                        return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
                      });
  if (!usable) return false;
  spelling = {c, static_cast<uint8_t>(ascii.size()), {}};
  for (size_t i = 0; i < ascii.size(); ++i)
    spelling.ascii[i] = static_cast<char>(ascii[i] >= 'A' && ascii[i] <= 'Z' ? ascii[i] + ('a' - 'A') : ascii[i]);
  return true;
}

// Every letter of the Latin blocks that has a spelling, asked of ICU; none
// when ICU has no Latin-ASCII transliteration, and letters then stay as
// they are.
std::vector<LatinSpelling> AskLatinSpellings() {
  std::vector<LatinSpelling> spellings;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::Transliterator> toAscii(
      icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !toAscii) return spellings;
  for (const auto& [first, last] : kLatinBlocks) {
    for (char32_t c = first; c <= last; ++c) {
      LatinSpelling spelling{};
      if (u_isalpha(static_cast<UChar32>(c)) && SpellLatin(*toAscii, c, spelling)) spellings.push_back(spelling);
    }
  }
  return spellings;
}

const std::vector<LatinSpelling>& LatinSpellings() {
  static const std::vector<LatinSpelling> table = AskLatinSpellings();
  return table;
}

const LatinSpelling* FindLatinSpelling(char32_t c) {
  if (!InLatinBlock(c)) return nullptr;
  const std::vector<LatinSpelling>& table = LatinSpellings();
  const auto found =
      std::lower_bound(table.begin(), table.end(), c, [](const LatinSpelling& s, char32_t x) { return s.letter < x; });
  return found != table.end() && found->letter == c ? &*found : nullptr;
}

const auto* Bytes(std::string_view text) { return reinterpret_cast<const utf8proc_uint8_t*>(text.data()); }

void AppendCodePoint(utf8proc_int32_t codePoint, std::string& out) {
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(codePoint, encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}


bool IsWhiteSpace(utf8proc_int32_t codePoint) {
  return (codePoint >= '\t' && codePoint <= '\r') || utf8proc_category(codePoint) == UTF8PROC_CATEGORY_ZS;
}


// Compatibility decomposition with full case folding, default-ignorable
// characters (soft hyphens, zero-width spaces) left out, marks in canonical
// order.
void FoldedCodePoints(const std::string& text, std::vector<utf8proc_int32_t>& codePoints) {
  constexpr auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD |
                                                         UTF8PROC_IGNORE);
  codePoints.resize(text.size() + 8);
  for (;;) {
    const utf8proc_ssize_t n =
        utf8proc_decompose(Bytes(text), static_cast<utf8proc_ssize_t>(text.size()), codePoints.data(),
                           static_cast<utf8proc_ssize_t>(codePoints.size()), options);
    if (n < 0) {  // cannot happen on valid UTF-8
      codePoints.clear();
      return;
    }
    const auto count = static_cast<size_t>(n);
    const bool fitted = count <= codePoints.size();
    codePoints.resize(count);
    if (fitted) return;
  }
}


// What a character beyond ASCII that is no letter, digit or mark stands for.
char MarkFor(utf8proc_int32_t c) {
  switch (c) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: case 0x02BC: case 0x02B9: case 0x02BB:
      return '\'';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212:
      return '-';
    default:
      return ' ';
  }
}



// Folds a text of ASCII alone; true when it holds a letter or digit.
bool FoldAscii(std::string_view text, std::string& out) {
  const size_t at = out.size();
  out.resize(at + text.size());
  char* to = out.data() + at;
  bool anyWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char folded = kAsciiFolded[static_cast<unsigned char>(text[i])];
    to[i] = folded;
    anyWord |= kWordByte[static_cast<unsigned char>(folded)];
  }
  return anyWord;
}


// Where a fold stands between characters.
struct FoldState {
  bool anyWord = false;
  bool afterCasedLetter = false;  // the marks that follow are dropped
  bool inWord = false;
};

// A letter or digit of a word: as ICU spells it in ASCII where it is a
// Latin letter that does not decompose, else as it is.
void AppendLetter(utf8proc_int32_t c, std::string& out) {
  if (const LatinSpelling* spelling = FindLatinSpelling(static_cast<char32_t>(c)))
    out.append(spelling->ascii.data(), spelling->length);
  else
    AppendCodePoint(c, out);
}

// Folds one character of a decomposed and case-folded text.
void FoldCodePoint(utf8proc_int32_t c, FoldState& state, std::string& out) {
  if (c < 0x80) {
    const auto b = static_cast<unsigned char>(c);  // folded: no capitals left
    state.afterCasedLetter = b >= 'a' && b <= 'z';
    state.inWord = IsAsciiWordByte(b);
    state.anyWord = state.anyWord || state.inWord;
    out.push_back(kAsciiFolded[b]);
    return;
  }
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
      state.afterCasedLetter = true;
      state.anyWord = state.inWord = true;
      AppendLetter(c, out);
      break;
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      if (MarkFor(c) == '\'') {  // a modifier letter apostrophe
        state.afterCasedLetter = state.inWord = false;
        out.push_back('\'');
        break;
      }
      state.afterCasedLetter = false;
      state.anyWord = state.inWord = true;
      AppendLetter(c, out);
      break;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      // A mark belongs to the letter before it; one without a letter
      // (from a spacing accent such as "¨") is no part of a word.
      if (!state.afterCasedLetter && state.inWord) AppendCodePoint(c, out);
      break;
    default:
      state.afterCasedLetter = state.inWord = false;
      out.push_back(MarkFor(c));
      break;
  }
}

// Folds any bytes through the Unicode steps, the whole text at once; true
// when the text holds a letter or digit.
bool FoldUnicode(std::string_view bytes, Scratch& scratch, std::string& out) {
  AsUtf8(bytes, scratch.utf8);
  FoldedCodePoints(scratch.utf8, scratch.codePoints);
  FoldState state;
  for (const utf8proc_int32_t c : scratch.codePoints) FoldCodePoint(c, state, out);
  return state.anyWord;
}

// The same, with only the runs of bytes beyond ASCII put through the Unicode
// steps: decomposition and case folding leave ASCII letters as they are
// (but for their case), and marks are never reordered across them.
bool FoldMixed(std::string_view bytes, Scratch& scratch, std::string& out) {
  FoldState state;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      const char folded = kAsciiFolded[b];
      state.afterCasedLetter = folded >= 'a' && folded <= 'z';
      state.inWord = kWordByte[static_cast<unsigned char>(folded)];
      state.anyWord = state.anyWord || state.inWord;
      out.push_back(folded);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80) ++end;
    AsUtf8(bytes.substr(i, end - i), scratch.utf8);
    FoldedCodePoints(scratch.utf8, scratch.codePoints);
    for (const utf8proc_int32_t c : scratch.codePoints) FoldCodePoint(c, state, out);
    i = end;
  }
  return state.anyWord;
}

bool IsAscii(std::string_view text) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    __builtin_memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool Fold(std::string_view text, bool throughUnicode, Scratch& scratch, std::string& out) {
  out.clear();
  if (throughUnicode) return FoldUnicode(text, scratch, out);
  return IsAscii(text) ? FoldAscii(text, out) : FoldMixed(text, scratch, out);
}

void AsUtf8(std::string_view bytes, std::string& text) {
  text.clear();
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    utf8proc_int32_t codePoint = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(Bytes(bytes) + i, static_cast<utf8proc_ssize_t>(bytes.size() - i), &codePoint);
    if (n > 0) {
      text.append(bytes.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    } else {
      // ASCII is always valid, so this byte is 0x80 or above.
      AppendCodePoint(static_cast<utf8proc_int32_t>(Windows1252Char(static_cast<unsigned char>(bytes[i]))), text);
      ++i;
    }
  }
}

std::string_view TrimWhiteSpace(std::string_view text) {
  size_t begin = text.size(), end = 0;
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t codePoint = 0;
    const auto n = static_cast<size_t>(
        utf8proc_iterate(Bytes(text) + i, static_cast<utf8proc_ssize_t>(text.size() - i), &codePoint));
    if (!IsWhiteSpace(codePoint)) {
      if (begin == text.size()) begin = i;
      end = i + n;
    }
    i += n;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

void PrepareLatinSpellings() { LatinSpellings(); }

}  // namespace tunevault::loose
