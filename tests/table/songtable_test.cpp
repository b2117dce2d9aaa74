/*
 * Pins down how a grid of text cells, addressed column first and then row, answers reads and
 * writes at its edges. The tests keep two things apart: the row count, which callers set, and the
 * rows that hold text, which grow with writes and outlive a lower count. Every test builds its own
 * table, so none depends on another or on their order.
 */
#include "table/songtable.h"

#include <gtest/gtest.h>

namespace tunevault {
namespace {

TEST(SongTable, RowCountBelowOneBecomesOne) {
  struct Case {
    int set;
    int expected;
  };
  for (const Case& c : {Case{5, 5}, Case{1, 1}, Case{0, 1}, Case{-7, 1}, Case{2, 2}}) {
    SongTable table(3);
    table.SetRowCount(c.set);
    EXPECT_EQ(table.RowCount(), c.expected) << "set " << c.set;
  }
}

TEST(SongTable, StartsWithTwoEmptyRows) {
  SongTable table(3);
  EXPECT_EQ(table.ColCount(), 3);
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.CellText(0, 0), "");
  EXPECT_EQ(table.CellText(2, 1000), "") << "never-written cells read empty";
  EXPECT_EQ(table.CellText(7, 0), "") << "columns past ColCount read empty";
}

TEST(SongTable, HiddenRowsKeepTheirTexts) {
  SongTable table(3);
  table.SetRowCount(5);
  for (int row = 0; row < 5; ++row) table.SetCellText(1, row, "song " + std::to_string(row));
  // Hides rows 2 to 4 without dropping their texts, so raising the count again brings them back.
  table.SetRowCount(2);
  EXPECT_EQ(table.CellText(1, 4), "song 4") << "rows beyond RowCount can still be read";
  table.SetRowCount(5);
  for (int row = 2; row < 5; ++row) EXPECT_EQ(table.CellText(1, row), "song " + std::to_string(row));
}

TEST(SongTable, AddToRowFillsTheFirstEmptyCellOrReturnsMinusOne) {
  SongTable table(3);
  EXPECT_EQ(table.AddToRow(1, "Abba "), 0);
  EXPECT_EQ(table.AddToRow(1, " SOS"), 1);
  table.SetCellText(1, 2, "middle");
  // Column 1 is already filled, so three calls on this row return 0, then 2, then -1, and the last
  // one changes no cell.
  EXPECT_EQ(table.AddToRow(2, "first"), 0);
  EXPECT_EQ(table.AddToRow(2, "last"), 2) << "skips the filled middle cell";
  EXPECT_EQ(table.AddToRow(2, "more"), -1);
  EXPECT_EQ(table.CellText(0, 2), "first");
  EXPECT_EQ(table.CellText(1, 2), "middle");
  EXPECT_EQ(table.CellText(2, 2), "last");
}

TEST(SongTable, CopyRowTakesEveryColumnEmptiesIncluded) {
  SongTable table(3);
  table.SetCellText(0, 1, "A");
  table.SetCellText(1, 1, "one");
  table.SetCellText(0, 2, "B");
  table.SetCellText(1, 2, "two");
  table.SetCellText(2, 2, "2.00 Mb");
  // The destination comes first: row 2 takes the texts of row 1.
  table.CopyRow(2, 1);
  EXPECT_EQ(table.CellText(0, 2), "A");
  EXPECT_EQ(table.CellText(1, 2), "one");
  EXPECT_EQ(table.CellText(2, 2), "") << "an empty source cell empties the destination";
  table.CopyRow(1, 9);  // a row that was never written
  EXPECT_EQ(table.CellText(0, 1), "");
  EXPECT_EQ(table.CellText(1, 1), "");
}

TEST(SongTable, ClearRowEmptiesOnlyThatRow) {
  SongTable table(2);
  table.SetCellText(0, 1, "A");
  table.SetCellText(1, 1, "one");
  table.SetCellText(0, 2, "B");
  table.ClearRow(1);
  table.ClearRow(50);  // nothing stored there: no change, no growth
  EXPECT_EQ(table.CellText(0, 1), "");
  EXPECT_EQ(table.CellText(1, 1), "");
  EXPECT_EQ(table.CellText(0, 2), "B");
  // Rows 0 to 2 are stored because row 2 was the highest one written; clearing row 1 does not
  // shrink that.
  EXPECT_EQ(table.StoredRows(), 3);
}

TEST(SongTable, TextsAreBytes) {
  SongTable table(2);
  // The explicit length keeps the zero byte and the x after it; without it the string would end
  // after six bytes.
  const std::string bytes("\xD6sten\xFF\0x", 8);
  table.SetCellText(0, 1, bytes);
  EXPECT_EQ(table.CellText(0, 1), bytes);
}

}  // namespace
}  // namespace tunevault
