// The song lists' speed and memory goals, each figure set beside its peer
// measured in the same run on the same files:
//  - opening a list (ReadSongList) against `wc -l` on it;
//  - `tunevault-cli compare OWN FRIEND --own-output ... --friend-output ...`
//    end to end against `sort OWN`, `sort FRIEND` and `comm -3` of the two
//    (LC_ALL=C), the shell's way of finding what two lists do not share;
//  - that compare's peak memory against the size of the two files;
//  - with the windows: the compare window opening a list, from the chosen
//    name to the grid painted, against the 150 ms a user should wait at
//    most, and against `wc -l`.
// The lists are Save List files of entries shaped like a real collection
// (a few thousand artists, songs of a few words, a location tag), half of
// each side's songs on the other side too, in random order. Files are in
// the page cache for every run; each time is the best of several runs.
//
// Usage: listcompare_bench [entries-per-side...]   (default: 100000 1000000)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "listfile/songlist.h"
#include "table/songtable.h"

#ifdef TUNEVAULT_BENCH_WINDOW
#include <QApplication>

#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/songgrid.h"
#endif

namespace {

using benchtools::BestSeconds;
using benchtools::Clock;
using benchtools::RunQuietly;
constexpr int kRuns = 5;

// Two sides of `entries` songs each, half of them on both, in random order.
void MakeLists(int entries, tunevault::SongTable& own, tunevault::SongTable& friends) {
  std::mt19937 random(7);
  const char* words[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live"};
  // Built by appending, which g++ 12's false -Wrestrict at -O3 lets pass.
  auto song = [&](int n) {
    std::string text(" ");
    text.append(std::to_string(n));
    for (unsigned w = 0, count = 2 + random() % 4; w < count; ++w) text.append(" ").append(words[random() % 10]);
    std::string artist("Artist ");
    artist.append(std::to_string(random() % 5000)).append(" ");
    return std::pair{artist, text};
  };
  std::vector<std::pair<std::string, std::string>> a, b;
  int n = 0;
  for (int i = 0; i < entries / 2; ++i) {
    const auto shared = song(n++);
    a.push_back(shared);
    b.push_back(shared);
  }
  while (static_cast<int>(a.size()) < entries) a.push_back(song(n++));
  while (static_cast<int>(b.size()) < entries) b.push_back(song(n++));
  std::shuffle(a.begin(), a.end(), random);
  std::shuffle(b.begin(), b.end(), random);
  for (auto [list, table] : {std::pair{&a, &own}, std::pair{&b, &friends}}) {
    table->Reserve(entries + 2);
    for (int row = 1; row <= entries; ++row) {
      table->SetCellText(0, row, (*list)[static_cast<size_t>(row - 1)].first);
      table->SetCellText(1, row, (*list)[static_cast<size_t>(row - 1)].second);
    }
    table->SetRowCount(entries + 2);
  }
}

void Check(const tunevault::Status& status) {
  if (!status.ok()) {
    fprintf(stderr, "failed: %s\n", status.message.c_str());
    exit(1);
  }
}

double FileMegabytes(const std::string& path) {
  struct stat info{};
  stat(path.c_str(), &info);
  return static_cast<double>(info.st_size) / 1048576.0;
}

#ifdef TUNEVAULT_BENCH_WINDOW
// The compare window's own list opened from `path`, until the grid has
// painted its first rows.
double WindowOpenSeconds(const std::string& path) {
  FileDialog::Ask() = [&path](QWidget*, const FileDialogOptions&, const QString&) -> std::optional<QString> {
    return QString::fromStdString(path);
  };
  Form3->show();
  QApplication::processEvents();
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    Form3->Button4Click();
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    Form3->Button1Click();
    Form3->findChild<SongGrid*>("StringGrid1")->viewport()->repaint();
    QApplication::processEvents();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}
#endif

}  // namespace

// `listcompare_bench --peak-of FILE PROGRAM ARGS...` runs the program and
// writes its peak memory in kilobytes to FILE. A child's peak counts what
// its parent held when it was started, so the compare is measured from this
// fresh, small process rather than from the benchmark, which holds the
// lists it made.
int PeakOf(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage{};
  wait4(pid, &status, 0, &usage);
  FILE* out = fopen(argv[0], "w");
  if (out == nullptr) return 1;
  fprintf(out, "%ld\n", usage.ru_maxrss);
  fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--peak-of") return PeakOf(argv + 2);
#ifdef TUNEVAULT_BENCH_WINDOW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CreateForms();
#endif
  char* resolved = realpath("/proc/self/exe", nullptr);
  const std::string self = resolved ? resolved : argv[0];
  free(resolved);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};

