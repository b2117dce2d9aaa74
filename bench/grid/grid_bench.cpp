// Times the fit of a song grid's column to its texts, as a double-click on a
// header divider does it, on tables of 10k, 100k and 1M songs, and sets it
// beside Qt's own measure of every cell through the item delegate.
//
// Usage: QT_QPA_PLATFORM=offscreen grid_bench [largest-size]
#include <QApplication>
#include <QHeaderView>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchtools.h"
#include "table/songtable.h"
#include "ui/widgets/look.h"
#include "ui/widgets/songgrid.h"

namespace {

using benchtools::Clock;
using benchtools::MillisSince;

// Qt's measure: the delegate's size hint of every cell.
class Probe : public SongGrid {
 public:
  using SongGrid::SongGrid;
  int Ours(int column) const { return sizeHintForColumn(column); }
  int Qts(int column) const { return QTableView::sizeHintForColumn(column); }
};

void Fill(tunevault::SongTable& table, int n) {
  static const char* const kWords[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live",
                                       "the",  "of",    "Moon", "Sun",  "Björk", "Time", "Girl", "Baby",  "Home", "Way"};
  benchtools::FillWordRows(table, n, kWords, 6);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  InstallFontSubstitutes();
  const int largest = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  std::printf("%9s %6s %12s %12s %8s %8s\n", "rows", "column", "ours ms", "Qt's ms", "ours px", "Qt's px");
  for (int n = 10'000; n <= largest; n *= 10) {
    tunevault::SongTable table(3);
    Fill(table, n);
    Probe grid(&table, {147, 168, 55});
    grid.setFont(BookmanFont(11));
    grid.horizontalHeader()->setResizeContentsPrecision(-1);  // Qt measures every row too
    grid.verticalHeader()->setResizeContentsPrecision(-1);
    grid.TableChanged();
    for (int column = 0; column < 3; ++column) {
      auto start = Clock::now();
      const int ours = grid.Ours(column);
      const double oursMs = MillisSince(start);
      double qtMs = -1;
      int qt = -1;
      if (n <= 100'000) {  // a million cells through the delegate takes too long to wait for
        start = Clock::now();
        qt = grid.Qts(column);
        qtMs = MillisSince(start);
      }
      std::printf("%9d %6d %12.1f %12.1f %8d %8d\n", n, column, oursMs, qtMs, ours, qt);
    }
  }
  return 0;
}
