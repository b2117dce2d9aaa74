#include "compare/loosekey.h"

#include <iconv.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tunevault {

namespace {

// Starts a word that is kept as it stands (a name without letters or
// digits). 0xFF never occurs in UTF-8, so such a word can equal no other.
constexpr char kAsItStands = '\xFF';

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

const auto* Bytes(std::string_view text) { return reinterpret_cast<const utf8proc_uint8_t*>(text.data()); }

void AppendCodePoint(utf8proc_int32_t codePoint, std::string& out) {
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(codePoint, encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

// The text as valid UTF-8: well-formed sequences as they are, every other
// byte read as Windows-1252.
std::string AsUtf8(std::string_view bytes) {
  std::string text;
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
  return text;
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
std::vector<utf8proc_int32_t> FoldedCodePoints(const std::string& text) {
  constexpr auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD |
                                                         UTF8PROC_IGNORE);
  std::vector<utf8proc_int32_t> codePoints(text.size() + 8);
  for (;;) {
    const utf8proc_ssize_t n =
        utf8proc_decompose(Bytes(text), static_cast<utf8proc_ssize_t>(text.size()), codePoints.data(),
                           static_cast<utf8proc_ssize_t>(codePoints.size()), options);
    if (n < 0) return {};  // cannot happen on valid UTF-8
    const auto count = static_cast<size_t>(n);
    const bool fitted = count <= codePoints.size();
    codePoints.resize(count);
    if (fitted) return codePoints;
  }
}

// Appends the words of one artist or song text.
void AddWords(std::string_view field, std::vector<std::string>& words) {
  const std::string text = AsUtf8(field);
  const size_t first = words.size();
  bool anyLetterOrDigit = false;
  bool afterCasedLetter = false;  // the marks that follow are dropped
  std::string word;
  auto endWord = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (const utf8proc_int32_t codePoint : FoldedCodePoints(text)) {
    switch (utf8proc_category(codePoint)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
        afterCasedLetter = true;
        anyLetterOrDigit = true;
        AppendCodePoint(codePoint, word);
        break;
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_ND:
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO:
        afterCasedLetter = false;
        anyLetterOrDigit = true;
        AppendCodePoint(codePoint, word);
        break;
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_MC:
      case UTF8PROC_CATEGORY_ME:
        // A mark belongs to the letter before it; one without a letter
        // (from a spacing accent such as "¨") is no part of a word.
        if (!afterCasedLetter && !word.empty()) AppendCodePoint(codePoint, word);
        break;
      default:
        afterCasedLetter = false;
        endWord();
        if (codePoint == '&' || codePoint == '+') words.emplace_back("and");
        break;
    }
  }
  endWord();
  if (!anyLetterOrDigit) {
    words.resize(first);
    const std::string_view asItStands = TrimWhiteSpace(text);
    if (!asItStands.empty()) words.push_back(kAsItStands + std::string(asItStands));
  }
}

bool IsBlank(std::string_view text) { return TrimWhiteSpace(AsUtf8(text)).empty(); }

}  // namespace

std::string LooseKey(std::string_view artist, std::string_view song) {
  std::vector<std::string> words;
  AddWords(artist, words);
  AddWords(song, words);
  if (IsBlank(song) && words.size() > 1 && words.back() == "mp3") words.pop_back();
  if (words.size() > 1 && words.front() == "the") words.erase(words.begin());

  std::string key;
  for (const std::string& word : words) {
    if (!key.empty()) key += ' ';
    key += word;
  }
  return key;
}

std::string LooseFold(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    std::vector<std::string> words;
    AddWords(text, words);
    std::string folded;
    for (const std::string& word : words) {
      if (!folded.empty()) folded += ' ';
      folded += word;
    }
    return folded;
  }
  // ASCII: letters fold to lower case, letters and digits make words, "&"
  // and "+" are the word "and", everything else separates.
  std::string folded;
  folded.reserve(text.size() + 4);
  bool anyLetterOrDigit = false;
  bool inWord = false;
  auto startWord = [&] {
    if (!inWord && !folded.empty()) folded += ' ';
    inWord = true;
  };
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      startWord();
      folded += c;
      anyLetterOrDigit = true;
    } else if (c >= 'A' && c <= 'Z') {
      startWord();
      folded += static_cast<char>(c - 'A' + 'a');
      anyLetterOrDigit = true;
    } else {
      inWord = false;
      if (c == '&' || c == '+') {
        startWord();
        folded += "and";
        inWord = false;
      }
    }
  }
  if (anyLetterOrDigit) return folded;
  const std::string_view asItStands = TrimWhiteSpace(text);
  return asItStands.empty() ? std::string() : kAsItStands + std::string(asItStands);
}

}  // namespace tunevault
