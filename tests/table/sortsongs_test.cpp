#include "table/sortsongs.h"

#include <chrono>
#include <future>
#include <tuple>

#include "table/backgroundsort.h"
#include "table/rowfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/table/exchangesort_oracle.h"

namespace tunevault {
namespace {

using testing::LiteralExchangeOrder;
using testing::LiteralExchangeSort;

struct Entry {
  std::string artist, song, size;
};

SongTable MakeTable(const std::vector<Entry>& entries) {
  SongTable table(3, static_cast<int>(entries.size()) + 2);
  table.AddToRow(0, "Artist/Group");
  table.SetCellText(1, 0, "Songname");
  table.SetCellText(2, 0, "Size");
  for (size_t k = 0; k < entries.size(); ++k) {
    const int row = static_cast<int>(k) + 1;
    table.SetCellText(0, row, entries[k].artist);
    table.SetCellText(1, row, entries[k].song);
    table.SetCellText(2, row, entries[k].size);
  }
  return table;
}

std::vector<std::vector<std::string>> Rows(const SongTable& table, int lastRow) {
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row <= lastRow; ++row)
    rows.push_back({table.CellText(0, row), table.CellText(1, row), table.CellText(2, row)});
  return rows;
}

std::vector<std::string> Songs(const SongTable& table, int count) {
  std::vector<std::string> songs;
  for (int row = 1; row <= count; ++row) songs.push_back(table.CellText(0, row) + " " + table.CellText(1, row));
  return songs;
}

TEST(SortSongRows, TiesEndInTheExchangeOrder) {
  const std::vector<Entry> entries = {{"B", "one", ""}, {"A", "two", ""}, {"B", "three", ""}, {"A", "four", ""}};
  SongTable up = MakeTable(entries);
  SortSongRows(up, 4, 0, false);
  EXPECT_EQ(Songs(up, 4), (std::vector<std::string>{"A four", "A two", "B three", "B one"}));
  SongTable down = MakeTable(entries);
  SortSongRows(down, 4, 0, true);
  EXPECT_EQ(Songs(down, 4), (std::vector<std::string>{"B one", "B three", "A two", "A four"}));
}

TEST(SortSongRows, SmallTablesAndOtherColumnsChangeNothing) {
  const std::vector<Entry> entries = {{"b", "x", "2.00 Mb"}, {"a", "", "1.00 Mb"}};
  for (int count : {0, 1}) {
    SongTable table = MakeTable(entries);
    const auto before = Rows(table, 3);
    SortSongRows(table, count, 0, false);
    EXPECT_EQ(Rows(table, 3), before) << count << " entries";
  }
  for (int column : {-1, 3}) {
    SongTable table = MakeTable(entries);
    const auto before = Rows(table, 3);
    SortSongRows(table, 2, column, false);
    EXPECT_EQ(Rows(table, 3), before) << "column " << column;
  }
}

TEST(SortSongRows, EmptySongNamesComeFirstAndSizesByValue) {
  const std::vector<Entry> entries = {{"a", "Song", "10.23 Mb"}, {"b", "", "9.50 Mb"},   {"c", "alpha", "0.98 Mb"},
                                      {"d", "", "2.00 Mb"},      {"e", "Zed", "1.50 Mb"}};
  SongTable bySong = MakeTable(entries);
  SortSongRows(bySong, 5, 1, false);
  EXPECT_EQ(bySong.CellText(1, 1), "");
  EXPECT_EQ(bySong.CellText(1, 2), "");
  EXPECT_EQ(bySong.CellText(1, 3), "alpha");

  SongTable bySize = MakeTable(entries);
  SortSongRows(bySize, 5, 2, false);
  std::vector<std::string> sizes;
  for (int row = 1; row <= 5; ++row) sizes.push_back(bySize.CellText(2, row));
  EXPECT_EQ(sizes, (std::vector<std::string>{"0.98 Mb", "1.50 Mb", "2.00 Mb", "9.50 Mb", "10.23 Mb"}));
  EXPECT_EQ(bySize.CellText(0, 4), "b") << "rows move whole";
  EXPECT_EQ(bySize.CellText(1, 4), "");
}

// Every key sequence over four values up to length 8.
TEST(ExchangeOrder, MatchesTheProcedureOnEverySmallSequence) {
  constexpr int kValues = 4;
  for (int n = 0; n <= 8; ++n) {
    std::vector<int> ranks(static_cast<size_t>(n), 0);
    while (true) {
      ASSERT_EQ(ExchangeOrder(ranks), LiteralExchangeOrder(ranks).first) << ::testing::PrintToString(ranks);
      int k = 0;
      while (k < n && ++ranks[static_cast<size_t>(k)] == kValues) ranks[static_cast<size_t>(k++)] = 0;
      if (k == n) break;
    }
  }
}

// Every permutation of up to 8 distinct keys.
TEST(ExchangeOrder, MatchesTheProcedureOnEveryPermutation) {
  for (int n = 1; n <= 8; ++n) {
    std::vector<int> ranks(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) ranks[static_cast<size_t>(k)] = k;
    do {
      ASSERT_EQ(ExchangeOrder(ranks), LiteralExchangeOrder(ranks).first) << ::testing::PrintToString(ranks);
    } while (std::next_permutation(ranks.begin(), ranks.end()));
  }
}

// Key sequences of the shapes a table takes: random with few or many values,
// sorted, reversed, and a sorted table with new entries appended.
std::vector<int> Shape(std::mt19937& rng, int n, int shape) {
  const int values = std::uniform_int_distribution<int>(1, shape == 1 ? n + 1 : 5)(rng);
  std::uniform_int_distribution<int> value(0, values - 1);
  std::vector<int> ranks(static_cast<size_t>(n));
  for (int& r : ranks) r = value(rng);
  if (shape == 2) std::sort(ranks.begin(), ranks.end());
  if (shape == 3) std::sort(ranks.rbegin(), ranks.rend());
  if (shape == 4 && n > 0) {
    const int prefix = std::uniform_int_distribution<int>(0, n)(rng);
    std::sort(ranks.begin(), ranks.begin() + prefix);
  }
  if (shape == 5) {
    // In runs, as the rows of one folder share their artist.
    for (size_t k = 0; k < ranks.size();) {
      const size_t end = std::min(ranks.size(), k + std::uniform_int_distribution<size_t>(1, 60)(rng));
      std::fill(ranks.begin() + static_cast<std::ptrdiff_t>(k), ranks.begin() + static_cast<std::ptrdiff_t>(end), ranks[k]);
      k = end;
    }
  }
  return ranks;
}

TEST(ExchangeOrder, MatchesTheProcedureOnRandomSequences) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 6000; ++round) {
    const int n = std::uniform_int_distribution<int>(0, round < 5000 ? 40 : 300)(rng);
    const std::vector<int> ranks = Shape(rng, n, round % 6);
    ASSERT_EQ(ExchangeOrder(ranks), LiteralExchangeOrder(ranks).first) << ::testing::PrintToString(ranks);
  }
}

