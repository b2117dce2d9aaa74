// Times SortSongRows on tables shaped like real collections (about one artist
// per twenty songs, so artists tie heavily, in mixed case; titles of a few
// words; sizes of a few megabytes) at 10k, 100k and 1M rows, every key, both
// directions; then on the same tables with every artist behind one shared
// beginning of 10 bytes and of 40 bytes, which no short prefix of the keys
// tells apart. Each table is sorted from the order the search leaves, and
// again key after key, each sort from the order the one before left. Each
// time is set beside
//  - std::stable_sort of the same rows by the same comparison, in the same
//    run, and
//  - the literal exchange procedure through the spare row, at 5k and 10k
//    rows, with its exchange count, also on the arrangement that makes it
//    exchange most (the upper half of the keys, then the lower half).
//
// Usage: sort_bench [largest-size] [literal-size...]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchtools.h"
#include "table/songtable.h"
#include "table/sortsongs.h"
#include "tests/table/exchangesort_oracle.h"
#include "text/sortcompare.h"

namespace {

using tunevault::SongTable;
using benchtools::Seconds;
using Row = std::array<std::string, 3>;

// Rows as a collection has them; every artist starts with `shared`.
std::vector<Row> MakeRows(int n, unsigned seed, const std::string& shared = "") {
  std::mt19937 random(seed);
  const char* words[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live",
                         "the",  "of",    "Moon", "Sun",  "Black", "Time", "Girl", "Baby",  "Home", "Way"};
  std::uniform_int_distribution<int> word(0, 19);
  const int artists = std::max(1, n / 20);
  // Few artists have most of the songs.
  std::geometric_distribution<int> popular(std::min(0.5, 8.0 / artists));  // a probability, also for small tables
  std::uniform_int_distribution<int> bytes(500'000, 12'000'000);
  std::vector<Row> rows(static_cast<size_t>(n));
  for (Row& row : rows) {
    const int artist = popular(random) % artists;
    std::string name = std::string(words[artist % 20]) + " " + words[(artist / 20) % 20] + " " + std::to_string(artist / 400);
    if (artist % 7 == 0)
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);  // case variants tie
    row[0] = shared + name;
    row[1] = std::string(words[word(random)]) + " " + words[word(random)] + " " + words[word(random)];
    const long long size = bytes(random);
    const long long cents = (size * 100 + 524'288) / 1'048'576;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld Mb", cents / 100, cents % 100);
    row[2] = text;
  }
  return rows;
}

SongTable MakeTable(const std::vector<Row>& rows) {
  SongTable table(3, static_cast<int>(rows.size()) + 2);
  table.Reserve(static_cast<int>(rows.size()) + 2);
  table.AddToRow(0, "Artist/Group");
  for (size_t k = 0; k < rows.size(); ++k)
    for (int col = 0; col < 3; ++col) table.SetCellText(col, static_cast<int>(k) + 1, rows[k][static_cast<size_t>(col)]);
  return table;
}

// The best of a few runs, each on a fresh copy made outside the timing.
template <typename Make, typename Run>
double Best(int runs, Make make, Run run) {
  double best = 1e300;
  for (int k = 0; k < runs; ++k) {
    auto data = make();
    best = std::min(best, Seconds([&] { run(data); }));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  std::vector<int> literalSizes;
  for (int k = 2; k < argc; ++k) literalSizes.push_back(std::atoi(argv[k]));
  if (literalSizes.empty()) literalSizes = {5'000, 10'000};
  const char* keys[] = {"Artist", "Songname", "Size"};

  const std::pair<const char*, std::string> artists[] = {
      {"realistic", ""}, {"shared10", "Collected "}, {"shared40", "The Complete Collected Recordings Of The "}};
  std::printf("%-9s %-10s %-7s %-9s %-9s %12s %12s %8s\n", "rows", "artists", "from", "key", "order", "sort s",
              "stable s", "ratio");
  for (int n : {10'000, 100'000, 1'000'000}) {
    if (n > largest) break;
    const int runs = n >= 1'000'000 ? 2 : 5;
    double worstSeconds = 0;
    double worstRatio = 0;
    auto report = [&](const char* artistsName, const char* from, int column, bool inverted, double fast, double stable) {
      std::printf("%-9d %-10s %-7s %-9s %-9s %12.4f %12.4f %8.2f\n", n, artistsName, from, keys[column],
                  inverted ? "inverted" : "ascending", fast, stable, fast / stable);
      worstSeconds = std::max(worstSeconds, fast);
      worstRatio = std::max(worstRatio, fast / stable);
    };
    auto stableSort = [&](std::vector<Row>& r, int column, bool inverted) {
      std::stable_sort(r.begin(), r.end(), [&](const Row& a, const Row& b) {
        const int c = tunevault::CompareSortKey(column, a[static_cast<size_t>(column)], b[static_cast<size_t>(column)]);
        return inverted ? c > 0 : c < 0;
      });
    };
    for (const auto& [artistsName, shared] : artists) {
      const std::vector<Row> rows = MakeRows(n, 1, shared);
      // From the order the search leaves.
      for (int column = 0; column < 3; ++column) {
        for (bool inverted : {false, true}) {
          const double fast = Best(runs, [&] { return MakeTable(rows); },
                                   [&](SongTable& t) { tunevault::SortSongRows(t, n, column, inverted); });
          const double stable =
              Best(runs, [&] { return rows; }, [&](std::vector<Row>& r) { stableSort(r, column, inverted); });
          report(artistsName, "search", column, inverted, fast, stable);
        }
      }
      // From the previous line's order, as choices in the sort menu follow
      // one another: the texts no longer lie in memory in table order.
      std::vector<double> fast(6, 1e300);
      std::vector<double> stable(6, 1e300);
      for (int run = 0; run < runs; ++run) {
        SongTable table = MakeTable(rows);
        std::vector<Row> copy = rows;
        tunevault::SortSongRows(table, n, 0, false);
        stableSort(copy, 0, false);
        for (int k = 0; k < 6; ++k) {
          const int column = (k / 2 + 1) % 3;
          const bool inverted = k % 2 == 0;
          fast[static_cast<size_t>(k)] = std::min(fast[static_cast<size_t>(k)],
                                                  Seconds([&] { tunevault::SortSongRows(table, n, column, inverted); }));
          stable[static_cast<size_t>(k)] =
              std::min(stable[static_cast<size_t>(k)], Seconds([&] { stableSort(copy, column, inverted); }));
        }
      }
      for (int k = 0; k < 6; ++k)
        report(artistsName, "sorted", (k / 2 + 1) % 3, k % 2 == 0, fast[static_cast<size_t>(k)], stable[static_cast<size_t>(k)]);
    }
    std::printf("%d rows: slowest sort %.4f s, highest ratio to std::stable_sort %.2f\n\n", n, worstSeconds, worstRatio);
  }

  std::printf("\n%-9s %-12s %12s %12s %10s %14s\n", "rows", "keys", "literal s", "sort s", "speed-up", "exchanges");
  for (int n : literalSizes) {
    const std::vector<Row> rows = MakeRows(n, 2);
    // Distinct keys laid out as the upper half, then the lower half.
    std::vector<Row> worstRows(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      char key[16];
      std::snprintf(key, sizeof key, "%08d", (k + n - n / 2) % n);
      worstRows[static_cast<size_t>(k)] = {key, "", ""};
    }
    const std::vector<Row>& worst = worstRows;
    for (const auto& [name, input] : {std::pair{"realistic", &rows}, std::pair{"worst", &worst}}) {
      long long exchanges = 0;
      SongTable expected = MakeTable(*input);
      const double literal = Seconds([&] { exchanges = tunevault::testing::LiteralExchangeSort(expected, n, 0, false); });
      SongTable actual = MakeTable(*input);
      const double fast = Seconds([&] { tunevault::SortSongRows(actual, n, 0, false); });
      for (int row = 1; row <= n + 1; ++row)
        for (int col = 0; col < 3; ++col)
          if (actual.CellText(col, row) != expected.CellText(col, row)) {
            std::printf("MISMATCH at row %d\n", row);
            return 1;
          }
      std::printf("%-9d %-12s %12.3f %12.5f %10.0f %14lld\n", n, name, literal, fast, literal / fast, exchanges);
    }
  }
  return 0;
}
