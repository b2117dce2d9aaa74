#include "scan/threadgrowth.h"

#include <time.h>

#include <algorithm>

namespace tunevault {
namespace {

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

void ThreadGrowth::Check(WalkPool& pool) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kEvery) return;
  const double cpu = CpuSeconds();
  const double wall = std::chrono::duration<double>(now - last_).count();
  const bool started = last_ != std::chrono::steady_clock::time_point{};
  last_ = now;
  const double used = cpu - lastCpu_;
  lastCpu_ = cpu;
  if (!started || pool.Threads() < pool.MaxThreads() || pool.MaxThreads() >= limit_) return;
  // Threads that wait for a processor on a busy machine use little time
  // too, but rarely as little as a quarter twice running.
  waitedBefore_ = waited_;
  waited_ = used < 0.25 * wall * pool.Threads() && pool.Waiting() > 0;
  if (waited_ && waitedBefore_) {
    pool.Grow(std::min(step_, limit_ - pool.MaxThreads()));
    waited_ = false;
  }
}

}  // namespace tunevault
