// Helpers for the song list tests: tables from entry lists, files split
// into lines, and lists parsed from file contents.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "listfile/songlist.h"
#include "table/songtable.h"

namespace tunevault::testing {

inline SongTable TableOf(const std::vector<SongEntry>& entries) {
  SongTable table(2);
  for (size_t i = 0; i < entries.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    table.SetCellText(0, row, entries[i].artist);
    table.SetCellText(1, row, entries[i].song);
  }
  table.SetRowCount(static_cast<int>(entries.size()) + 2);
  return table;
}

// A list read back (a template, so that a braced list of entries picks the
// overload above).
template <std::same_as<EntryList> List>
SongTable TableOf(const List& entries) {
  std::vector<SongEntry> copies;
  for (const EntryView entry : entries) copies.emplace_back(entry.artist, entry.song);
  return TableOf(copies);
}

inline int Count(const std::vector<SongEntry>& entries) { return static_cast<int>(entries.size()); }
template <std::same_as<EntryList> List>
int Count(const List& entries) { return static_cast<int>(entries.size()); }

// The lines of a file written with CR LF line ends (the last one included).
inline std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string Spaces(size_t n) { return std::string(n, ' '); }

// The list read from file contents that must read without a message.
inline SongList Parsed(std::string_view text) {
  SongList list;
  const Status status = ParseSongList(text, list);
  EXPECT_TRUE(status.ok()) << status.message;
  return list;
}

}  // namespace tunevault::testing

namespace tunevault {
inline void PrintTo(const SongEntry& entry, std::ostream* out) {
  *out << "{\"" << entry.artist << "\", \"" << entry.song << "\"}";
}
inline void PrintTo(const EntryView& entry, std::ostream* out) {
  *out << "{\"" << entry.artist << "\", \"" << entry.song << "\"}";
}
}  // namespace tunevault
