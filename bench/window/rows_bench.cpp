// How long the window's thread is held at 2,000,000 rows (or ROWS) by what
// the user does to a big list, each set beside what the same work costs when
// it runs on the window's thread, measured in the same run (the peer):
//  - a find typed, key by key, while a search runs: the lag from the first
//    key to the last key's rows shown; peer, the filter made over the rows
//    and the typed text found in them on the window's thread;
//  - a sort change with a find typed: the lag from the menu's click to the
//    sorted rows shown; peer, the sort and the filter made again, on the
//    window's thread;
//  - the compare window's Save of a side of ROWS songs: the lag from the
//    click to the outcome shown; peer, WriteCompareList of the side on the
//    window's thread.
// The sort and the Save are also timed within the click, as a small list is
// sorted and a small side saved, which is how a big one was before.
// The lag is that of a repeating 10 ms timer: how late its ticks come.
//
// Usage: window_rows_bench [ROWS]   (under QT_QPA_PLATFORM=offscreen or a
// real X server; bench/window/rows_bench.sh runs it with a config folder of
// its own).
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "listfile/songlist.h"
#include "mainlist/mainlist.h"
#include "table/rowfilter.h"
#include "table/sortsongs.h"
#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/mainwindow/tform1.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/folderlist.h"
#include "ui/widgets/messages.h"
#include "ui/widgets/songgrid.h"

