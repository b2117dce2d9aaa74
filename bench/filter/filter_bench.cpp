// Times finding while typing on tables of 100k and 1M songs: folding every
// artist and song once (RowFilter::Prepare), then each keystroke of a few
// typed words, through RowFilter::Find alone and through the song grid (the
// find, the model reset and the view's new geometry), each set beside
// `grep -ciF` of the same text over the same rows written one a line, the
// ordinary tool for "which lines hold this" (grep counts through a shell,
// which ends well when nothing matches). A keystroke must answer within 50
// ms on a million songs.
//
// Usage: QT_QPA_PLATFORM=offscreen filter_bench [largest-size]
#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "table/rowfilter.h"
#include "table/songtable.h"
#include "ui/widgets/look.h"
#include "ui/widgets/songgrid.h"

namespace {

using benchtools::BestSeconds;
using benchtools::Seconds;

void Fill(tunevault::SongTable& table, int n) {
  static const char* const kWords[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live",
                                       "the",  "of",    "Moon", "Sun",  "Björk", "Time", "Girl", "Baby",  "Home", "Way",
                                       "Café", "Rock",  "Roll", "AC/DC", "Sky",  "Star", "Beyoncé", "Wind", "Water", "Gold"};
  table.Reserve(n + 2);
  table.SetCellText(0, 0, "Artist/Group");
  table.SetCellText(1, 0, "Songname");
  table.SetCellText(2, 0, "Size");
  benchtools::FillWordRows(table, n, kWords, 5);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  const int largest = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  const std::filesystem::path lines = std::filesystem::temp_directory_path() / "tunevault-filter-bench.txt";
  // Typed a key at a time: words typed on, a correction, another word.
  const std::vector<std::string> typing = {"m", "mo", "moo", "moon", "moon ", "moon r", "moon ro", "moon roa",
                                           "moon road", "moon roa", "b", "bj", "bjo", "bjor", "bjork", "ac",
                                           "ac d", "ac dc", "zzz"};
  for (int n = 100'000; n <= largest; n *= 10) {
    tunevault::SongTable table(3);
    Fill(table, n);
    {
      std::ofstream out(lines);
      for (int row = 1; row <= n; ++row) out << table.CellText(0, row) << '\t' << table.CellText(1, row) << '\n';
    }
    tunevault::RowFilter filter;
    const double prepare = BestSeconds([&] { filter.Prepare(table); }, 3);
    std::printf("%d rows: folding every text once %.1f ms\n", n, prepare * 1e3);
    std::printf("%-12s %8s %10s %10s %10s %8s\n", "typed", "found", "find ms", "grid ms", "grep ms", "grid/grep");

    SongGrid grid(&table, {147, 168, 55});
    grid.resize(393, 329);
    grid.TableChanged();
    grid.findField()->setText("x");  // folds the texts, as the field's first key does
    grid.findField()->clear();
    filter.Prepare(table);
    double worstGrid = 0, gridTotal = 0, grepTotal = 0;
    for (const std::string& typed : typing) {
      size_t found = 0;
      const double find = Seconds([&] { found = filter.Find(typed).size(); });
      const QString text = QString::fromStdString(typed);
      const double shown = Seconds([&] { grid.findField()->setText(text); });
      const double grep = Seconds([&] { benchtools::RunQuietly({"sh", "-c", "grep -ciF -- \"$0\" \"$1\" || :", typed, lines.string()}); });
      worstGrid = std::max(worstGrid, shown);
      gridTotal += shown;
      grepTotal += grep;
      std::printf("%-12s %8zu %10.2f %10.2f %10.2f %8.2f\n", ("\"" + typed + "\"").c_str(), found, find * 1e3,
                  shown * 1e3, grep * 1e3, shown / grep);
    }
    std::printf("slowest keystroke through the grid %.1f ms; all keystrokes %.2fx grep's time\n\n", worstGrid * 1e3,
                gridTotal / grepTotal);
  }
  std::filesystem::remove(lines);
  return 0;
}
