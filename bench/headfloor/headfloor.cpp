// The floor of a scan that opens every file: walks the tree below FOLDER and
// opens, reads the first 4 KB of and closes every plain file, on each thread
// count given (default 1, 2, 4, 8 and the machine's threads), warm cache,
// and prints the median of five runs of each, and which was fastest.
//
// Usage: headfloor FOLDER [THREADS...]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtools.h"
#include "bench/tags/treewalk.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: headfloor FOLDER [THREADS...]\n");
    return 2;
  }
  std::string root = argv[1];
  if (root.back() != '/') root += '/';
  std::vector<unsigned> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(static_cast<unsigned>(std::atoi(argv[i])));
  if (counts.empty()) counts = {1, 2, 4, 8, std::max(1u, std::thread::hardware_concurrency())};
  std::atomic<long> files{0};
  treewalk::WalkTree(root, counts.back(), [&](int dirfd, const char* name) {
    treewalk::ReadHead(dirfd, name);
    ++files;
  });  // warms the cache
  double best = 0;
  unsigned bestCount = 0;
  for (const unsigned count : counts) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run)
      times.push_back(benchtools::Seconds([&] { treewalk::WalkTree(root, count, treewalk::ReadHead); }));
    const double t = benchtools::Median(times);
    std::printf("%2u threads  %8.1f ms  %9.0f files/s\n", count, t * 1e3, static_cast<double>(files) / t);
    if (bestCount == 0 || t < best) best = t, bestCount = count;
  }
  std::printf("%ld files; fastest on %u threads\n", files.load(), bestCount);
  return 0;
}
