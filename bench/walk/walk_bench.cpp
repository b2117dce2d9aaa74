// Times the song search on a generated collection against
// `find DIR -iname '*.mp3' -printf '%s %f\n'` and `fdfind -u -e mp3 -S +0b`
// on the same tree, warm cache, in the same run, and prints the ratios: the
// search that reads folders on a pool of threads against the one that reads
// them one after another, for several thread counts, and how soon a stop
// ends a search.
//
// The tree: 100 artists x 50 albums (5,000 album folders, 5,101 in all),
// 20 MP3 files per album (100,000 songs) plus a cover, a text file and a
// playlist per album. Files are sparse, so the tree costs inodes, not space.
//
// Usage: walk_bench [PARENT]        the comparison, on a tree made in PARENT
//                                   (default: the temporary directory)
//        walk_bench search TREE sequential|parallel[:THREADS]
//                                   one search of TREE, its time in ms on
//                                   standard output (for bench/walk/slow_disk.sh)
//        walk_bench phases TREE     what tunevault-cli scan --subdirs does, in
//                                   its parts: search, sort, write; and how
//                                   soon a stop ends a search of TREE
//        walk_bench floor TREE [RUNS] [THREADS...]
//                                   the search into compact rows, as
//                                   tunevault-cli scan makes them, against
//                                   the floor of bench/scanfloor walked in
//                                   this process (every core, each MP3
//                                   fstatat()ed), interleaved: wall and
//                                   processor time, median and range; the
//                                   search with the threads it chooses and
//                                   with each count of THREADS
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "bench/tags/treewalk.h"
#include "listfile/songlist.h"
#include "scan/collectsubfolders.h"
#include "scan/folderscan.h"
#include "scan/parallelwalk.h"
#include "scan/search.h"
#include "table/maintablestate.h"
#include "table/songrows.h"
#include "table/songtable.h"
#include "table/sortsongs.h"
#include "tests/scan/sequentialsearch.h"

namespace {

constexpr int kArtists = 100;
constexpr int kAlbums = 50;
constexpr int kSongs = 20;
constexpr int kRuns = 7;

using benchtools::MakeSparseFile;
using benchtools::Median;
using benchtools::Seconds;
using tunevault::MainTableState;
using tunevault::SearchOptions;
using tunevault::SearchResult;
using tunevault::SongTable;

void MakeTree(const std::string& root) {
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  benchtools::MakeAlbumTree(root, kArtists, kAlbums, 0, kSongs,
                            [&](const std::string& folder, const std::string&, const std::string&, int s) {
                              const std::string name = "Artist " + std::to_string(next() % 5000) +
                                                       " - Song number " + std::to_string(s) +
                                                       (s % 7 == 0 ? ".MP3" : ".mp3");
                              MakeSparseFile(folder + name, static_cast<off_t>(2000000 + next() % 8000000));
                            });
}

class CountingSink final : public tunevault::Mp3Sink {
 public:
  void Mp3File(int, std::string_view name, int64_t bytes) override {
    ++files;
    total += bytes + static_cast<int64_t>(name.size());
  }
  int64_t files = 0;
  int64_t total = 0;
};

// One search of the tree into a table, as the window does it, followed by
// the sort by artist when `sort` is set and songs were found: the rows found.
int32_t Search(const std::string& tree, bool parallel, int threads, bool sort = false,
               const std::atomic<bool>* stop = nullptr, SearchResult* result = nullptr) {
  SearchResult ignored;
  if (result == nullptr) result = &ignored;
  std::string current = tree;
  std::vector<std::string> queue;
  SongTable table(3);
  MainTableState state;
  SearchOptions options;
  options.subdirs = true;
  options.threads = threads;
  options.stop = stop;
  *result = parallel ? tunevault::SearchFolders(current, queue, table, state, options)
                     : tunevault::SequentialSearch(current, queue, table, state, options);
  if (*result == SearchResult::kFound && sort) tunevault::SortSongRows(table, state.songCount, 0, false);
  return state.songCount;
}

int OneSearch(const std::string& tree, const std::string& mode) {
  const bool parallel = mode.starts_with("parallel");
  const size_t colon = mode.find(':');
  const int threads = colon == std::string::npos ? 0 : std::atoi(mode.c_str() + colon + 1);
  int32_t rows = 0;
  const double t = Seconds([&] { rows = Search(tree, parallel, threads); });
  std::printf("%.1f\n", t * 1e3);
  std::fprintf(stderr, "%s: %d rows in %.1f ms\n", mode.c_str(), rows, t * 1e3);
  return 0;
}

// Search into the compact rows, sort by artist, write the list: the parts
// of tunevault-cli scan --subdirs --output FILE.
class RowsOfList final : public tunevault::SongRowSink {
 public:
  explicit RowsOfList(tunevault::SongRows& rows) : rows_(rows) {}
  void AddRow(const tunevault::FoundSong& song) override { rows_.Add(song.artist, song.song, song.bytes); }

