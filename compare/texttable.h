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

 private:
  std::vector<std::string> header_;
  std::vector<std::string> cells_;  // row after row
};

TextTable LoosePairsTable(const SideLists& own, const SideLists& friends, const PositionPairs& pairs);
TextTable DoublesTable(const SideLists& side, const Doubles& doubles);

}  // namespace tunevault
