// Timing and tree-making helpers shared by the benchmarks under bench/.
// Times are taken on std::chrono::steady_clock. Seconds times one run of the
// work; BestSeconds the fastest of several runs; Median picks the middle of
// a set of times (the upper middle for an even count; the set must not be
// empty); MillisSince gives the milliseconds since a moment. MakeSparseFile
// makes a file of that size without writing its bytes, and ends the program
// with the reason on standard error when it cannot. RunQuietly runs a
// program found on PATH with its output and errors thrown away, as the shell
// runs `program args >/dev/null 2>&1`, waits for it, and ends the benchmark
// when it cannot start or does not succeed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

inline void RunQuietly(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
}

}  // namespace benchtools
