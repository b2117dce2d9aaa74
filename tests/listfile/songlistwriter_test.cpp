// The song list writers made in chunks on threads give, byte for byte, what
// the plain writers in songlistoracle.h give: on a table of awkward cases
// and on random tables large enough to be shared among threads, through
// every way out (a string, a file, a descriptor, the compare side's atomic
// file).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/atomicfile.h"
#include "listfile/songlist.h"
#include "table/songrows.h"
#include "tests/filebytes.h"
#include "tests/listfile/songlistoracle.h"

namespace tunevault {
namespace {

struct Pair {
  std::string artist, song;
};

std::string Repeat(std::string_view piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text.append(piece);
  return text;
}

// Cases where a fast writer could slip: characters of several bytes, stray
// bytes, line-breaking bytes (which become '?'), empty cells, names far
// longer than a chunk's usual line, and a run of eight plain bytes just
// before a control byte.
const std::vector<std::vector<Pair>>& Cases() {
  static const std::vector<std::vector<Pair>> cases = {
      {},
      {{"", ""}},
      {{"Abba ", " SOS"}, {"Beatles ", " Help"}},
      {{"Caf\xC3\xA9 ", " Cr\xC3\xA8me"}, {"\xE6\x97\xA5\xE6\x9C\xAC ", " \xF0\x9F\x8E\xB5"}},
      {{"Bad\xFF\xFE ", " \xC3"}, {"\xED\xA0\x80 ", " \xF4\x90\x80\x80"}, {"\xE0\x80\xAF", "\xC0\xAF"}},
      {{"Line\nBreak", "Carriage\rReturn"}, {"Ctrl\x1AZ", "12345678\n12345678\r"}, {"\t\x01\x1f", "\x7f"}},
      {{"", " Only song"}, {"Only artist ", ""}, {"   ", "   "}},
      {{Repeat("Long ", 400), " x"}, {"a", Repeat("\xC3\xA9", 700)}},
      {{Repeat("x", 300000), " y"}, {"z", " w"}},
  };
  return cases;
}

SongTable TableOf(const std::vector<Pair>& pairs, int columns = 2) {
  SongTable table(columns);
  int row = 0;
  for (const Pair& p : pairs) {
    ++row;
    table.SetCellText(0, row, p.artist);
    table.SetCellText(1, row, p.song);
  }
  table.SetRowCount(row + 2);
  return table;
}

EntryList EntriesOf(const std::vector<Pair>& pairs) {
  std::vector<SongEntry> entries;
  for (const Pair& p : pairs) entries.emplace_back(p.artist, p.song);
  return EntryList(entries);
}

SongRows RowsOf(const std::vector<Pair>& pairs) {
  SongRows rows;
  for (const Pair& p : pairs) rows.Add(p.artist, p.song, 1);
  return rows;
}

// Random names from pieces that mix all of the above.
std::vector<Pair> RandomPairs(size_t count, unsigned seed) {
  static const char* const kPieces[] = {"Abba", " ",   "  ",   "Night", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x8E\xB5",
                                        "\xFF", "\xC3", "\r",   "\n",    "\x1a",     "\t",           "-",
                                        "12345678", "\xED\xA0\x80", "Love Song", ""};
  std::mt19937 random(seed);
  const auto text = [&] {
    std::string t;
    for (auto n = random() % 6; n > 0; --n) t += kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
    if (random() % 5000 == 0) t += Repeat("w", 20 + random() % 100);
    return t;
  };
  std::vector<Pair> pairs(count);
  for (Pair& p : pairs) p = {text(), text()};
  return pairs;
}

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/songlistwriter_test.XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every writer over these pairs against the oracle.
void ExpectLikeOracle(const std::vector<Pair>& pairs, const std::string& label, bool everyVariant = true) {
  SCOPED_TRACE(label);
  const TempFolder folder;
  const SongTable table = TableOf(pairs);
  const int count = static_cast<int>(pairs.size());
  const std::vector<std::string_view> allTags = {"", "Cd 1", "\xC3\xA9\n"};
  for (const std::string_view tag : everyVariant ? allTags : std::vector<std::string_view>{"Cd 1"}) {
    int expectedWidth = -1, width = -2;
    const std::string expected = oracle::SongListText(table, count, tag, expectedWidth);
    EXPECT_EQ(SongListText(table, count, tag, width), expected);
    EXPECT_EQ(width, expectedWidth);

    width = -2;
    ASSERT_TRUE(WriteSongList(folder.File("list.txt"), table, count, tag, width).ok());
    EXPECT_EQ(ReadWholeFile(folder.File("list.txt")), expected);
    EXPECT_EQ(width, expectedWidth);

    const SongRows rows = RowsOf(pairs);
    width = -2;
    ASSERT_TRUE(WriteSongList(folder.File("rows.txt"), rows, tag, width).ok());
    EXPECT_EQ(ReadWholeFile(folder.File("rows.txt")), oracle::SongListText(rows, tag, expectedWidth));
    EXPECT_EQ(width, expectedWidth);

    const int fd = open(folder.File("stream.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    width = -2;
    EXPECT_TRUE(StreamSongList(fd, rows, tag, width).ok());
    close(fd);
    EXPECT_EQ(ReadWholeFile(folder.File("stream.txt")), expected);
    EXPECT_EQ(width, expectedWidth);
  }
  // Fewer rows than the table holds, and none.
  for (const int shown : {0, -3, count / 2}) {
    int expectedWidth = -1, width = -2;
    EXPECT_EQ(SongListText(table, shown, "", width), oracle::SongListText(table, shown, "", expectedWidth));
    EXPECT_EQ(width, expectedWidth);
  }

  const EntryList entries = EntriesOf(pairs);
  std::vector<bool> everyOther(entries.size());
  for (size_t i = 0; i < everyOther.size(); ++i) everyOther[i] = i % 3 != 1;
  const EntryList kept = entries.Kept(everyOther);
  const std::vector<int32_t> allHeld = {INT32_MIN, -1, 0, 3, 8, 40, 1000, INT32_MAX};
  for (const int32_t held : everyVariant ? allHeld : std::vector<int32_t>{-1, 40}) {
    SCOPED_TRACE(held);
    EXPECT_EQ(CompareListText(table, count, held), oracle::CompareListText(table, count, held));
    EXPECT_EQ(CompareListText(entries, held), oracle::CompareListText(entries, held));
    EXPECT_EQ(CompareListText(kept, held), oracle::CompareListText(kept, held));
    ASSERT_TRUE(WriteCompareList(folder.File("cmp.txt"), table, count, held).ok());
    EXPECT_EQ(ReadWholeFile(folder.File("cmp.txt")), oracle::CompareListText(table, count, held));
    ASSERT_TRUE(WriteCompareList(folder.File("cmp2.txt"), kept, held).ok());
    EXPECT_EQ(ReadWholeFile(folder.File("cmp2.txt")), oracle::CompareListText(kept, held));
  }
}

TEST(SongListWriters, GiveTheOracleBytesOnEveryCase) {
  for (size_t i = 0; i < Cases().size(); ++i) ExpectLikeOracle(Cases()[i], "case " + std::to_string(i));
}

TEST(SongListWriters, GiveTheOracleBytesOnRandomTablesSharedAmongThreads) {
  // Sizes around the block and chunk edges, and one that several threads
  // share.
  const size_t sizes[] = {1, 255, 256, 257, 4095, 4097, 16383, 16384, 16385, 70000};
  for (size_t i = 0; i < sizeof sizes / sizeof *sizes; ++i)
    ExpectLikeOracle(RandomPairs(sizes[i], static_cast<unsigned>(i + 1)), "random " + std::to_string(sizes[i]),
                     sizes[i] < 5000);
}

TEST(SongListWriters, LongLinesMakeSmallerChunksWithTheSameBytes) {
  // Lines of hundreds of bytes each, too long for a chunk of the usual
  // number of rows, shared among threads.
  std::vector<Pair> pairs = RandomPairs(34000, 99);
  pairs[123].artist = Repeat("\xC3\xA9", 300);
  pairs[33000].song = Repeat("s", 500);
  ExpectLikeOracle(pairs, "long lines", false);
}

TEST(SongListWriters, AFailedWriteLeavesTheTargetAsItWas) {
  const TempFolder folder;
  const std::string path = folder.File("list.txt");
  WriteWholeFile(path, "before");
  const SongTable table = TableOf(RandomPairs(50000, 5));
  AtomicFileCalls::Current().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  int width = 77;
  const Status status = WriteSongList(path, table, 50000, "", width);
  AtomicFileCalls::Current().RestoreDefaults();
  EXPECT_EQ(status.message, "Disk full");
  EXPECT_EQ(width, 77);
  EXPECT_EQ(ReadWholeFile(path), "before");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("")), {}), 1);
}

}  // namespace
}  // namespace tunevault
