#include "compare/loosekey.h"

#include <iconv.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tunevault {

namespace {

// Starts and ends a word that is kept as it stands (a name without letters
// or digits). 0xFF never occurs in UTF-8, so such a word can equal no other.
constexpr char kAsItStands = '\xFF';

// ---------------------------------------------------------------------------
// Folding: any bytes in, the folded text out. The folded text holds the
// words' characters (ASCII letters in lower case and digits, and the UTF-8
// of the letters, digits and marks of other scripts) and, between them, only
// the ASCII marks the word rules look at: space for every other character,
// and ' . / - ( ) [ ] { } , _ & +.

// What Windows-1252 makes of the bytes 0x80 to 0xFF, asked of the C
// library's converter once. The five bytes the code page leaves undefined
// become the control characters of the same number, as web browsers read
// them.
const std::array<char32_t, 128>& Windows1252High() {
  static const std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> high{};
    const iconv_t converter = iconv_open("UTF-32LE", "WINDOWS-1252");
    const bool haveConverter = converter != reinterpret_cast<iconv_t>(-1);
    for (size_t i = 0; i < high.size(); ++i) {
      high[i] = static_cast<char32_t>(0x80 + i);
      if (!haveConverter) continue;
      char byte = static_cast<char>(0x80 + i);
      unsigned char out[4] = {};
      char* in = &byte;
      char* outNext = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = sizeof out;
      if (iconv(converter, &in, &inLeft, &outNext, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        high[i] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
    }
    if (haveConverter) iconv_close(converter);
    return high;
  }();
  return table;
}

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

const std::vector<LatinSpelling>& LatinSpellings() {
  static const std::vector<LatinSpelling> table = [] {
    std::vector<LatinSpelling> spellings;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> toAscii(
        icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !toAscii) return spellings;  // letters then stay as they are
    for (const auto& [first, last] : kLatinBlocks) {
      for (char32_t c = first; c <= last; ++c) {
        if (!u_isalpha(static_cast<UChar32>(c))) continue;
        icu::UnicodeString text(static_cast<UChar32>(c));
        toAscii->transliterate(text);
        std::string ascii;
        text.toUTF8String(ascii);
        const bool usable = !ascii.empty() && ascii.size() <= 7 && std::all_of(ascii.begin(), ascii.end(), [](char b) {
          return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        });
        if (!usable) continue;
        LatinSpelling spelling{c, static_cast<uint8_t>(ascii.size()), {}};
        for (size_t i = 0; i < ascii.size(); ++i)
          spelling.ascii[i] = static_cast<char>(ascii[i] >= 'A' && ascii[i] <= 'Z' ? ascii[i] + ('a' - 'A') : ascii[i]);
        spellings.push_back(spelling);
      }
    }
    return spellings;
  }();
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

// The text as valid UTF-8: well-formed sequences as they are, every other
// byte read as Windows-1252.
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
      AppendCodePoint(static_cast<utf8proc_int32_t>(Windows1252High()[static_cast<unsigned char>(bytes[i]) - 0x80]),
                      text);
      ++i;
    }
  }
}

bool IsWhiteSpace(utf8proc_int32_t codePoint) {
  return (codePoint >= '\t' && codePoint <= '\r') || utf8proc_category(codePoint) == UTF8PROC_CATEGORY_ZS;
}

// The valid UTF-8 text without the white space at either end.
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

// What an ASCII character other than a letter or a digit stands for
// between words: itself when a word rule looks at it, else a space.
constexpr std::array<char, 128> kAsciiMarks = [] {
  std::array<char, 128> marks{};
  for (int c = 0; c < 128; ++c) marks[static_cast<size_t>(c)] = ' ';
  for (const char c : std::string_view("'./-()[]{},_&+")) marks[static_cast<size_t>(c)] = c;
  marks['`'] = '\'';
  return marks;
}();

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