 private:
  tunevault::SongRows& rows_;
};

// How long a search into a table takes to end once told to stop, stopped at
// 20 moments spread over a search's run of `whole` seconds.
std::vector<double> StopTimes(const std::string& tree, double whole) {
  std::vector<double> times;
  for (int i = 1; i <= 20; ++i) {
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(whole * i / 25));
      stopped = std::chrono::steady_clock::now();
      stop = true;
    });
    SearchResult result;
    Search(tree, true, 0, false, &stop, &result);
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    if (result == SearchResult::kStopped) times.push_back(std::chrono::duration<double>(ended - stopped).count());
  }
  return times;
}

void PrintStopTimes(const std::vector<double>& times) {
  if (times.empty()) return;
  std::printf("stop to return: median %.2f ms, longest %.2f ms (%zu stops)\n", Median(times) * 1e3,
              *std::max_element(times.begin(), times.end()) * 1e3, times.size());
}

int Phases(const std::string& tree) {
  std::vector<double> tSearch, tSort, tWrite;
  const std::string list = std::filesystem::temp_directory_path().string() + "/walk_bench-list.txt";
  size_t songs = 0;
  for (int i = 0; i < 5; ++i) {
    tunevault::SongRows rows;
    RowsOfList sink(rows);
    MainTableState state;
    std::string current = tree;
    std::vector<std::string> queue;
    SearchOptions options;
    options.subdirs = true;
    tSearch.push_back(Seconds([&] { tunevault::SearchFolders(current, queue, sink, state, options); }));
    tSort.push_back(Seconds([&] { rows.Sort(0, false); }));
    tWrite.push_back(Seconds([&] {
      int width = 0;
      if (!tunevault::WriteSongList(list, rows, "", width).ok()) std::fprintf(stderr, "write failed\n");
    }));
    songs = rows.size();
  }
  std::filesystem::remove(list);
  const double total = Median(tSearch) + Median(tSort) + Median(tWrite);
  std::printf("%zu songs (median of 5 runs)\n", songs);
  std::printf("search into the rows   %8.1f ms  %4.0f%%\n", Median(tSearch) * 1e3, 100 * Median(tSearch) / total);
  std::printf("sort by artist         %8.1f ms  %4.0f%%\n", Median(tSort) * 1e3, 100 * Median(tSort) / total);
  std::printf("write the list         %8.1f ms  %4.0f%%\n", Median(tWrite) * 1e3, 100 * Median(tWrite) / total);
  // Stops of the table's search, which the window runs.
  const double whole = Seconds([&] { Search(tree, true, 0); });
  PrintStopTimes(StopTimes(tree, whole));
  return 0;
}

double ProcessorSeconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

bool IsMp3(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'm' && (name[n - 2] | 0x20) == 'p' && name[n - 1] == '3';
}