// Whole tables through the table's own exchange, every column, both
// directions, with keys that tie in every way the comparisons allow.
TEST(SortSongRows, MatchesTheLiteralExchangeOnRandomTables) {
  const std::vector<std::string> names = {"",  "a",         "A",           "ab",             "AB",         "Ab",
                                          "b", "B",         "_",           "\xD6",           "\xF6",       "a b",
                                          std::string("a\0", 2), "The Beatles", "THE BEATLES", "The Beach Boys"};
  const std::vector<std::string> sizes = {"",        "0.98 Mb",  "1.50 Mb", "10.23 Mb", "2.00 Mb",
                                          "9.50 Mb", "01.50 Mb", "1.50 MB", "-1.50 Mb", "x"};
  std::mt19937 rng(7);
  for (int round = 0; round < 1500; ++round) {
    const int n = std::uniform_int_distribution<int>(0, round < 1200 ? 30 : 300)(rng);
    const int alphabet = std::uniform_int_distribution<int>(1, static_cast<int>(names.size()))(rng);
    std::uniform_int_distribution<int> name(0, alphabet - 1);
    std::uniform_int_distribution<int> size(0, static_cast<int>(sizes.size()) - 1);
    std::vector<Entry> entries;
    for (int k = 0; k < n; ++k)
      entries.push_back({names[static_cast<size_t>(name(rng))], names[static_cast<size_t>(name(rng))] + std::to_string(k),
                         sizes[static_cast<size_t>(size(rng))]});
    // Song names carry the row number so every row can be told apart; make
    // some of them tie by dropping it.
    if (round % 3 == 0)
      for (auto& e : entries) e.song = e.song.substr(0, e.song.find_first_of("0123456789"));
    const int column = round % 3;
    const bool inverted = (round / 3) % 2 == 1;
    SongTable expected = MakeTable(entries);
    LiteralExchangeSort(expected, n, column, inverted);
    SongTable actual = MakeTable(entries);
    if (round % 7 == 0) {  // a table that is already in order stays as it is
      LiteralExchangeSort(actual, n, column, inverted);
    }
    SortSongRows(actual, n, column, inverted);
    ASSERT_EQ(Rows(actual, n + 1), Rows(expected, n + 1)) << "round " << round << " column " << column;
    EXPECT_EQ(actual.CellText(0, n + 1) + actual.CellText(1, n + 1) + actual.CellText(2, n + 1), "")
        << "the spare row stays empty";
  }
}