namespace {

using benchtools::MillisSince;

constexpr int kTickMs = 10;

// A repeating timer that records the greatest lag of its ticks.
class LagProbe {
 public:
  LagProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      most_ = std::max(most_, now - last_ - kTickMs);
      last_ = now;
    });
  }
  void Start() {
    most_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  double Stop() {
    timer_.stop();
    return most_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double last_ = 0;
  double most_ = 0;
};

template <class T>
T* Control(QWidget* window, const char* name) {
  T* control = window->findChild<T*>(QString::fromLatin1(name));
  if (control == nullptr) {
    std::fprintf(stderr, "rows_bench: no control %s\n", name);
    std::exit(1);
  }
  return control;
}

void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs events until `done` or 60 s.
template <class Done>
void RunEventsUntil(const Done& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Report(const char* what, double held, double peer) {
  std::printf("%-52s held %7.1f ms   peer %7.1f ms   %5.2fx\n", what, held, peer, held / peer);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 2000000;
  const std::string work = std::filesystem::temp_directory_path() / ("tunevault-rows-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work + "/tree");
  std::FILE* song = std::fopen((work + "/tree/Abba - SOS.mp3").c_str(), "w");
  if (song != nullptr) std::fclose(song);
  CreateForms();
  Form1->show();
  RunEventsFor(300);
  std::string errors;
  ShowErrorHook() = [&errors](QWidget*, const std::string& message) { errors += message + "\n"; };

  // ROWS songs of 4,000 artists, shown as if searches had found them.
  tunevault::MainList list;
  for (int i = 0; i < rows; ++i) {
    char artist[32], name[48];
    std::snprintf(artist, sizeof artist, "Artist %04d ", i % 4000);
    std::snprintf(name, sizeof name, " Album %02d track %02d", (i / 4000) % 25, (i / 100000) % 20 + 1);
    list.Add(artist, name, 2000000 + (i % 64) * 125000);
  }
  Form1->ShowList(std::move(list));
  RunEventsFor(300);
  SongGrid* grid = Control<SongGrid>(Form1, "string1");
  QLineEdit* find = grid->findField();
  std::printf("%d rows, %u CPUs\n\n", Form1->List().SongCount(), std::thread::hardware_concurrency());
  LagProbe probe;

  // A find typed while a search runs: the search is held inside its folder
  // until the keys are typed and their rows shown.
  {
    const char* typed = "track 07";
    const auto peerStart = std::chrono::steady_clock::now();
    tunevault::RowFilter filter;
    filter.Prepare(Form1->List().Cells());
    for (size_t n = 1; n <= std::char_traits<char>::length(typed); ++n) filter.Find(std::string_view(typed, n));
    const double peer = MillisSince(peerStart);

    std::atomic<bool> release{false};
    Form1->searchProgressHook = [&release](const tunevault::SearchProgress&) {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Control<FolderList>(Form1, "dir1")->OpenFolder(work + "/tree");
    QSignalSpy finished(Form1, &TForm1::searchFinished);
    Form1->searchButtonClick();
    RunEventsFor(100);
    probe.Start();
    for (size_t n = 1; n <= std::char_traits<char>::length(typed); ++n) {
      find->setText(QString::fromLatin1(typed, static_cast<int>(n)));
      RunEventsFor(30);  // a fast typist
    }
    RunEventsUntil([&] { return grid->ShownEntries() < grid->Entries(); });
    RunEventsFor(200);
    const double held = probe.Stop();
    Report("find typed while a search runs", held, peer);
    release = true;
    RunEventsUntil([&] { return !finished.isEmpty(); });
    Form1->searchProgressHook = nullptr;
    RunEventsFor(300);
    // The search added one song; the find still narrows.
    probe.Start();
    RunEventsFor(100);
    probe.Stop();
  }

  // A sort change with the find typed.
  {
    const auto peerStart = std::chrono::steady_clock::now();
    tunevault::SongTable copy = Form1->List().Table();
    tunevault::SortSongRows(copy, Form1->List().SongCount(), 2, false);
    tunevault::RowFilter filter;
    filter.Prepare(copy);
    filter.Find("track 07");
    const double peer = MillisSince(peerStart);
    copy = tunevault::SongTable(1);

    QAction* size = Control<QAction>(Form1, "Size1");
    const int shownBefore = grid->ShownEntries();
    probe.Start();
    size->trigger();
    RunEventsUntil([&] { return !Form1->Sorting() && grid->ShownEntries() == shownBefore; });
    RunEventsFor(200);
    const double held = probe.Stop();
    Report("sort by size with a find typed", held, peer);
    // The same within the click, as a smaller list is sorted.
    Form1->sortBesideRows = std::numeric_limits<int>::max();
    probe.Start();
    Control<QAction>(Form1, "Songname1")->trigger();
    RunEventsFor(200);
    Report("  the same sort (by song name) within the click", probe.Stop(), peer);
    Form1->sortBesideRows = 50000;
    Control<QAction>(Form1, "Name1")->trigger();
    RunEventsUntil([&] { return !Form1->Sorting(); });
    grid->ClearFind();
    RunEventsFor(300);
  }

  // The compare window's Save of a side of ROWS songs.
  {
    const std::string listPath = work + "/big.txt", savedPath = work + "/saved.txt";
    int width = 0;
    tunevault::WriteSongList(listPath, Form1->List().Table(), Form1->List().SongCount(), "", width);
    Form3->OpenOwnList(listPath);
    Form3->show();
    RunEventsFor(300);
    double peer = 1e300;
    for (int run = 0; run < 2; ++run) {
      const auto peerStart = std::chrono::steady_clock::now();
      tunevault::WriteCompareList(savedPath, Form3->OwnSide().table.Entries(), Form3->OwnSide().width);
      peer = std::min(peer, MillisSince(peerStart));
    }
    FileDialog::Ask() = [&savedPath](QWidget*, const FileDialogOptions&, const QString&) {
      return std::optional<QString>(QString::fromStdString(savedPath));
    };
    QSignalSpy saved(Form3, &TForm3::saveFinished);
    probe.Start();
    Form3->Button6Click();
    RunEventsUntil([&] { return !saved.isEmpty(); });
    RunEventsFor(200);
    const double held = probe.Stop();
    Report("compare window's Save of the side", held, peer);
    Form3->saveBesideRows = std::numeric_limits<int>::max();
    probe.Start();
    Form3->Button6Click();
    RunEventsFor(200);
    Report("  the same Save within the click", probe.Stop(), peer);
  }

  if (!errors.empty()) std::fprintf(stderr, "rows_bench: %s", errors.c_str());
  DestroyForms();
  std::filesystem::remove_all(work);
  return errors.empty() ? 0 : 1;
}
