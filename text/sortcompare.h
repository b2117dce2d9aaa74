// The comparisons that order the song table.
//
// CompareTextNoCase orders two byte strings the way the sort menu's Artist and
// Songname keys do: byte by byte, with only the 26 ASCII lower-case letters
// folded to upper case, every byte taken as unsigned, and a text that is a
// beginning of the other ordering first (so the empty text is the smallest).
// Bytes 0x80..0xFF are never folded and order after every ASCII byte; the six
// characters [ \ ] ^ _ ` order after all letters. It does not depend on the
// locale. Result: negative, zero or positive like strcmp; its magnitude is the
// difference of the first two differing (folded) bytes, or the difference of
// the lengths.
//
// CompareSizeText orders size texts of the form "<digits>.<two digits> Mb",
// optionally with a leading '-', by the value they show, so "9.50 Mb" comes
// before "10.23 Mb"; digits of any length compare exactly. Texts that show the
// same value but are spelled differently ("01.00 Mb", "1.00 Mb") are ordered
// by CompareTextNoCase, so only equal texts are equal keys. Texts that are not
// of that form (the empty text among them) order before every size text and
// among themselves by CompareTextNoCase.
//
// Both are total preorders, so they can rank rows for a sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tunevault {

int CompareTextNoCase(std::string_view a, std::string_view b);
int CompareSizeText(std::string_view a, std::string_view b);

// The comparison for a key column of the main table: CompareSizeText for the
// size column (2), CompareTextNoCase for the others.
int CompareSortKey(int column, std::string_view a, std::string_view b);

// A number whose order agrees with CompareSortKey for that column: when
// SortKeyPrefix(column, a) < SortKeyPrefix(column, b), a orders before b.
// Equal numbers tell nothing; the texts must then be compared in full. Lets a
// sort settle most comparisons without reading the texts again. For the text
// columns it is FoldedChunk(text, 0); for the size column the value in
// hundredths.
std::uint64_t SortKeyPrefix(int column, std::string_view text);

// Seven folded bytes of the text from byte `depth` on, the first one highest,
// padded with 0, and in the lowest byte how many bytes are left from `depth`
// (at most 7). For two texts that agree before `depth` under
// CompareTextNoCase, the numbers order as CompareTextNoCase orders the texts;
// equal numbers with a lowest byte below 7 mean equal keys, and with 7 that
// the texts agree before depth + 7 as well. Lets a sort take long keys seven
// bytes at a time.
std::uint64_t FoldedChunk(std::string_view text, std::size_t depth);

// True for a size text as the search spells sizes: no leading zeros and no
// '-' on a zero value. Two such texts whose SortKeyPrefix is equal and not one
// of the two shared by sizes beyond 16 integer digits are the same text.
bool IsPlainSizeText(std::string_view text);

// SortKeyPrefix(2, MegabyteText(bytes)) without making the text, and in
// `plain` IsPlainSizeText of it (false only for the "-0.00 Mb" of a small
// negative size).
std::uint64_t SizeSortKey(std::int64_t bytes, bool& plain);

}  // namespace tunevault