// Keys built to tie and to share long beginnings: a stem of 0, 6, 7, 10, 14 or
// 37 bytes (cut points of a seven-byte step fall on both sides of it), in
// either case, then a short tail of letters in either case, [ and _, a zero
// byte, and bytes of 0x80 and above; empty keys among them.
std::string TieKey(std::mt19937& rng) {
  static const std::vector<std::string> stems = {"",          "Collec",        "Collect", "Collected ",
                                                 "ABCDEFGHIJKLMN", "The Complete Collected Recordings Of "};
  static const std::vector<std::string> bytes = {"a", "A", "b", "B", "_", "[", std::string("\0", 1), "\xD6", "\xF6", " "};
  std::string key = stems[std::uniform_int_distribution<size_t>(0, stems.size() - 1)(rng)];
  if (rng() % 3 == 0)
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const int tail = std::uniform_int_distribution<int>(0, 3)(rng);
  for (int k = 0; k < tail; ++k) key += bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng)];
  return key;
}

// Sizes as the search writes them, few values so they tie, and now and then
// one spelled otherwise.
std::string TieSize(std::mt19937& rng) {
  static const std::vector<std::string> odd = {"", "01.50 Mb", "-0.00 Mb", "0.00 Mb", "1.50 MB", "x",
                                               "12345678901234567.00 Mb", "12345678901234568.00 Mb"};
  if (rng() % 10 == 0) return odd[std::uniform_int_distribution<size_t>(0, odd.size() - 1)(rng)];
  const int cents = std::uniform_int_distribution<int>(0, 40)(rng) * 37;
  return std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10) + " Mb";
}

std::vector<Entry> TieEntries(std::mt19937& rng, int n) {
  std::vector<Entry> entries;
  for (int k = 0; k < n; ++k) entries.push_back({TieKey(rng), TieKey(rng), TieSize(rng)});
  return entries;
}

TEST(SortSongRows, MatchesTheLiteralExchangeOnKeysWithLongSharedBeginnings) {
  std::mt19937 rng(8);
  for (int round = 0; round < 360; ++round) {
    const int n = std::uniform_int_distribution<int>(0, round < 240 ? 60 : 400)(rng);
    const std::vector<Entry> entries = TieEntries(rng, n);
    const int column = round % 3;
    const bool inverted = (round / 3) % 2 == 1;
    SongTable expected = MakeTable(entries);
    LiteralExchangeSort(expected, n, column, inverted);
    SongTable actual = MakeTable(entries);
    SortSongRows(actual, n, column, inverted);
    ASSERT_EQ(Rows(actual, n + 1), Rows(expected, n + 1)) << "round " << round << " column " << column;
  }
}

// Dense ranks of rows 1..n from std::stable_sort by the same comparison.
std::vector<int> StableSortRanks(const SongTable& table, int n, int column, bool inverted) {
  std::vector<int> rows(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) rows[static_cast<size_t>(k)] = k + 1;
  auto compare = [&](int a, int b) { return CompareSortKey(column, table.CellText(column, a), table.CellText(column, b)); };
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return inverted ? compare(a, b) > 0 : compare(a, b) < 0; });
  std::vector<int> ranks(static_cast<size_t>(n));
  int rank = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (k > 0 && compare(rows[k - 1], rows[k]) != 0) ++rank;
    ranks[static_cast<size_t>(rows[k] - 1)] = rank;
  }
  return ranks;
}

// At sizes the literal procedure cannot take: the ranks agree with a plain
// comparison sort, and the table ends in the exchange order of those ranks
// (which the tests above hold against the procedure), every row moved whole.
TEST(SortSongRows, LargeTablesEndInTheExchangeOrderOfComparisonSortRanks) {
  std::mt19937 rng(9);
  constexpr int kRows = 60'000;
  std::vector<Entry> entries = TieEntries(rng, kRows);
  for (size_t k = 0; k < entries.size(); ++k) entries[k].song += " #" + std::to_string(k);  // tells rows apart
  for (int column = 0; column < 3; ++column) {
    for (bool inverted : {false, true}) {
      SongTable table = MakeTable(entries);
      const std::vector<int> ranks = StableSortRanks(table, kRows, column, inverted);
      ASSERT_EQ(KeyRanks(table, kRows, column, inverted), ranks) << "column " << column << " inverted " << inverted;
      std::vector<std::string_view> texts;
      for (int row = 1; row <= kRows; ++row) texts.push_back(table.CellText(column, row));
      ASSERT_EQ(KeyRanks(texts, column, inverted), ranks) << "texts held elsewhere, column " << column;
      const std::vector<int> order = ExchangeOrder(ranks);
      SortSongRows(table, kRows, column, inverted);
      const auto rows = Rows(table, kRows + 1);
      for (int pos = 0; pos < kRows; ++pos) {
        const Entry& e = entries[static_cast<size_t>(order[static_cast<size_t>(pos)])];
        ASSERT_EQ(rows[static_cast<size_t>(pos) + 1], (std::vector<std::string>{e.artist, e.song, e.size}))
            << "row " << pos + 1 << " column " << column << " inverted " << inverted;
      }
      EXPECT_EQ(rows.back(), (std::vector<std::string>{"", "", ""})) << "the spare row stays empty";
    }
  }
}

