// Measures how the main window answers while Search runs on a big tree: a
// repeating 10 ms timer's lag (how late each tick comes) is recorded
//  - with the window idle, the peer: what the event loop does anyway;
//  - while the window's Search runs, from the press to the outcome shown
//    (the swap and the grid's reset included);
// and set beside the freeze the same search and sort cost when they ran on
// the window's own thread, measured in the same run. Then, on the million
// rows found, Save List: the lag from the press to the outcome shown, beside
// the freeze the same save costs on the window's thread (WriteSongList of the
// same table to the same file). Then a second search onto those rows: the
// lag of the whole search and the lag at the swap-in, when its outcome is
// shown, and the grid's reset timed alone, with and without a find typed;
// then one more search onto them with the find typed. Last the time a Stop
// takes: until the window is back, and until the
// search's thread has ended.
//
// Usage: window_bench TREE   (run under QT_QPA_PLATFORM=offscreen or a real
// X server; bench/window/window_bench.sh makes a 1M-song tree and runs it).
// The saved list is written beside TREE, as TREE.list.txt, and removed.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "listfile/songlist.h"
#include "scan/backgroundsearch.h"
#include "mainlist/mainlist.h"
#include "scan/search.h"
#include "ui/app/forms.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace {

using benchtools::MillisSince;

constexpr int kTickMs = 10;

// A repeating timer that records how late each tick is, and when it came
// (milliseconds since Start), so that the lag around one moment can be told
// from the lag of the whole run.
class LagProbe {
 public:
  LagProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double now = Now();
      lags_.push_back(std::max(0.0, now - last_ - kTickMs));
      at_.push_back(now);
      last_ = now;
    });
  }
  void Start() {
    lags_.clear();
    at_.clear();
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  void Stop() { timer_.stop(); }
  // Milliseconds since Start.
  double Now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
  double Max() const { return lags_.empty() ? 0 : *std::max_element(lags_.begin(), lags_.end()); }
  // The greatest lag of a tick that came after `from` and was due before
  // `to`: a hold of the window that overlaps [from, to].
  double MaxBetween(double from, double to) const {
    double most = 0;
    for (size_t tick = 0; tick < lags_.size(); ++tick)
      if (at_[tick] >= from && at_[tick] - lags_[tick] <= to) most = std::max(most, lags_[tick]);
    return most;
  }
  double Percentile(double p) const {
    if (lags_.empty()) return 0;
    std::vector<double> sorted = lags_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
  }
  size_t Ticks() const { return lags_.size(); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double last_ = 0;
  std::vector<double> lags_;
  std::vector<double> at_;
};

// The main window's control of that name.
template <class T>
T* Control(const char* name) {
  T* control = Form1->findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) {
    std::fprintf(stderr, "window_bench: the main window has no %s\n", name);
    std::exit(1);
  }
  return control;
}

void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Report(const char* what, const LagProbe& probe) {
  std::printf("%-48s max %7.1f ms   p99 %6.1f ms   (%zu ticks)\n", what, probe.Max(), probe.Percentile(0.99),
              probe.Ticks());
}