  char folder[] = "/tmp/listcompare_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string dir = folder;
  const std::string own = dir + "/own.txt", friends = dir + "/friend.txt";
  setenv("LC_ALL", "C", 1);

  printf("%8s %6s | %7s %6s %6s | %8s %8s %6s | %7s %6s | %7s %6s %6s\n", "entries", "MB", "open ms", "wc -l",
         "ratio", "cmp ms", "sort+comm", "ratio", "peak MB", "ratio", "window", "/150ms", "/wc");
  for (const int entries : sizes) {
    {
      tunevault::SongTable a(2), b(2);
      MakeLists(entries, a, b);
      int width = 0;
      Check(tunevault::WriteSongList(own, a, entries, "Cd1", width));
      Check(tunevault::WriteSongList(friends, b, entries, "Disk 2", width));
    }
    const double megabytes = FileMegabytes(own) + FileMegabytes(friends);

    const double open = BestSeconds([&] {
      tunevault::SongList list;
      Check(tunevault::ReadSongList(own, list));
    }, kRuns);
    const double wc = BestSeconds([&] { RunQuietly({"wc", "-l", own}); }, kRuns);

    const std::vector<std::string> compareArgs = {TUNEVAULT_CLI_PATH, "compare", own, friends, "--own-output",
                                                  dir + "/own-left.txt", "--friend-output", dir + "/friend-left.txt"};
    const double compare = BestSeconds([&] { RunQuietly(compareArgs); }, kRuns);
    std::vector<std::string> peakArgs = {self, "--peak-of", dir + "/peak"};
    peakArgs.insert(peakArgs.end(), compareArgs.begin(), compareArgs.end());
    RunQuietly(peakArgs);
    long peakKb = 0;
    if (FILE* peak = fopen((dir + "/peak").c_str(), "r")) {
      if (fscanf(peak, "%ld", &peakKb) != 1) peakKb = 0;
      fclose(peak);
    }
    const double sortComm = BestSeconds([&] {
      RunQuietly({"sort", own, "-o", dir + "/own.sorted"});
      RunQuietly({"sort", friends, "-o", dir + "/friend.sorted"});
      RunQuietly({"sh", "-c", "comm -3 \"$0\" \"$1\" > \"$2\"", dir + "/own.sorted", dir + "/friend.sorted", dir + "/comm.txt"});
    }, kRuns);
    const double peakMegabytes = static_cast<double>(peakKb) / 1024.0;

    double window = 0;
#ifdef TUNEVAULT_BENCH_WINDOW
    window = WindowOpenSeconds(own);
#endif
    printf("%8d %6.1f | %7.1f %6.1f %6.2f | %8.1f %8.1f %6.2f | %7.1f %6.2f | %7.1f %6.2f %6.2f\n", entries,
           megabytes, open * 1e3, wc * 1e3, open / wc, compare * 1e3, sortComm * 1e3, compare / sortComm,
           peakMegabytes, peakMegabytes / megabytes, window * 1e3, window / 0.150, window / wc);
    fflush(stdout);
  }
  for (const char* name : {"/own.txt", "/friend.txt", "/own-left.txt", "/friend-left.txt", "/own.sorted",
                           "/friend.sorted", "/comm.txt", "/peak"})
    unlink((dir + name).c_str());
  rmdir(folder);
  return 0;
}
