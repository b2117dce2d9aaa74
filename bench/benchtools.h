// Timing and tree-making helpers shared by the benchmarks under bench/.
// Times are taken on std::chrono::steady_clock. Seconds times one run of the
// work; BestSeconds the fastest of several runs; Median picks the middle of
// a set of times (the upper middle for an even count; the set must not be
// empty); MillisSince gives the milliseconds since a moment. MakeSparseFile
// makes a file of that size without writing its bytes, and ends the program
// with the reason on standard error when it cannot. RunQuietly runs a
// program found on PATH with its output and errors thrown away, as the shell
// runs `program args >/dev/null 2>&1` (or its output into the file OUT, as a
// user who keeps it would), waits for it, and ends the benchmark when it
// cannot start or does not succeed (status 1, "nothing found", may pass). MakeAlbumTree makes the
// benchmarks' generated collection: ARTISTS folders "Artist A" in ROOT (which
// ends in a slash), ALBUMS folders "Album no. B" in each, and in each album
// the songs that song(albumFolder, artist, album, s) makes for s in
// [firstSong, firstSong + songs), then a sparse cover, text file and
// playlist. FillWordRows fills rows 1 to n of a song table (and sets its
// row count to n + 2) with made-up songs, the same for the same arguments:
// artists of two words and songs of 1 to maxWords words drawn from words,
// with sizes "R.S Mb".
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

extern "C" char** environ;

namespace benchtools {

using Clock = std::chrono::steady_clock;

template <typename Work>
double Seconds(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work>
double BestSeconds(Work&& work, int runs) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) best = std::min(best, Seconds(work));
  return best;
}

inline double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

inline double MillisSince(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

inline void MakeSparseFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

inline void RunQuietly(std::vector<std::string> args, const std::string& out = "/dev/null", bool nothingFound = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !(nothingFound && WEXITSTATUS(status) == 1))) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
}

template <typename MakeSong>
void MakeAlbumTree(const std::string& root, int artists, int albums, int firstSong, int songs, MakeSong&& song) {
  for (int a = 0; a < artists; ++a) {
    const std::string artist = "Artist " + std::to_string(a);
    ::mkdir((root + artist).c_str(), 0755);
    for (int b = 0; b < albums; ++b) {
      const std::string album = "Album no. " + std::to_string(b);
      const std::string folder = root + artist + "/" + album + "/";
      ::mkdir(folder.c_str(), 0755);
      for (int s = firstSong; s < firstSong + songs; ++s) song(folder, artist, album, s);
      MakeSparseFile(folder + "cover.jpg", 40000);
      MakeSparseFile(folder + "info.txt", 300);
      MakeSparseFile(folder + "album.m3u", 900);
    }
  }
}

template <typename Table>
void FillWordRows(Table& table, int n, std::span<const char* const> words, int maxWords) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> word(0, static_cast<int>(words.size()) - 1), count(1, maxWords);
  for (int row = 1; row <= n; ++row) {
    std::string artist = std::string(words[static_cast<size_t>(word(random))]) + " " +
                         words[static_cast<size_t>(word(random))] + " ";
    std::string song = " ";
    for (int w = count(random); w > 0; --w)
      song += std::string(words[static_cast<size_t>(word(random))]) + (w > 1 ? " " : "");
    table.SetCellText(0, row, artist);
    table.SetCellText(1, row, song);
    table.SetCellText(2, row, std::to_string(row % 100) + "." + std::to_string(row % 90 + 10) + " Mb");
  }
  table.SetRowCount(n + 2);
}

}  // namespace benchtools
