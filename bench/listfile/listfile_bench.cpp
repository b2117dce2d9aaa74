// Times WriteSongList, WriteCompareList and ReadSongList on lists of 100,000
// and 1,000,000 entries and sets each time beside tools that do the least
// one can do with the same file: `wc -l FILE` (read it once, count lines)
// and `cat FILE > /dev/null` (read it once). ReadSongList shares a large
// list's lines among threads; "1 thread" is the same reading on one, and
// "threads" how many times faster the shared reading is. The file is in the page cache
// for every run; each figure is the best of several runs. Writing includes
// the flush to the disk and the rename that make a save atomic.
//
// The goals set beside the peers: formatting a list ("format", the bytes
// made in memory) at most 3x `cat` of the written file (fmt/cat), and a
// whole save at most the formatting plus `dd conv=fsync` writing and
// flushing the same bytes to a new file, plus 10% (save/(fmt+dd) at most
// 1.10).
//
// Usage: listfile_bench [entries...]   (default: 100000 1000000)
#include <fcntl.h>
#include <spawn.h>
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

#include "listfile/savedlist.h"
#include "bench/benchtools.h"
#include "listfile/songlist.h"

namespace {

using benchtools::BestSeconds;
using benchtools::Clock;
using benchtools::RunQuietly;
constexpr int kRuns = 5;

// Entries shaped like a real collection: a few thousand artists, songs of a
// few words, with the spaces the name split leaves.
tunevault::SongTable MakeTable(int entries) {
  std::mt19937 random(7);
  const char* words[] = {"Love", "Night", "Blue", "Song", "Heart", "Rain", "Fire", "Dream", "Road", "Live"};
  tunevault::SongTable table(3);
  table.Reserve(entries + 2);
  for (int row = 1; row <= entries; ++row) {
    std::string song = std::to_string(row).insert(0, 1, ' ');  // not " " + ...: g++ 12 -O3 -Wrestrict
    for (unsigned w = 0, n = 2 + random() % 4; w < n; ++w) song += std::string(" ") + words[random() % 10];
    table.SetCellText(0, row, "Artist " + std::to_string(random() % 5000) + " ");
    table.SetCellText(1, row, song);
    table.SetCellText(2, row, "4.20 Mb");
  }
  table.SetRowCount(entries + 2);
  return table;
}

// The list read on one thread, as ReadSongList reads it.
void ReadOnOneThread(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const off_t size = lseek(fd, 0, SEEK_END);
  tunevault::SongList list;
  std::string message;
  if (fd < 0 || tunevault::ReadSavedList(fd, static_cast<uint64_t>(size), list, message, {0, 1}) !=
                    tunevault::SavedListRead::kRead) {
    fprintf(stderr, "failed: %s\n", message.c_str());
    exit(1);
  }
  close(fd);
}

void Check(const tunevault::Status& status) {
  if (!status.ok()) {
    fprintf(stderr, "failed: %s\n", status.message.c_str());
    exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};

  char folder[] = "/tmp/listfile_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string path = std::string(folder) + "/list.txt";
  const std::string comparePath = std::string(folder) + "/compare.txt";

  const std::string ddPath = std::string(folder) + "/dd.txt";
  printf("%8s %6s | %8s %8s %8s %8s %8s | %7s %7s %7s | %7s %8s %7s %8s %8s %8s %8s\n", "entries", "MB", "save ms",
         "format", "cmpsave", "read ms", "1 thread", "wc -l", "cat", "dd", "read/wc", "read/cat", "threads", "save/cat",
         "fmt/cat", "cmp/cat", "save/f+dd");
  for (int entries : sizes) {
    const tunevault::SongTable table = MakeTable(entries);
    int width = 0;
    const double save = BestSeconds([&] { Check(tunevault::WriteSongList(path, table, entries, "Cd1", width)); }, kRuns);
    // The same bytes made in memory: the part of a save that is not the
    // file system's.
    const double format = BestSeconds([&] { (void)tunevault::SongListBytes(table, entries, "Cd1", width); }, kRuns);
    tunevault::SongList list;
    const double read = BestSeconds([&] {
      tunevault::SongList fresh;
      Check(tunevault::ReadSongList(path, fresh));
      list = std::move(fresh);
    }, kRuns);
    if (static_cast<int>(list.entries.size()) != entries) {
      fprintf(stderr, "read %zu entries, wrote %d\n", list.entries.size(), entries);
      return 1;
    }
    const double readOne = BestSeconds([&] { ReadOnOneThread(path); }, kRuns);
    const double compareSave =
        BestSeconds([&] { Check(tunevault::WriteCompareList(comparePath, table, entries, list.width)); }, kRuns);
    const double wc = BestSeconds([&] { RunQuietly({"wc", "-l", path}); }, kRuns);
    const double cat = BestSeconds([&] { RunQuietly({"cat", path}); }, kRuns);
    // What the disk takes to write and flush the same bytes into a new file.
    const double dd = BestSeconds([&] {
      unlink(ddPath.c_str());
      RunQuietly({"dd", "if=" + path, "of=" + ddPath, "bs=4M", "conv=fsync"});
    }, kRuns);

    FILE* file = fopen(path.c_str(), "rb");
    fseek(file, 0, SEEK_END);
    const double megabytes = static_cast<double>(ftell(file)) / 1048576.0;
    fclose(file);
    printf("%8d %6.1f | %8.1f %8.1f %8.1f %8.1f %8.1f | %7.1f %7.1f %7.1f | %7.2f %8.2f %7.2f %8.2f %8.2f %8.2f %8.2f\n",
           entries, megabytes, save * 1e3, format * 1e3, compareSave * 1e3, read * 1e3, readOne * 1e3, wc * 1e3,
           cat * 1e3, dd * 1e3, read / wc, read / cat, readOne / read, save / cat, format / cat, compareSave / cat,
           save / (format + dd));
  }
  unlink(path.c_str());
  unlink(comparePath.c_str());
  unlink(ddPath.c_str());
  rmdir(folder);
  return 0;
}