// Classes of hundreds of equal keys, as sizes and popular artists make them.
TEST(ExchangeOrder, MatchesTheProcedureOnLongSequencesWithFewValues) {
  std::mt19937 rng(10);
  for (int round = 0; round < 18; ++round) {
    const int n = std::uniform_int_distribution<int>(500, 2500)(rng);
    std::vector<int> ranks = Shape(rng, n, round % 6 == 1 ? 0 : round % 6);
    const std::vector<int> literal = LiteralExchangeOrder(ranks).first;
    ASSERT_EQ(ExchangeOrder(ranks), literal) << "round " << round << " n " << n;
    ASSERT_EQ(ExchangeOrder(ranks, 2 + round % 5), literal) << "on threads, round " << round << " n " << n;
  }
}


// The work shared among threads gives what one thread gives, at sizes where
// the parts are few rows each, so every way of cutting it comes up: ties that
// hold most rows and ties of one row, classes wider than a part, cycles cut
// into segments of two rows.
TEST(SortSongRows, SharingTheWorkAmongThreadsChangesNothing) {
  std::mt19937 rng(11);
  for (int round = 0; round < 240; ++round) {
    const int n = std::uniform_int_distribution<int>(0, round < 180 ? 40 : 300)(rng);
    const std::vector<Entry> entries = TieEntries(rng, n);
    const int column = round % 3;
    const bool inverted = (round / 3) % 2 == 1;
    const int threads = 2 + round % 7;
    SongTable expected = MakeTable(entries);
    LiteralExchangeSort(expected, n, column, inverted);
    SongTable table = MakeTable(entries);
    ASSERT_EQ(KeyRanks(table, n, column, inverted, threads), KeyRanks(table, n, column, inverted, 1)) << "round " << round;
    SortSongRows(table, n, column, inverted, threads);
    ASSERT_EQ(Rows(table, n + 1), Rows(expected, n + 1)) << "round " << round << " threads " << threads;
  }
}

TEST(ExchangeOrder, SharingTheWorkAmongThreadsChangesNothing) {
  std::mt19937 rng(12);
  for (int round = 0; round < 2000; ++round) {
    const int n = std::uniform_int_distribution<int>(0, round < 1500 ? 40 : 400)(rng);
    const std::vector<int> ranks = Shape(rng, n, round % 6);
    ASSERT_EQ(ExchangeOrder(ranks, 2 + round % 7), LiteralExchangeOrder(ranks).first) << ::testing::PrintToString(ranks);
  }
  const std::vector<int> ranks = Shape(rng, 200'000, 0);
  EXPECT_EQ(ExchangeOrder(ranks, 8), ExchangeOrder(ranks, 1));
}

}  // namespace
}  // namespace tunevault

namespace tunevault {
namespace {

// Beside the caller: the same order as in place, the caller's table as it
// was until Take, and with a find text the filter prepared over the sorted
// rows.
TEST(BackgroundSort, SortsACopyAsSortSongRowsSortsInPlace) {
  std::mt19937 random(7);
  std::vector<Entry> entries;
  for (int i = 0; i < 3000; ++i)
    entries.push_back({"Artist " + std::to_string(random() % 50), "Song " + std::to_string(random() % 400),
                       std::to_string(random() % 10) + ".00 Mb"});
  for (const auto& [column, inverted, text] :
       {std::tuple{0, false, std::string()}, std::tuple{1, true, std::string("song 12")},
        std::tuple{2, false, std::string("artist 3")}}) {
    SCOPED_TRACE(std::to_string(column) + (inverted ? " inverted" : "") + " '" + text + "'");
    SongTable table = MakeTable(entries);
    SongTable expected = MakeTable(entries);
    SortSongRows(expected, 3000, column, inverted);
    std::promise<void> finished;
    BackgroundSort sort(table, 3000, column, inverted, text, [&finished] { finished.set_value(); });
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(sort.Ready());
    EXPECT_EQ(Rows(table, 3001), Rows(MakeTable(entries), 3001));
    RowFilter find;
    sort.Take(table, &find);
    EXPECT_EQ(Rows(table, 3001), Rows(expected, 3001));
    EXPECT_EQ(find.Prepared(), !text.empty());
    if (!text.empty()) {
      RowFilter fresh;
      fresh.Prepare(expected);
      EXPECT_EQ(find.Find(text), fresh.Find(text));
    }
  }
}

}  // namespace
}  // namespace tunevault
