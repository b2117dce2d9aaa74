// The song list writers as they were first written, one byte at a time
// through a string: the oracle the fast writers are checked against. Their
// bytes are the file format; any change to the writers must keep them.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/utf8chars.h"
#include "listfile/entrylist.h"
#include "table/songrows.h"
#include "table/songtable.h"

namespace tunevault::oracle {
namespace detail {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int64_t kArtistGap = 10;  // spaces at least after the longest artist
constexpr int64_t kSongGap = 2;     // spaces at least after the longest song
constexpr size_t kBannerInner = 27;  // characters between the "**" markers

struct StringOutput {
  std::string text;
  int Append(std::string_view bytes) {
    text.append(bytes);
    return 0;
  }
  int AppendSpaces(int64_t count) {
    text.append(static_cast<size_t>(count), ' ');
    return 0;
  }
  int error() const { return 0; }
};

inline bool BreaksLines(char c) { return c == '\n' || c == '\r' || c == '\x1a'; }

// Whether eight bytes hold none below 0x20, the range of every byte that
// breaks lines.
inline bool NoControlBytes(const char* p) {
  uint64_t block;
  memcpy(&block, p, 8);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ((block - 0x20 * kOnes) & ~block & 0x80 * kOnes) == 0;
}

// A cell text as written: bytes that would end a line or the file early are
// written as '?', one character for one, so the widths stay the same.
template <class Output>
void AppendCell(Output& out, std::string_view text) {
  size_t i = 0;
  while (text.size() - i >= 8 && NoControlBytes(text.data() + i)) i += 8;
  if (i == text.size()) {
    out.Append(text);
    return;
  }
  size_t start = 0;
  for (; i < text.size(); ++i) {
    if (BreaksLines(text[i])) {
      out.Append(text.substr(start, i - start));
      out.Append("?");
      start = i + 1;
    }
  }
  out.Append(text.substr(start));
}

inline std::string HostLine() {
  const std::string host = TUNEVAULT_UPDATE_HOST;
  const size_t chars = static_cast<size_t>(CharCount(host));
  const size_t pad = chars < kBannerInner ? kBannerInner - chars : 0;
  const size_t left = pad / 2;  // the odd space goes to the right
  return "**" + std::string(left, ' ') + host + std::string(pad - left, ' ') + "**";
}

template <class Output>
void AppendFooter(Output& out, int64_t width) {
  static const std::string banner = std::string("\r\n\r\n") + "** List created by Tunevault **\r\n" +
                                    "**      Get updates at       **\r\n" + HostLine() + "\r\n" +
                                    "** Do not remove this info ! **\r\n" + "**";
  out.Append(banner);
  out.Append(std::to_string(width));
  out.Append(kLineEnd);
}

// The artist and song of entry rows 1..N, from a table or from SongRows.
struct TableCells {
  const SongTable& table;
  std::string_view Artist(int row) const { return table.CellText(0, row); }
  std::string_view Song(int row) const { return table.CellText(1, row); }
};
struct RowCells {
  const SongRows& rows;
  std::string_view Artist(int row) const { return rows.Artist(static_cast<size_t>(row) - 1); }
  std::string_view Song(int row) const { return rows.Song(static_cast<size_t>(row) - 1); }
};

// Long lines: an artist or song of more than 255 characters is not laid
// out in the columns. Its line is the artist, a gap, the song, ten spaces
// and the tag. The gap is one space more than the longest other run of
// spaces the line would hold (the artist's but for its trailing spaces,
// the song's but for its leading ones, and the song's trailing spaces with
// the ten after them), or up to eleven more: the fewest with which the
// line's first width + 10 characters end in fewer than nine spaces. 0 when
// none does.
constexpr int64_t kLongText = 255;

inline int64_t Trailing(std::string_view text) {
  int64_t n = 0;
  while (n < static_cast<int64_t>(text.size()) && text[text.size() - 1 - static_cast<size_t>(n)] == ' ') ++n;
  return n;
}

inline int64_t Runs(std::string_view text, bool withStart, bool withEnd) {
  int64_t longest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') continue;
    size_t j = i;
    while (j < text.size() && text[j] == ' ') ++j;
    if ((i > 0 || withStart) && (j < text.size() || withEnd)) longest = std::max(longest, static_cast<int64_t>(j - i));
    i = j;
  }
  return longest;
}

inline int64_t LongGap(std::string_view artist, std::string_view song, std::string_view tag, int64_t width) {
  const int64_t others = std::max({Runs(artist, true, false), Runs(song, false, true), Trailing(song) + 10, int64_t{2}});
  for (int64_t gap = others + 1; gap <= others + 11; ++gap) {
    const std::string line =
        std::string(artist) + std::string(static_cast<size_t>(gap), ' ') + std::string(song) + std::string(10, ' ') +
        std::string(tag);
    if (width + 10 < 9 || CharCount(line) < width + 10) return 0;
    if (Trailing(line.substr(0, SkipChars(line, width + 10))) < 9) return gap;
  }
  return 0;
}

// What the artist column is widened by for a long line's song to begin
// inside the first width + 10 characters: its runs, the song's leading
// spaces and two.
inline int64_t Room(std::string_view artist, std::string_view song) {
  int64_t leading = 0;
  while (leading < static_cast<int64_t>(song.size()) && song[static_cast<size_t>(leading)] == ' ') ++leading;
  return std::max({Runs(artist, true, false), Runs(song, false, true), Trailing(song) + 10, int64_t{2}}) + leading + 2;
}

template <class Output>
void AppendLongLine(Output& out, std::string_view artist, std::string_view song, std::string_view tag,
                    int64_t gap) {
  AppendCell(out, artist);
  out.AppendSpaces(gap);
  AppendCell(out, song);
  out.AppendSpaces(10);
  AppendCell(out, tag);
  out.Append(kLineEnd);
}

template <class Output, class Cells>
int FormatSongList(Output& out, const Cells& cells, int entryCount, std::string_view tag, int& width) {
  int64_t artistWidth = 0;
  int64_t songWidth = 0;
  for (int row = 1; row <= entryCount; ++row) {
    artistWidth = std::max(artistWidth, CharCount(cells.Artist(row)));
    songWidth = std::max(songWidth, CharCount(cells.Song(row)));
  }
  // With a text too long for the columns, the columns of the other rows,
  // as long as there are some to show the tag and every long line has a
  // gap.
  bool longLines = false;
  if (artistWidth > kLongText || songWidth > kLongText) {
    int64_t fittingArtist = 0, fittingSong = 0, fitting = 0;
    for (int row = 1; row <= entryCount; ++row) {
      const int64_t a = CharCount(cells.Artist(row)), s = CharCount(cells.Song(row));
      if (a > kLongText || s > kLongText) continue;
      fittingArtist = std::max(fittingArtist, a);
      fittingSong = std::max(fittingSong, s);
      ++fitting;
    }
    // The artist column as it is, or widened by the room the long lines'
    // songs need to begin inside the first width + 10 characters.
    const auto allFit = [&](int64_t columnWidth) {
      for (int row = 1; row <= entryCount; ++row) {
        const int64_t a = CharCount(cells.Artist(row)), s = CharCount(cells.Song(row));
        if ((a > columnWidth || s > fittingSong) && LongGap(cells.Artist(row), cells.Song(row), tag, columnWidth) == 0)
          return false;
      }
      return true;
    };
    int64_t room = 0;
    for (int row = 1; row <= entryCount; ++row) {
      const int64_t a = CharCount(cells.Artist(row)), s = CharCount(cells.Song(row));
      if (a > fittingArtist || s > fittingSong) room = std::max(room, Room(cells.Artist(row), cells.Song(row)));
    }
    if (tag.empty() || fitting > 0) {
      if (allFit(fittingArtist)) {
        longLines = true;
      } else if (room <= kLongText && allFit(fittingArtist + room)) {
        longLines = true;
        fittingArtist += room;
      }
    }
    if (longLines) {
      artistWidth = fittingArtist;
      songWidth = fittingSong;
    }
  }
  for (int row = 1; row <= entryCount && out.error() == 0; ++row) {
    const std::string_view artist = cells.Artist(row);
    const std::string_view song = cells.Song(row);
    if (longLines && (CharCount(artist) > artistWidth || CharCount(song) > songWidth)) {
      AppendLongLine(out, artist, song, tag, LongGap(artist, song, tag, artistWidth));
      continue;
    }
    AppendCell(out, artist);
    out.AppendSpaces(artistWidth - CharCount(artist) + kArtistGap);
    AppendCell(out, song);
    out.AppendSpaces(songWidth - CharCount(song) + kSongGap);
    AppendCell(out, tag);
    out.Append(kLineEnd);
  }
  AppendFooter(out, artistWidth);
  width = static_cast<int>(std::min<int64_t>(artistWidth, INT_MAX));
  return out.error();
}

// The compare window's form of the rows that `forEach(fn)` hands to
// fn(artist, song) in order, padded to `pad`, at least the longest artist.
// The width line carries the padding minus one, and the reader takes the
// artist from the first (width line + 10) characters: padding to at least
// the longest artist keeps every artist whole inside that window, followed
// by at least nine of its padding spaces.
template <class Output, class ForEach>
int FormatCompareRows(Output& out, const ForEach& forEach, int64_t pad, bool longLines = false) {
  forEach([&](std::string_view artist, std::string_view song) {
    if (out.error() != 0) return;
    if (longLines && CharCount(artist) > pad) {
      AppendLongLine(out, artist, song, "", LongGap(artist, song, "", pad - 1));
      return;
    }
    AppendCell(out, artist);
    out.AppendSpaces(pad - CharCount(artist) + kArtistGap);
    AppendCell(out, song);
    out.Append(kLineEnd);
  });
  // The width line must stay readable as a 32-bit number.
  AppendFooter(out, std::max<int64_t>(pad - 1, INT32_MIN));
  return out.error();
}

template <class ForEach>
int64_t LongestArtist(const ForEach& forEach) {
  int64_t longest = 0;
  forEach([&](std::string_view artist, std::string_view) { longest = std::max(longest, CharCount(artist)); });
  return longest;
}

// The compare window's form padded to `pad(longest)`; with an artist too
// long for the columns, to `pad` of the longest artist that fits, the
// others on long lines, as long as each has a gap.
template <class Output, class ForEach, class Pad>
int FormatCompareWithLongLines(Output& out, const ForEach& forEach, const Pad& pad) {
  int64_t longest = 0, fitting = 0;
  forEach([&](std::string_view artist, std::string_view) {
    const int64_t a = CharCount(artist);
    longest = std::max(longest, a);
    if (a <= kLongText) fitting = std::max(fitting, a);
  });
  if (longest > kLongText) {
    const auto allFit = [&](int64_t columnPad) {
      bool all = true;
      forEach([&](std::string_view artist, std::string_view song) {
        if (all && CharCount(artist) > columnPad) all = LongGap(artist, song, "", columnPad - 1) > 0;
      });
      return all;
    };
    const int64_t fittingPad = pad(fitting);
    if (allFit(fittingPad)) return FormatCompareRows(out, forEach, fittingPad, true);
    int64_t room = 0;
    forEach([&](std::string_view artist, std::string_view song) {
      if (CharCount(artist) > fittingPad) room = std::max(room, Room(artist, song));
    });
    if (room <= kLongText && allFit(fittingPad + room)) return FormatCompareRows(out, forEach, fittingPad + room, true);
  }
  return FormatCompareRows(out, forEach, pad(longest));
}

// How far past the longest artist a table's padding may reach.
constexpr int64_t kMaxExtraPad = 255;

template <class Output>
int FormatCompareList(Output& out, const SongTable& table, int entryCount, int32_t width) {
  const auto rows = [&](const auto& fn) {
    for (int row = 1; row <= entryCount; ++row) fn(table.CellText(0, row), table.CellText(1, row));
  };
  // A held width far past every artist can only come from a damaged width
  // line (lists made from file names stay within 255 characters of it);
  // padding to it would write gigabytes of spaces. Keep the held width only
  // while it is within that reach of the longest artist.
  return FormatCompareWithLongLines(out, rows, [width](int64_t longest) {
    return std::max(longest, std::min<int64_t>(width, longest + kMaxExtraPad));
  });
}

template <class Output>
int FormatCompareList(Output& out, const EntryList& entries, int32_t width) {
  const auto rows = [&](const auto& fn) {
    for (const EntryView entry : entries) fn(entry.artist, entry.song);
  };
  // The held width is kept while it lies within 10 characters of the
  // longest artist of the list the entries were read from: no list written
  // by either writer has a wider one, and a damaged width line cannot make
  // the save pad further.
  const int64_t reach = entries.LongestArtist() + kArtistGap;
  return FormatCompareWithLongLines(
      out, rows, [width, reach](int64_t longest) { return std::max(longest, std::min<int64_t>(width, reach)); });
}


}  // namespace detail

inline std::string SongListText(const SongTable& table, int entryCount, std::string_view tag, int& width) {
  detail::StringOutput out;
  detail::FormatSongList(out, detail::TableCells{table}, entryCount, tag, width);
  return std::move(out.text);
}

inline std::string SongListText(const SongRows& rows, std::string_view tag, int& width) {
  detail::StringOutput out;
  detail::FormatSongList(out, detail::RowCells{rows}, static_cast<int>(std::min<size_t>(rows.size(), INT_MAX)), tag,
                         width);
  return std::move(out.text);
}

inline std::string CompareListText(const SongTable& table, int entryCount, int32_t width) {
  detail::StringOutput out;
  detail::FormatCompareList(out, table, entryCount, width);
  return std::move(out.text);
}

inline std::string CompareListText(const EntryList& entries, int32_t width) {
  detail::StringOutput out;
  detail::FormatCompareList(out, entries, width);
  return std::move(out.text);
}

}  // namespace tunevault::oracle
