// SongRows, the compact rows of tunevault-cli's scan, held against a
// SongTable with the same rows: the same order after each sort, and the same
// bytes written to a file or streamed.
#include "table/songrows.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "listfile/songlist.h"
#include "table/sortsongs.h"
#include "tests/filebytes.h"
#include "tests/scan/fixturetree.h"
#include "text/megabytetext.h"

namespace tunevault {
namespace {

struct Row {
  std::string artist, song;
  int64_t bytes;
};

// Rows with many ties: artists and songs from small sets, in several cases,
// bytes of every kind, sizes that show the same text, and runs of one artist
// as the songs of one folder come.
std::vector<Row> RandomRows(std::mt19937& random, size_t count) {
  const std::vector<std::string> artists = {"abba ", "ABBA ", "Abba ", "Zz ", "", "\xC3\xA9t\xC3\xA9 ", "\xFF ",
                                            "a\r\nb ", "Artist 0000000001 ", "Artist 0000000002 "};
  const std::vector<std::string> songs = {" Help", " help", "", " x\x1A", " \xE9", " Song number 1", " Song number 10"};
  std::vector<Row> rows;
  while (rows.size() < count) {
    const std::string& artist = artists[random() % artists.size()];
    for (auto n = 1 + random() % 3; n > 0; --n)
      rows.push_back({artist, songs[random() % songs.size()], static_cast<int64_t>(random() % 40) * 2621});
  }
  return rows;
}

// The next entry row, as the search puts it in a table.
void Append(SongTable& table, int& count, const Row& row) {
  ++count;
  table.SetRowCount(count + 2);
  table.AddToRow(count, row.artist);
  table.SetCellText(1, count, row.song);
  table.SetCellText(2, count, MegabyteText(row.bytes));
}

std::vector<std::vector<std::string>> Cells(const SongTable& table, int count) {
  std::vector<std::vector<std::string>> cells;
  for (int row = 1; row <= count; ++row)
    cells.push_back({table.CellText(0, row), table.CellText(1, row), table.CellText(2, row)});
  return cells;
}

std::vector<std::vector<std::string>> Cells(const SongRows& rows) {
  std::vector<std::vector<std::string>> cells;
  for (size_t row = 0; row < rows.size(); ++row)
    cells.push_back({std::string(rows.Artist(row)), std::string(rows.Song(row)), MegabyteText(rows.Bytes(row))});
  return cells;
}

// Each search's rows, then the sort, as a scan of several folders does: the
// table's order for every key and direction, ties included.
TEST(SongRowsTest, SortsAsTheTableSorts) {
  for (int column = -1; column <= 3; ++column) {
    for (bool inverted : {false, true}) {
      SCOPED_TRACE("column " + std::to_string(column) + (inverted ? " inverted" : ""));
      std::mt19937 random(static_cast<unsigned>(column * 2 + inverted + 10));
      SongTable table(3);
      int count = 0;
      SongRows rows;
      for (size_t searchRows : {150, 1, 0, 2000}) {
        for (const Row& row : RandomRows(random, searchRows)) {
          Append(table, count, row);
          rows.Add(row.artist, row.song, row.bytes);
        }
        SortSongRows(table, count, column, inverted);
        rows.Sort(column, inverted);
        ASSERT_EQ(Cells(rows), Cells(table, count));
      }
    }
  }
}

// Enough rows that the sort shares its work among threads, with sizes
// below 0 among them ("-0.00 Mb" is a size text of its own).
TEST(SongRowsTest, SortsBigListsAsTheTableSorts) {
  std::mt19937 random(21);
  std::vector<Row> all = RandomRows(random, 70'000);
  for (size_t k = 0; k < all.size(); k += 5) all[k].bytes = -static_cast<int64_t>(random() % 12'000);
  for (int column = 0; column <= 2; ++column) {
    for (bool inverted : {false, true}) {
      SCOPED_TRACE("column " + std::to_string(column) + (inverted ? " inverted" : ""));
      SongTable table(3);
      int count = 0;
      SongRows rows;
      for (const Row& row : all) {
        Append(table, count, row);
        rows.Add(row.artist, row.song, row.bytes, "/music/" + row.artist + "/", row.song + ".mp3");
      }
      SortSongRows(table, count, column, inverted);
      rows.Sort(column, inverted);
      ASSERT_EQ(Cells(rows), Cells(table, count));
      for (size_t row = 0; row < rows.size(); ++row)
        ASSERT_EQ(std::string(rows.Name(row)), std::string(rows.Song(row)) + ".mp3") << "the file moves with its row";
    }
  }
}

// The offsets into the blocks widen to 64 bits once one needs it, and keep
// every offset and its order.
TEST(SongRowsTest, OffsetsWidenPastFourGibibytes) {
  SongRows::Offsets offsets;
  for (uint64_t k = 0; k < 5; ++k) offsets.push_back(k * 1000);
  EXPECT_FALSE(offsets.Wide());
  offsets.push_back(uint64_t{1} << 32);
  offsets.push_back(UINT32_MAX);
  EXPECT_TRUE(offsets.Wide());
  offsets.Reorder({5, 0, 6, 4});
  ASSERT_EQ(offsets.size(), 4u);
  EXPECT_EQ(offsets[0], uint64_t{1} << 32);
  EXPECT_EQ(offsets[1], 0u);
  EXPECT_EQ(offsets[2], UINT32_MAX);
  EXPECT_EQ(offsets.back(), 4000u);
  offsets.resize(1);
  EXPECT_EQ(offsets.size(), 1u);
}

TEST(SongRowsTest, WritesTheBytesTheTableWrites) {
  FixtureTree tree;
  std::mt19937 random(3);
  std::vector<Row> all = RandomRows(random, 500);
  all.push_back({"", "", 0});
  for (const std::string tag : {"", "Disk 1"}) {
    for (size_t n : {size_t{0}, size_t{1}, all.size()}) {
      SCOPED_TRACE(std::to_string(n) + " rows, tag '" + tag + "'");
      SongTable table(3);
      int count = 0;
      SongRows rows;
      for (size_t k = 0; k < n; ++k) {
        Append(table, count, all[k]);
        rows.Add(all[k].artist, all[k].song, all[k].bytes);
      }
      int expectedWidth = -1;
      const std::string expected = SongListText(table, count, tag, expectedWidth);

      int width = -1;
      ASSERT_TRUE(WriteSongList(tree.Path("list.txt"), rows, tag, width).ok());
      EXPECT_EQ(ReadWholeFile(tree.Path("list.txt")), expected);
      EXPECT_EQ(width, expectedWidth);

      width = -1;
      const int fd = ::open(tree.Path("streamed.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      EXPECT_TRUE(StreamSongList(fd, rows, tag, width).ok());
      ::close(fd);
      EXPECT_EQ(ReadWholeFile(tree.Path("streamed.txt")), expected);
      EXPECT_EQ(width, expectedWidth);
    }
  }
  // Texts longer than a block of the store, among short ones.
  SongRows mixed;
  const std::string longText(1'500'000, 'L');
  mixed.Add("a ", " b", 1);
  mixed.Add(longText, longText + "!", 2);
  mixed.Add("c ", " d", 3);
  EXPECT_EQ(Cells(mixed), (std::vector<std::vector<std::string>>{
                              {"a ", " b", "0.00 Mb"}, {longText, longText + "!", "0.00 Mb"}, {"c ", " d", "0.00 Mb"}}));

  // A stream that takes nothing says so.
  const int readOnly = ::open(tree.Path("list.txt").c_str(), O_RDONLY | O_CLOEXEC);
  SongRows one;
  one.Add("A ", " B", 1);
  int width = -1;
  const Status status = StreamSongList(readOnly, one, "", width);
  ::close(readOnly);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(width, -1);
}

}  // namespace
}  // namespace tunevault
