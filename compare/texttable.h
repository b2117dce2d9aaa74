// TextTable: a small grid of texts that holds its own copies, for the
// windows that show what a compare paired or what a side holds twice.
//
// Row 0 is the header, rows 1 to N the rows added, row N + 1 the empty
// spare row (RowCount N + 2), as in every song grid. The texts are copied,
// so the table outlives the lists it was made from.
//
// LoosePairsTable: each loose pair, the own entry's artist and song beside
// the friend's. DoublesTable: every entry of every song a side holds more
// than once, group after group, each with its list's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compare/bettercopies.h"
#include "compare/doubles.h"
#include "compare/loosepairs.h"
#include "compare/sidelists.h"
#include "table/celltexts.h"

namespace tunevault {

class TextTable : public CellTexts {
 public:
  explicit TextTable(std::vector<std::string> header) : header_(std::move(header)) {}

  int ColCount() const override { return static_cast<int>(header_.size()); }
  int RowCount() const override { return static_cast<int>(Rows()) + 2; }
  std::string_view Cell(int col, int row) const override;
  size_t Rows() const { return header_.empty() ? 0 : cells_.size() / header_.size(); }

  // Adds a row of as many texts as the header has.
  void AddRow(std::initializer_list<std::string_view> cells);

  // Orders the rows by the texts of `column`, ascending or inverted, ties
  // in the order they stood: numbers in them by their value ("9 kbit/s"
  // before "10 kbit/s", "3:05" before "12:40"), letters in any case alike.
  void Sort(int column, bool inverted);

 private:
  std::vector<std::string> header_;
  std::vector<std::string> cells_;  // row after row
};

TextTable LoosePairsTable(const SideLists& own, const SideLists& friends, const PositionPairs& pairs);
TextTable DoublesTable(const SideLists& side, const Doubles& doubles);
// BetterCopiesTable: each song whose copies differ: its artist and song,
// which copy is better and why, and each side's codec, bitrate and length
// (minutes and seconds).
TextTable BetterCopiesTable(const SideLists& own, const SideLists& friends, const BetterCopies& better);

// A length as the better copies show it: "3:35", "1:02:09"; "" below 0.
std::string LengthText(int64_t ms);

}  // namespace tunevault
