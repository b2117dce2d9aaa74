// A catalogue of several lists, timed against its peers in the same run:
//
//   find     tunevault-cli find TEXT over a list of 1,000,000 songs, against
//            grep -c TEXT on the same file (goal: within 3x); and over two
//            lists of 1,000,000 songs, writing what it finds, against
//            grep -iF TEXT and rg -iF TEXT on the same two files, each
//            writing its lines to a file (goal: at most rg's time);
//   doubles  tunevault-cli doubles of two lists of 1,000,000 songs each, the
//            whole program (goal: within 1 s), and --loose;
//   window   the compare window opening five lists of 200,000 songs into one
//            side, until its grid shows them (goal: within 200 ms).
//
// Each figure is the median of several runs. Usage:
//   build/bin/catalogue_bench [WORK_FOLDER]   (default: $TMPDIR or /tmp)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "bench/benchtools.h"
#include "listfile/songlist.h"
#include "table/songrows.h"

#ifdef TUNEVAULT_BENCH_WINDOW
#include <QApplication>

#include "ui/app/forms.h"
#include "ui/comparewindow/tform3.h"
#include "ui/widgets/songgrid.h"
#endif

namespace {

using benchtools::Median;
using benchtools::Seconds;
constexpr int kRuns = 5;

// A Save List file of `entries` songs from a search: artists and titles of
// a few words, some songs on several disks, tagged with `tag`.
void WriteList(const std::string& path, int entries, const std::string& tag, unsigned seed) {
  std::mt19937 random(seed);
  const char* words[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live",
                         "Björk", "Café", "Sun", "Moon", "Star", "Way"};
  tunevault::SongRows rows;
  for (int i = 0; i < entries; ++i) {
    std::string song(" ");
    // One song in four is one of a smaller set, so the disks share songs.
    song.append(std::to_string(random() % 4 == 0 ? random() % 200'000 : random()));
    for (size_t w = 0, count = 2 + random() % 3; w < count; ++w) song.append(" ").append(words[random() % 16]);
    std::string artist("Artist ");
    artist.append(std::to_string(random() % 20'000)).append(" ");
    rows.Add(artist, song, 1);
  }
  int width = 0;
  const tunevault::Status status = tunevault::WriteSongList(path, rows, tag, width);
  if (!status.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), status.message.c_str());
    std::exit(1);
  }
}

// Runs a program with its output into a file, as a user who keeps what it
// writes would (GNU grep stops at the first match when its output is
// /dev/null), and returns the median time of kRuns runs. A status other
// than 0 (or 1, "nothing found", when `nothingFound` says it may) ends the
// benchmark.
double MedianOf(std::vector<std::string> args, const std::string& outPath, bool nothingFound = false) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    times.push_back(Seconds([&] { benchtools::RunQuietly(args, outPath, nothingFound); }));
  }
  return Median(times);
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* tmp = std::getenv("TMPDIR");
  std::string work = std::string(argc > 1 ? argv[1] : tmp ? tmp : "/tmp") + "/tunevault-catalogue-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string big1 = work + "/disk1.txt", big2 = work + "/disk2.txt";
  WriteList(big1, 1'000'000, "Disk 1", 1);
  WriteList(big2, 1'000'000, "Disk 2", 2);
  std::vector<std::string> small;
  for (int i = 0; i < 5; ++i) {
    small.push_back(work + "/part" + std::to_string(i) + ".txt");
    WriteList(small.back(), 200'000, "Part " + std::to_string(i), 10u + static_cast<unsigned>(i));
  }
  std::printf("lists: two of 1,000,000 songs, five of 200,000, in %s; %u CPUs\n\n", work.c_str(),
              std::thread::hardware_concurrency());

  // How much of find is opening the list: the list read alone, in this
  // process.
  {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
      tunevault::SongList list;
      times.push_back(Seconds([&] { (void)tunevault::ReadSongList(big1, list); }));
    }
    std::printf("reading the 1M list alone  %7.1f ms\n", Median(times) * 1e3);
  }
  const char* cli = TUNEVAULT_CLI_PATH;
  // And in a program of its own: a compare of the list with a list of one
  // song is little more than opening it.
  const std::string tiny = work + "/tiny.txt";
  WriteList(tiny, 1, "", 99);
  const double open = MedianOf({cli, "compare", big1, tiny}, work + "/out");
  for (const char* text : {"Björk", "Dream Road", "Artist 123 "}) {
    const double grep = MedianOf({"grep", "-c", text, big1}, work + "/out");
    const double find = MedianOf({cli, "find", text, big1}, work + "/out");
    std::printf("find %-12s %7.1f ms   grep -c %7.1f ms   ratio %.2f (goal: at most 3); opening alone %.2f\n",
                text, find * 1e3, grep * 1e3, find / grep, open / grep);
  }
  // Over both lists, as the user would look through two disks' lists;
  // ripgrep when it is there.
  const bool haveRg = std::system("rg --version > /dev/null 2>&1") == 0;
  for (const char* text : {"bjork", "dream road", "artist 123 ", "Heart"}) {
    const double find = MedianOf({cli, "find", text, big1, big2}, work + "/out");
    const double grep = MedianOf({"grep", "-iF", text, big1, big2}, work + "/out", true);
    const double rg = haveRg ? MedianOf({"rg", "-iF", text, big1, big2}, work + "/out", true) : 0;
    std::printf("find %-12s over both %7.1f ms   grep -iF %7.1f ms (ratio %.2f)", text, find * 1e3, grep * 1e3,
                find / grep);
    if (haveRg)
      std::printf("   rg -iF %7.1f ms (ratio %.2f, goal: at most 1)\n", rg * 1e3, find / rg);
    else
      std::printf("   (no rg)\n");
  }
  const double exact = MedianOf({cli, "doubles", big1, big2}, work + "/out");
  std::printf("doubles of two 1M lists     %7.1f ms   (goal: at most 1000 ms)\n", exact * 1e3);
  const double loose = MedianOf({cli, "doubles", "--loose", big1, big2}, work + "/out");
  std::printf("doubles --loose, the same   %7.1f ms\n", loose * 1e3);

#ifdef TUNEVAULT_BENCH_WINDOW
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  CreateForms();
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    Form3->Button4Click();
    times.push_back(Seconds([&] {
      Form3->OpenOwnLists(small);
      QApplication::processEvents();
    }));
    if (Form3->OwnSide().count != 1'000'001) {
      std::fprintf(stderr, "the window opened %d songs\n", Form3->OwnSide().count - 1);
      return 1;
    }
  }
  std::vector<double> one;
  for (int run = 0; run < kRuns; ++run) {
    Form3->Button4Click();
    one.push_back(Seconds([&] {
      Form3->OpenOwnList(big1);
      QApplication::processEvents();
    }));
  }
  std::printf("window: five 200k lists     %7.1f ms   one 1M list %7.1f ms   (goal: at most 200 ms)\n",
              Median(times) * 1e3, Median(one) * 1e3);
  DestroyForms();
#endif
  // CATALOGUE_BENCH_KEEP keeps the lists, to time other tools on them.
  if (std::getenv("CATALOGUE_BENCH_KEEP") == nullptr) std::system(("rm -rf '" + work + "'").c_str());
  return 0;
}
