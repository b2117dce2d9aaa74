// Long lines: the data lines of a list whose artist or song is too long to
// be laid out in the list's columns.
//
// Every line of a list pads its artist to one column (and, in Save List's
// form, its song to another), so a single artist of 60,000 characters (a
// damaged tag) would pad every line to it and make a list of millions of
// songs fill a disk. An artist or song of more than kLongText characters is
// therefore not counted in the columns. Its line, a long line, is the
// artist, a gap of spaces, the song, kLongLineTail spaces and the list's tag
// (nothing after the spaces in the compare window's form, or without a
// tag). The gap is longer than every other run of spaces in the line (an
// empty song's gap runs into the spaces after it), and the line is made so
// that its first P + 10 characters (P the number on the width line) end in
// fewer than kColumnSpaces spaces, where every line laid out in the columns
// has at least that many. That is how a reader knows a long line: it takes
// the artist up to the gap, with one space after it as it does for every
// artist, and the song after the gap up to its tail, without trailing
// spaces; it learns no tag from a long line, and cuts none by what the
// other lines say of it. A list whose texts all fit has
// no long lines: its bytes are those of the columns alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listfile/locationtag.h"

namespace tunevault {

// The most characters an artist or a song takes and still is laid out in
// the columns: any name cut from a file name fits.
inline constexpr int64_t kLongText = 255;
// The fewest spaces that end a column line's first P + 10 characters.
inline constexpr int64_t kColumnSpaces = 9;
// The spaces after a long line's song, so that a tag the reader finds in
// the other lines comes off a long line's end as spaces and the tag alone.
inline constexpr int64_t kLongLineTail = 10;

// The fewest characters of a long line, a long text and its gap: lines
// shorter than this are cut in the columns whatever they hold.
inline constexpr int64_t kLongLineChars = kLongText + kLongLineTail + 2;

// Whether `line` is a long line of a list whose width line holds `width`:
// it has more than kLongText characters and at least width + 10, the
// first width + 10 of which end in fewer than kColumnSpaces spaces, and its
// gap has at least kLongLineTail spaces. A line typed by hand is taken as
// long only as rarely as it is that long and holds such a gap.
bool IsLongLine(std::string_view line, int32_t width);

// The gap of a long line: the first of its longest runs of spaces, as byte
// offsets [begin, end). False when the line has none.
bool LongLineGap(std::string_view line, size_t& begin, size_t& end);

// Where the song of a long line whose gap ends at `gapEnd` ends: at its
// tail, the last run of at least kLongLineTail spaces after the gap that
// no more than kMaxTagCharacters characters follow (the tag), or at the
// line's end. The song's own runs of spaces always have the tail after
// them, more than kMaxTagCharacters characters.
void LongLineSong(std::string_view line, size_t gapEnd, size_t& songEnd);

// The longest run of spaces a long line of `artist` and `song` holds but
// its gap: the artist's (its trailing spaces join the gap), the song's (its
// leading spaces join it), and the song's trailing spaces with the tail
// after them. The gap is longer. With the song's leading spaces, this is
// how much further right than the artist's the song's column must begin
// so that the song of such a line can begin inside the first P + 10
// characters.
int64_t LongLineRuns(std::string_view artist, std::string_view song);

// The spaces to put between artist and song on a long line with `tag` of a
// list whose width line holds `width`, so that a reader cuts the line as
// written; 0 when no gap does (an artist with a run of spaces right where
// the first width + 10 characters end).
int64_t LongLineGapFor(std::string_view artist, std::string_view song, std::string_view tag, int64_t width);

}  // namespace tunevault