constexpr bool IsAsciiWordByte(unsigned char b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z'); }

// An ASCII character folded: letters in lower case, digits as they are, the
// rest as kAsciiMarks has them.
constexpr std::array<char, 128> kAsciiFolded = [] {
  std::array<char, 128> folded = kAsciiMarks;
  for (int c = '0'; c <= '9'; ++c) folded[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) folded[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) folded[static_cast<size_t>(c)] = static_cast<char>(c - 'A' + 'a');
  return folded;
}();

// Bytes of a folded text that belong to words: ASCII letters and digits,
// and every byte of the UTF-8 beyond ASCII, which holds only words'
// characters.
constexpr std::array<bool, 256> kWordByte = [] {
  std::array<bool, 256> word{};
  for (int c = 0; c < 256; ++c) word[static_cast<size_t>(c)] = c >= 0x80 || IsAsciiWordByte(static_cast<unsigned char>(c));
  return word;
}();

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

struct Scratch {
  std::string utf8;
  std::vector<utf8proc_int32_t> codePoints;
  std::string folded;
};

// Where a fold stands between characters.
struct FoldState {
  bool anyWord = false;
  bool afterCasedLetter = false;  // the marks that follow are dropped
  bool inWord = false;
};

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
      if (const LatinSpelling* spelling = FindLatinSpelling(static_cast<char32_t>(c)))
        out.append(spelling->ascii.data(), spelling->length);
      else
        AppendCodePoint(c, out);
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
      if (const LatinSpelling* spelling = FindLatinSpelling(static_cast<char32_t>(c)))
        out.append(spelling->ascii.data(), spelling->length);
      else
        AppendCodePoint(c, out);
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

// Folds one text into `out` (which it clears); true when it holds a letter
// or digit.
bool Fold(std::string_view text, bool throughUnicode, Scratch& scratch, std::string& out) {
  out.clear();
  if (throughUnicode) return FoldUnicode(text, scratch, out);
  return IsAscii(text) ? FoldAscii(text, out) : FoldMixed(text, scratch, out);
}

// ---------------------------------------------------------------------------
// Words: a folded text cut into its words, with the marks between them.

struct Word {
  uint32_t begin = 0;  // in the folded text
  uint32_t end = 0;
  bool isAnd = false;   // "&" or "+", which stands for "and"
  bool joined = false;  // joined to the next word by one mark
  bool dropped = false;
};

void CutWords(std::string_view folded, std::vector<Word>& words) {
  words.clear();
  const auto n = static_cast<uint32_t>(folded.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(folded.data());
  for (uint32_t i = 0; i < n;) {
    const unsigned char b = bytes[i];
    if (kWordByte[b]) {
      const uint32_t begin = i;
      while (i < n && kWordByte[bytes[i]]) ++i;
      words.push_back({begin, i});
    } else {
      if (b == '&' || b == '+') words.push_back({i, i + 1, true});
      ++i;
    }
  }
  for (size_t w = 0; w + 1 < words.size(); ++w) {
    const Word& a = words[w];
    const Word& b = words[w + 1];
    const char mark = b.begin == a.end + 1 ? folded[a.end] : ' ';
    words[w].joined = !a.isAnd && !b.isAnd && (mark == '\'' || mark == '.' || mark == '/' || mark == '-');
  }
}

std::string_view TextOf(std::string_view folded, const Word& w) {
  return w.isAnd ? std::string_view("and") : folded.substr(w.begin, w.end - w.begin);
}

// Where word w, a word of its own (not joined to either neighbour), is
// `text`.
bool IsWord(std::string_view folded, const std::vector<Word>& words, size_t w, std::string_view text) {
  return TextOf(folded, words[w]) == text && !words[w].joined && (w == 0 || !words[w - 1].joined);
}

std::string_view MarksBetween(std::string_view folded, const std::vector<Word>& words, size_t w) {
  const uint32_t from = w == 0 ? 0 : words[w - 1].end;
  const uint32_t to = w == words.size() ? static_cast<uint32_t>(folded.size()) : words[w].begin;
  return folded.substr(from, to - from);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool OnlySpaces(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool IsAudioExtension(std::string_view word) {
  static constexpr std::string_view kExtensions[] = {"flac", "m4a", "aac", "ogg", "oga", "opus", "wma",
                                                     "wv",   "ape", "mpc", "aif", "aiff", "wav"};
  return std::find(std::begin(kExtensions), std::end(kExtensions), word) != std::end(kExtensions);
}

size_t KeptWords(const std::vector<Word>& words) {
  return static_cast<size_t>(std::count_if(words.begin(), words.end(), [](const Word& w) { return !w.dropped; }));
}

// The first word not dropped, or words.size().
size_t FirstKept(const std::vector<Word>& words) {
  size_t w = 0;
  while (w < words.size() && words[w].dropped) ++w;
  return w;
}

bool Opens(char c) { return c == '(' || c == '[' || c == '{'; }
bool Closes(char c) { return c == ')' || c == ']' || c == '}'; }

// The last word not dropped, or words.size().
size_t LastKept(const std::vector<Word>& words) {
  for (size_t w = words.size(); w > 0; --w)
    if (!words[w - 1].dropped) return w - 1;
  return words.size();
}

// Drops the featured artists of one text: "feat", "ft" or "featuring" after
// another word, with the name after it, up to the bracket that closes the
// one holding it or, outside brackets, up to the next bracket opened or the
// end of the text.
bool MayBeCredit(std::string_view folded, const Word& w) {
  const uint32_t length = w.end - w.begin;
  return folded[w.begin] == 'f' && !w.isAnd && (length == 2 || length == 4 || length == 9);
}

void DropFeatured(std::string_view folded, std::vector<Word>& words) {
  if (std::none_of(words.begin() + (words.empty() ? 0 : 1), words.end(),
                   [folded](const Word& w) { return MayBeCredit(folded, w); }))
    return;
  int depth = 0;  // brackets open at word w
  bool keptBefore = false;
  for (size_t w = 0; w < words.size(); ++w) {
    for (const char c : MarksBetween(folded, words, w)) {
      if (Opens(c)) ++depth;
      if (Closes(c) && depth > 0) --depth;
    }
    const bool credit = keptBefore && !words[w].dropped &&
                        (IsWord(folded, words, w, "feat") || IsWord(folded, words, w, "ft") ||
                         IsWord(folded, words, w, "featuring"));
    keptBefore = keptBefore || !words[w].dropped;
    if (!credit) continue;
    size_t end = w + 1;
    int at = depth;  // brackets open at word end - 1
    for (; end < words.size(); ++end) {
      int next = at;
      bool over = false;
      for (const char c : MarksBetween(folded, words, end)) {
        if (Opens(c)) {
          over = over || depth == 0;
          ++next;
        }
        if (Closes(c) && next > 0) {
          --next;
          over = over || next < depth;
        }
      }
      if (over) break;
      at = next;
    }
    if (end == w + 1) continue;  // "feat" and no name: a word like another
    for (size_t d = w; d < end; ++d) words[d].dropped = true;
    depth = at;
    w = end - 1;
  }
}

// Whether `marks` is `mark` with one or more spaces after it and, when
// `spaceBefore`, one or more before it.
bool IsSpaced(std::string_view marks, char mark, bool spaceBefore) {
  const size_t at = marks.find_first_not_of(' ');
  return at != std::string_view::npos && (at > 0) == spaceBefore && marks[at] == mark && at + 1 < marks.size() &&
         OnlySpaces(marks.substr(at + 1));
}

// Drops a track number at the start of a text: one to three digits, the
// marks after them one of " - ", ". ", ".", "_" or ") ", and another word
// after them. A dot without a space must not stand before a digit ("2.5").
void DropTrackNumber(std::string_view folded, std::vector<Word>& words) {
  const size_t w = FirstKept(words);
  if (w + 1 >= words.size() || words[w + 1].dropped || words[w].isAnd || words[w + 1].isAnd) return;
  const std::string_view number = TextOf(folded, words[w]);
  if (!AllDigits(number) || number.size() > 3 || !OnlySpaces(MarksBetween(folded, words, w))) return;
  const std::string_view marks = MarksBetween(folded, words, w + 1);
  const bool track = marks == "." ? !AllDigits(TextOf(folded, words[w + 1]).substr(0, 1))
                                  : marks == "_" || IsSpaced(marks, '.', false) || IsSpaced(marks, ')', false) ||
                                        IsSpaced(marks, '-', true);
  if (track) words[w].dropped = true;
}

// One text of an entry, folded and cut into words.
struct Field {
  std::string folded;
  std::vector<Word> words;
  bool anyWord = false;
  std::string_view asItStands;  // the text as it stands, when it has no word
};

void Emit(const Field& field, std::string& key, bool& lastEndsInDigit) {
  if (!field.anyWord) {
    if (!field.asItStands.empty()) {
      key += kAsItStands;
      key += field.asItStands;
      key += kAsItStands;
      lastEndsInDigit = false;
    }
    return;
  }
  bool joinedToLast = false;
  for (size_t w = 0; w < field.words.size(); ++w) {
    const Word& word = field.words[w];
    if (word.dropped) {
      joinedToLast = false;
      continue;
    }
    const std::string_view text = TextOf(field.folded, word);
    if (lastEndsInDigit && !joinedToLast && text.front() >= '0' && text.front() <= '9') key += ' ';
    key += text;
    lastEndsInDigit = text.back() >= '0' && text.back() <= '9';
    joinedToLast = word.joined;
  }
}

struct KeyScratch {
  Scratch unicode;
  Field artist;
  Field song;
  std::string artistStands;
  std::string songStands;
};

KeyScratch& ThreadScratch() {
  thread_local KeyScratch scratch;
  return scratch;
}

void Prepare(std::string_view text, bool throughUnicode, Scratch& scratch, Field& field, std::string& asItStands) {
  field.anyWord = Fold(text, throughUnicode, scratch, field.folded);
  CutWords(field.folded, field.words);
  field.asItStands = {};
  if (!field.anyWord) {
    AsUtf8(text, asItStands);
    field.asItStands = TrimWhiteSpace(asItStands);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of a text that are ASCII letters and digits.
constexpr std::array<bool, 256> kAsciiLetterOrDigit = [] {
  std::array<bool, 256> word{};
  for (size_t c = 0; c < 128; ++c) word[c] = kWordByte[static_cast<unsigned char>(kAsciiFolded[c])];
  return word;
}();

// Bytes as AppendAsciiKey reads them: ASCII folded, 0 for a byte beyond it.
constexpr std::array<char, 256> kAsciiKeyBytes = [] {
  std::array<char, 256> bytes{};
  for (size_t b = 0; b < 128; ++b) bytes[b] = kAsciiFolded[b];
  return bytes;
}();

// The key of one short text of ASCII alone, appended in one pass, for the
// texts that no rule of entries can touch: false, with `key` as it was, for
// a long text or one beyond ASCII, one without a word, one whose first word
// may be "the" or a track number, one holding a word that may be a featured
// artist, or an artist whose last word may be ", The". Words are written as
// Emit writes them.
bool AppendAsciiKey(std::string_view text, bool artist, std::string& key, bool& lastEndsInDigit) {
  constexpr size_t kLongest = 256;
  if (text.size() > kLongest) return false;
  char out[3 * kLongest + 1];  // "&" gives "and", a number a space before it
  size_t at = 0;
  size_t words = 0;   // of letters and digits
  size_t tokens = 0;  // words before this one, "&" and "+" counted
  size_t wordStart = 0;
  bool afterWord = false;  // the last token was a word, not "&" or "+"
  size_t marks = 0;        // marks since it
  char lastMark = ' ';
  bool endsInDigit = lastEndsInDigit;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (kAsciiLetterOrDigit[static_cast<unsigned char>(*p)]) {
      // A word: its letters in lower case, then what may make it a rule's.
      const bool joined =
          afterWord && marks == 1 && (lastMark == '\'' || lastMark == '.' || lastMark == '/' || lastMark == '-');
      if (endsInDigit && !joined && IsDigit(*p)) out[at++] = ' ';
      wordStart = at;
      while (p < end && kAsciiLetterOrDigit[static_cast<unsigned char>(*p)])
        out[at++] = kAsciiFolded[static_cast<unsigned char>(*p++)];
      const std::string_view word(out + wordStart, at - wordStart);
      ++words;
      if (words == 1 && (word == "the" || (word.size() <= 3 && AllDigits(word)))) return false;
      if (tokens > 0 && word.front() == 'f' && (word.size() == 2 || word.size() == 4 || word.size() == 9)) return false;
      ++tokens;
      endsInDigit = IsDigit(word.back());
      afterWord = true;
      marks = 0;
      continue;
    }
    const char c = kAsciiKeyBytes[static_cast<unsigned char>(*p++)];
    if (c == 0) return false;
    if (c == '&' || c == '+') {
      ++tokens;
      out[at++] = 'a';
      out[at++] = 'n';
      out[at++] = 'd';
      endsInDigit = afterWord = false;
      marks = 0;
    } else {
      ++marks;
      lastMark = c;
    }
  }
  if (words == 0 || (artist && afterWord && std::string_view(out + wordStart, at - wordStart) == "the")) return false;
  key.append(out, at);
  lastEndsInDigit = endsInDigit;
  return true;
}

void MakeKey(std::string_view artistText, std::string_view songText, bool throughUnicode, std::string& key) {
  if (!throughUnicode) {
    const size_t mark = key.size();
    bool lastEndsInDigit = false;
    if (AppendAsciiKey(artistText, true, key, lastEndsInDigit) && AppendAsciiKey(songText, false, key, lastEndsInDigit))
      return;
    key.resize(mark);
  }
  KeyScratch& s = ThreadScratch();
  Prepare(artistText, throughUnicode, s.unicode, s.artist, s.artistStands);
  Prepare(songText, throughUnicode, s.unicode, s.song, s.songStands);
  Field& artist = s.artist;
  Field& song = s.song;
  std::vector<Word>& a = artist.words;
  std::vector<Word>& b = song.words;
  const bool songBlank = !song.anyWord && song.asItStands.empty();

  // The extension of a file name without " - ".
  if (songBlank && a.size() > 1) {
    const std::string_view last = TextOf(artist.folded, a.back());
    const std::string_view before = MarksBetween(artist.folded, a, a.size() - 1);
    if (last == "mp3" || (!before.empty() && before.front() == '.' && IsAudioExtension(last))) a.back().dropped = true;
  }

  DropFeatured(artist.folded, a);
  DropFeatured(song.folded, b);

  DropTrackNumber(artist.folded, a);
  DropTrackNumber(song.folded, b);
  // An artist that is nothing but a number with a leading zero is the track
  // number of a file name "01 - Intro.mp3".
  const size_t songWords = KeptWords(b) + (song.asItStands.empty() ? 0 : 1);
  if (KeptWords(a) == 1 && songWords > 0) {
    const size_t w = FirstKept(a);
    const std::string_view number = TextOf(artist.folded, a[w]);
    if (AllDigits(number) && number.size() >= 2 && number.size() <= 3 && number.front() == '0' &&
        OnlySpaces(MarksBetween(artist.folded, a, w)) && OnlySpaces(MarksBetween(artist.folded, a, w + 1)))
      a[w].dropped = true;
  }

  // "Beatles, The".
  if (const size_t w = LastKept(a); w < a.size() && KeptWords(a) > 1 && IsWord(artist.folded, a, w, "the")) {
    const std::string_view marks = MarksBetween(artist.folded, a, w);
    if (marks.find(',') != std::string_view::npos &&
        std::all_of(marks.begin(), marks.end(), [](char c) { return c == ',' || c == ' '; }))
      a[w].dropped = true;
  }
  // A leading "The".
  if (const size_t w = FirstKept(a);
      w < a.size() && IsWord(artist.folded, a, w, "the") && KeptWords(a) + songWords > 1)
    a[w].dropped = true;
  if (const size_t w = FirstKept(b); w < b.size() && IsWord(song.folded, b, w, "the") && KeptWords(b) > 1)
    b[w].dropped = true;

  bool lastEndsInDigit = false;
  Emit(artist, key, lastEndsInDigit);
  Emit(song, key, lastEndsInDigit);
}

}  // namespace

void AppendLooseKey(std::string_view artist, std::string_view song, std::string& key) {
  MakeKey(artist, song, false, key);
}

std::string LooseKey(std::string_view artist, std::string_view song) {
  std::string key;
  MakeKey(artist, song, false, key);
  return key;
}

std::string LooseKeyThroughUnicode(std::string_view artist, std::string_view song) {
  std::string key;
  MakeKey(artist, song, true, key);
  return key;
}

void PrepareLooseKeys() { LatinSpellings(); }

std::string LooseFold(std::string_view text) {
  KeyScratch& s = ThreadScratch();
  Field& field = s.artist;
  Prepare(text, false, s.unicode, field, s.artistStands);
  std::string fold;
  if (!field.anyWord) {
    if (!field.asItStands.empty()) {
      fold += kAsItStands;
      fold += field.asItStands;
    }
    return fold;
  }
  fold.reserve(field.folded.size());
  for (const Word& word : field.words) {
    if (!fold.empty()) fold += ' ';
    fold += TextOf(field.folded, word);
  }
  return fold;
}

}  // namespace tunevault
