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

template <class Output, class Cells>
int FormatSongList(Output& out, const Cells& cells, int entryCount, std::string_view tag, int& width) {
  int64_t artistWidth = 0;
  int64_t songWidth = 0;
  for (int row = 1; row <= entryCount; ++row) {
    artistWidth = std::max(artistWidth, CharCount(cells.Artist(row)));
    songWidth = std::max(songWidth, CharCount(cells.Song(row)));
  }
  for (int row = 1; row <= entryCount && out.error() == 0; ++row) {
    const std::string_view artist = cells.Artist(row);
    const std::string_view song = cells.Song(row);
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
int FormatCompareRows(Output& out, const ForEach& forEach, int64_t pad) {
  forEach([&](std::string_view artist, std::string_view song) {
    if (out.error() != 0) return;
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
  const int64_t longest = LongestArtist(rows);
  return FormatCompareRows(out, rows, std::max(longest, std::min<int64_t>(width, longest + kMaxExtraPad)));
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
  return FormatCompareRows(
      out, rows, std::max(LongestArtist(rows), std::min<int64_t>(width, entries.LongestArtist() + kArtistGap)));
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