// A search of TREE onto the rows the window shows, the probe recording the
// lag from the press until 300 ms after the outcome is shown: the moment it
// was shown, in the probe's milliseconds.
double SearchOntoRows(const std::string& tree, LagProbe& probe, QSignalSpy& finished) {
  Control<FolderList>("dir1")->OpenFolder(tree);
  finished.clear();
  double shownAt = 0;
  const QMetaObject::Connection shown =
      QObject::connect(Form1, &TForm1::searchFinished, [&] { shownAt = probe.Now(); });
  probe.Start();
  Form1->searchButtonClick();
  while (finished.isEmpty()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  RunEventsFor(300);
  probe.Stop();
  QObject::disconnect(shown);
  return shownAt;
}

// What the window's thread does with its rows at a swap-in, timed alone:
// the grid's reset and its first paint, the best of three, in ms.
double BestResetAndPaint() {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto resetStart = std::chrono::steady_clock::now();
    Control<SongGrid>("string1")->TableChanged();
    Control<SongGrid>("string1")->repaint();
    best = std::min(best, MillisSince(resetStart));
    RunEventsFor(50);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench TREE\n");
    return 2;
  }
  const std::string tree = argv[1];
  CreateForms();
  Form1->show();
  RunEventsFor(300);

  // The freeze as it was: the same search and sort on the window's thread,
  // into a list of the window's kind, and the reset of a grid that shows
  // it. Run twice into the same list, cleared between, as successive
  // searches of the window ran into its table: the first to warm the cache;
  // the second is the peer.
  double freeze = 0;
  int32_t songs = 0;
  {
    tunevault::MainList list;
    SongGrid grid(&list.Cells(), {147, 168, 55});
    grid.resize(393, 329);
    tunevault::ListSearch how;
    how.subdirs = true;
    for (int run = 0; run < 2; ++run) {
      list.Clear();
      grid.TableChanged();
      const auto start = std::chrono::steady_clock::now();
      list.Search(tree, how);
      grid.TableChanged();
      freeze = MillisSince(start);
      songs = list.SongCount();
      RunEventsFor(200);
    }
    list.Clear();
    grid.TableChanged();
  }
  std::printf("tree %s: %d songs, %u CPUs\n\n", tree.c_str(), songs, std::thread::hardware_concurrency());

  LagProbe probe;
  probe.Start();
  RunEventsFor(2000);
  probe.Stop();
  Report("event-loop lag, window idle (peer)", probe);

  // Search beside the window, from the press to the outcome shown.
  Form1->ClearButtonClick();
  Control<FolderList>("dir1")->OpenFolder(tree);
  Control<QCheckBox>("CheckBox1")->setChecked(true);
  QSignalSpy finished(Form1, &TForm1::searchFinished);
  probe.Start();
  const auto start = std::chrono::steady_clock::now();
  Form1->searchButtonClick();
  while (finished.isEmpty()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double beside = MillisSince(start);
  RunEventsFor(200);  // the first paint of the new rows
  probe.Stop();
  Report("event-loop lag, during Search (goal 50 ms)", probe);
  std::printf("%-48s %7.1f ms   (%d rows shown)\n", "freeze of the search on the window's thread", freeze,
              Form1->List().SongCount());
  std::printf("%-48s %7.2fx\n", "max lag / that freeze", probe.Max() / freeze);
  std::printf("%-48s %7.1f ms   %.2fx the freeze\n", "Search beside the window, press to outcome", beside,
              beside / freeze);

  // Save List of the million rows: the same list written on the window's
  // thread, the peer (the best of three), then by the window.
  const std::string listPath = tree + ".list.txt";
  double saveFreeze = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto saveStart = std::chrono::steady_clock::now();
    int width = 0;
    const tunevault::MainList& list = Form1->List();
    const tunevault::Status status =
        tunevault::WriteSongList(listPath, list.Table(), list.SongCount(), Form5->TagInForce(), width);
    saveFreeze = std::min(saveFreeze, MillisSince(saveStart));
    if (!status.ok()) {
      std::fprintf(stderr, "window_bench: %s: %s\n", listPath.c_str(), status.message.c_str());
      return 1;
    }
  }
  FileDialog::Ask() = [&listPath](QWidget*, const FileDialogOptions&, const QString&) {
    return std::optional<QString>(QString::fromStdString(listPath));
  };
  std::string saveError;
  ShowErrorHook() = [&saveError](QWidget*, const std::string& message) { saveError = message; };
  QSignalSpy saved(Form1, &TForm1::saveFinished);
  probe.Start();
  const auto saveStart = std::chrono::steady_clock::now();
  Form1->SaveButtonClick();
  while (saved.isEmpty()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double saveBeside = MillisSince(saveStart);
  RunEventsFor(200);
  probe.Stop();
  if (!saveError.empty()) {
    std::fprintf(stderr, "window_bench: Save List: %s\n", saveError.c_str());
    return 1;
  }
  std::printf("\n");
  Report("event-loop lag, during Save List (goal 100 ms)", probe);
  std::printf("%-48s %7.1f ms   (%d rows)\n", "freeze of the save on the window's thread", saveFreeze,
              Form1->List().SongCount());
  std::printf("%-48s %7.2fx\n", "max lag / that freeze", probe.Max() / saveFreeze);
  std::printf("%-48s %7.1f ms   %.2fx the freeze\n\n", "Save List beside the window, press to outcome",
              saveBeside, saveBeside / saveFreeze);
  std::remove(listPath.c_str());

  // A second search onto the million rows: the rows from before are copied
  // beside the window too.
  double shownAt = SearchOntoRows(tree, probe, finished);
  Report("event-loop lag, Search onto those rows", probe);
  std::printf("%-48s max %7.1f ms   (outcome shown at %.0f ms)\n", "  of it at the swap-in (goal 50 ms)",
              probe.MaxBetween(shownAt, shownAt + 300), shownAt);
  std::printf("%-48s %7d\n", "rows then", Form1->List().SongCount());
  // What the window's thread does with those rows at the swap-in, timed
  // alone: the grid's reset and its first paint (the best of three).
  const double resetAndPaint = BestResetAndPaint();
  std::printf("%-48s %7.1f ms\n", "  the grid's reset and first paint of them", resetAndPaint);
  // The same while a find narrows the grid: the new rows are folded and
  // searched for the typed text at the swap-in.
  Control<SongGrid>("string1")->findField()->setText("track 07");
  RunEventsFor(300);
  const double withFind = BestResetAndPaint();
  std::printf("%-48s %7.1f ms   (%d rows shown)\n", "  the same with \"track 07\" in the find field", withFind,
              Control<SongGrid>("string1")->model()->rowCount());

  // A third search onto those rows, with the find still typed: the search
  // folds the new rows for it on its own thread.
  shownAt = SearchOntoRows(tree, probe, finished);
  Report("event-loop lag, Search onto them, find typed", probe);
  std::printf("%-48s max %7.1f ms   (%d of %d rows shown)\n", "  of it at the swap-in (goal 50 ms)",
              probe.MaxBetween(shownAt, shownAt + 300), Control<SongGrid>("string1")->model()->rowCount(),
              Form1->List().SongCount());
  Control<SongGrid>("string1")->ClearFind();
  RunEventsFor(300);

  // Stop in the middle of the walk, then later, while the outcome is built:
  // the window is back at once; the thread ends soon after, except inside
  // the final sort, which runs to its end.
  Form1->ClearButtonClick();
  RunEventsFor(200);
  for (const int after : {300, static_cast<int>(freeze * 0.8)}) {
    Control<FolderList>("dir1")->OpenFolder(tree);
    Form1->searchButtonClick();
    RunEventsFor(after);
    const auto stop = std::chrono::steady_clock::now();
    Form1->searchButtonClick();
    const double back = MillisSince(stop);
    std::printf("Stop after %5d ms: window back in %6.2f ms, %s\n", after, back,
                Form1->List().SongCount() == 0 ? "table as before" : "TABLE CHANGED");
    RunEventsFor(500);
  }
  for (const double share : {0.1, 0.5, 0.65, 0.75, 0.85, 0.95}) {
    const int after = static_cast<int>(freeze * share);
    tunevault::SearchOptions options;
    options.subdirs = true;
    tunevault::BackgroundSearch search(Form1->List().Table(), Form1->List().State(), tree, options, 0, false, [] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(after));
    const auto stop = std::chrono::steady_clock::now();
    search.Stop();
    const bool ended = search.WaitUntilEnded(std::chrono::seconds(30));
    std::printf("Stop after %5d ms: search thread %s in %6.1f ms\n", after, ended ? "ended" : "NOT ENDED",
                MillisSince(stop));
  }

  DestroyForms();
  return 0;
}