int Floor(const std::string& tree, int runs, const std::vector<int>& threadCounts) {
  std::string root = tree;
  if (root.back() != '/') root += '/';
  std::atomic<long> floorSongs{0};
  const auto floor = [&] {
    floorSongs = 0;
    treewalk::WalkTree(root, std::thread::hardware_concurrency(), [&](int dirfd, const char* name) {
      struct stat info;
      if (IsMp3(name) && ::fstatat(dirfd, name, &info, 0) == 0) floorSongs.fetch_add(1, std::memory_order_relaxed);
    });
  };
  size_t rows = 0;
  const auto search = [&](int threads) {
    tunevault::SongRows songs;
    RowsOfList sink(songs);
    MainTableState state;
    std::string current = root;
    std::vector<std::string> queue;
    SearchOptions options;
    options.subdirs = true;
    options.threads = threads;
    tunevault::SearchFolders(current, queue, sink, state, options);
    rows = songs.size();
  };
  struct Times {
    std::string name;
    std::vector<double> wall, cpu;
  };
  std::vector<Times> times{{"floor, every core", {}, {}}, {"search, threads by measurement", {}, {}}};
  for (int threads : threadCounts) times.push_back({"search, " + std::to_string(threads) + " threads", {}, {}});
  const auto run = [&](size_t which) {
    const double cpu = ProcessorSeconds();
    times[which].wall.push_back(Seconds([&] {
      if (which == 0)
        floor();
      else
        search(which == 1 ? 0 : threadCounts[which - 2]);
    }));
    times[which].cpu.push_back(ProcessorSeconds() - cpu);
  };
  for (size_t k = 0; k < times.size(); ++k) run(k);  // warms the cache
  for (Times& t : times) t.wall.clear(), t.cpu.clear();
  for (int i = 0; i < runs; ++i)
    for (size_t k = 0; k < times.size(); ++k) run((k + static_cast<size_t>(i)) % times.size());
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("%zu rows, floor %ld songs; median [range] of %d runs, interleaved; load %.0f\n", rows, floorSongs.load(),
              runs, load[0]);
  const double floorWall = Median(times[0].wall);
  for (const Times& t : times) {
    std::printf("%-34s %7.1f ms [%6.1f, %6.1f]  %5.2fx floor   processor %6.0f ms\n", t.name.c_str(),
                Median(t.wall) * 1e3, *std::min_element(t.wall.begin(), t.wall.end()) * 1e3,
                *std::max_element(t.wall.begin(), t.wall.end()) * 1e3, Median(t.wall) / floorWall,
                Median(t.cpu) * 1e3);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "floor") == 0) {
    std::vector<int> threads;
    for (int k = 4; k < argc; ++k) threads.push_back(std::atoi(argv[k]));
    return Floor(argv[2], argc > 3 ? std::atoi(argv[3]) : 9, threads);
  }
  if (argc == 4 && std::strcmp(argv[1], "search") == 0) return OneSearch(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "phases") == 0) return Phases(argv[2]);

  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string root = parent + "/tunevault-walk-XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  root += "/";
  std::printf("making the tree in %s ...\n", root.c_str());
  MakeTree(root);

  auto shell = [](const std::string& command) {
    return [command] {
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    };
  };
  const auto find = shell("find '" + root + "' -iname '*.mp3' -printf '%s %f\\n' > /dev/null");
  const auto fd = shell("fdfind -u -e mp3 -S +0b . '" + root + "' > /dev/null");
  find();  // warms the cache

  int64_t listed = 0;
  // The sequential walk and listing alone: one pass per folder, the MP3
  // files counted but not put in a table.
  auto walk = [&] {
    std::vector<std::string> queue;
    CountingSink sink;
    tunevault::ScanFolder(root, &queue, &sink);
    for (size_t i = 0; i < queue.size(); ++i) tunevault::ScanFolder(queue[i], &queue, &sink);
    listed = sink.files;
  };
  int32_t rows = 0;
  auto search = [&](bool parallel, int threads, bool sort) { rows = Search(root, parallel, threads, sort); };
  const std::vector<int> threadCounts = {1, 2, 4, 8, 16, 32, 64};

  // Interleaved so that a change in the machine's load hits all alike.
  std::vector<double> tFind, tFd, tWalk, tSequential, tParallel, tWhole;
  std::vector<std::vector<double>> tThreads(threadCounts.size());
  for (int i = 0; i < kRuns; ++i) {
    tFind.push_back(Seconds(find));
    tFd.push_back(Seconds(fd));
    tWalk.push_back(Seconds(walk));
    tSequential.push_back(Seconds([&] { search(false, 0, false); }));
    tParallel.push_back(Seconds([&] { search(true, 0, false); }));
    tWhole.push_back(Seconds([&] { search(true, 0, true); }));
    for (size_t k = 0; k < threadCounts.size(); ++k)
      tThreads[k].push_back(Seconds([&] { search(true, threadCounts[k], false); }));
  }

  const double whole = Median(tParallel);
  const std::vector<double> tStop = StopTimes(root, whole);

  const double f = Median(tFind), d = Median(tFd), s = Median(tSequential);
  std::printf("files listed: %lld, rows: %d (median of %d runs, warm cache, %u CPUs, default %d threads)\n",
              static_cast<long long>(listed), rows, kRuns, std::thread::hardware_concurrency(),
              tunevault::DefaultWalkThreads());
  std::printf("%-36s %8.1f ms   1.00x find\n", "find -iname '*.mp3' -printf", f * 1e3);
  std::printf("%-36s %8.1f ms   %.2fx find   1.00x fd\n", "fdfind -u -e mp3 -S +0b", d * 1e3, d / f);
  std::printf("%-36s %8.1f ms   %.2fx find   %.2fx fd\n", "sequential walk + listing", Median(tWalk) * 1e3,
              Median(tWalk) / f, Median(tWalk) / d);
  std::printf("%-36s %8.1f ms   %.2fx find   %.2fx fd   1.00x sequential\n", "sequential search (table filled)",
              s * 1e3, s / f, s / d);
  std::printf("%-36s %8.1f ms   %.2fx find   %.2fx fd   %.2fx sequential\n", "parallel search (table filled)",
              whole * 1e3, whole / f, whole / d, whole / s);
  std::printf("%-36s %8.1f ms   %.2fx find   %.2fx fd\n", "parallel search + sort by artist", Median(tWhole) * 1e3,
              Median(tWhole) / f, Median(tWhole) / d);
  for (size_t k = 0; k < threadCounts.size(); ++k) {
    const double t = Median(tThreads[k]);
    std::printf("  %2d threads %23s %8.1f ms   %.2fx find   %.2fx fd   %.2fx sequential\n", threadCounts[k], "",
                t * 1e3, t / f, t / d, t / s);
  }
  PrintStopTimes(tStop);

  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
