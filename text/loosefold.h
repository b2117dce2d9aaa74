// The loose key's fold: any bytes in, the folded text out, for the word
// rules (text/loosewords.h) and the key (text/loosekey.h).
//
// The folded text holds the words' characters (ASCII letters in lower case
// and digits, and the UTF-8 of the letters, digits and marks of other
// scripts) and, between them, only the ASCII marks the word rules look at:
// space for every other character, and ' . / - ( ) [ ] { } , _ & +. Bytes
// that are not UTF-8 are read as Windows-1252. Texts go through Unicode
// compatibility decomposition and case folding (utf8proc); Latin letters
// that do not decompose (æ, ø, ł, þ, ...) are spelled as ICU's Latin-ASCII
// transliteration spells them. ASCII takes a quick road of its own, and of
// other texts only the runs beyond ASCII go through the Unicode steps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tunevault::loose {

// Starts and ends a word that is kept as it stands (a name without letters
// or digits). 0xFF never occurs in UTF-8, so such a word can equal no other.
inline constexpr char kAsItStands = '\xFF';

// What an ASCII character other than a letter or a digit stands for
// between words: itself when a word rule looks at it, else a space.
inline constexpr std::array<char, 128> kAsciiMarks = [] {
  std::array<char, 128> marks{};
  for (int c = 0; c < 128; ++c) marks[static_cast<size_t>(c)] = ' ';
  for (const char c : std::string_view("'./-()[]{},_&+")) marks[static_cast<size_t>(c)] = c;
  marks['`'] = '\'';
  return marks;
}();

inline constexpr bool IsAsciiWordByte(unsigned char b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z'); }

// An ASCII character folded: letters in lower case, digits as they are, the
// rest as kAsciiMarks has them.
inline constexpr std::array<char, 128> kAsciiFolded = [] {
  std::array<char, 128> folded = kAsciiMarks;
  for (int c = '0'; c <= '9'; ++c) folded[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) folded[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) folded[static_cast<size_t>(c)] = static_cast<char>(c - 'A' + 'a');
  return folded;
}();

// Bytes of a folded text that belong to words: ASCII letters and digits,
// and every byte of the UTF-8 beyond ASCII, which holds only words'
// characters.
inline constexpr std::array<bool, 256> kWordByte = [] {
  std::array<bool, 256> word{};
  for (int c = 0; c < 256; ++c) word[static_cast<size_t>(c)] = c >= 0x80 || IsAsciiWordByte(static_cast<unsigned char>(c));
  return word;
}();

// Room a fold works in, kept from text to text by its thread.
struct Scratch {
  std::string utf8;
  std::vector<int32_t> codePoints;
  std::string folded;
};

// Folds one text into `out` (which it clears); true when it holds a letter
// or digit. `throughUnicode` puts the whole text through the Unicode steps,
// ASCII too, as the tests' measure of the quick roads.
bool Fold(std::string_view text, bool throughUnicode, Scratch& scratch, std::string& out);

// The text as valid UTF-8: well-formed sequences as they are, every other
// byte read as Windows-1252.
void AsUtf8(std::string_view bytes, std::string& text);

// The valid UTF-8 text without the white space at either end.
std::string_view TrimWhiteSpace(std::string_view text);

// Asks ICU for the Latin letters' spellings now rather than at the first
// letter that needs one.
void PrepareLatinSpellings();

}  // namespace tunevault::loose
