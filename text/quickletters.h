// QuickLetters: a text's LooseLetters (text/loosefind.h) as far as an ASCII
// word is concerned, written out byte by byte from tables made once, so
// that most texts are never folded.
//
// The tables are made by folding each ASCII character and each character
// of two UTF-8 bytes (U+0080 to U+07FF, the accented letters of Latin,
// Greek and Cyrillic) between two letters and between two digits. A
// character folds to nothing (a mark or a space between letters), to its
// letters, or to something the tables cannot tell: "&" and "+", which make
// a word of their own; a combining mark, whose fold depends on what stands
// before it. Letters beyond ASCII come out as 0x80 bytes, which no ASCII
// word holds, so an ASCII word occurs in the letters written out exactly
// when it occurs in the text's LooseLetters.
//
// Each character gives its letters whatever stands around it, so the
// letters of a part of a text (cut between characters) are a part of the
// text's letters.
//
// The ASCII table is made on first use; each character of two bytes is
// folded the first time its letters are asked for, so that a text of
// accents that decompose never makes the fold ask ICU for its spellings
// of Latin letters (which takes longer than most finds). Safe on several
// threads.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tunevault {

// What an ASCII byte gives the letters: its letter (in lower case, or its
// digit), kNoLetter, or kTablesCannotTell.
inline constexpr unsigned char kNoLetter = 0;
inline constexpr unsigned char kTablesCannotTell = 0xFF;

// The table of ASCII bytes, indexed by byte; null when the fold is not as
// the tables expect it, and every text must be folded.
const std::array<unsigned char, 128>* QuickAsciiLetters();

// The letters the character of two UTF-8 bytes with code point
// `codePoint` (U+0080 to U+07FF) gives: empty when none, null when the
// tables cannot tell them (or the fold is not as the tables expect it).
const std::string* QuickTwoByteLetters(unsigned codePoint);

// Writes the letters of `text` into `letters`; false when the tables cannot
// tell them (a character they cannot tell, one of three UTF-8 bytes or
// more, bytes that are not UTF-8), and the text must be folded.
bool QuickLetters(std::string_view text, std::string& letters);

}  // namespace tunevault
