/*
 * Tunes by trial how many threads a walk runs while it goes on. ThreadTuning::Check turns the
 * pool's count of work done and the process's CPU time into differences since the last look, and
 * ThreadCount::Look uses them to keep or undo the last trial or to start the next. The first check
 * only records starting values, as there is nothing yet to compare.
 */
#include "scan/threadcount.h"

#include <time.h>

#include <algorithm>

#include "scan/walkpool.h"

namespace tunevault {

namespace {

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Threads that use less than this share of their time mostly wait.
constexpr double kWaiting = 0.25;

}  // namespace

// Members are initialised in the order they are declared, and each bound here uses the ones before
// it, so that order matters.
ThreadCount::ThreadCount(int start, int least, int most, int processors)
    : least_(std::max(1, least)),
      most_(std::max(least_, most)),
      processors_(std::clamp(processors, least_, most_)),
      threads_(std::clamp(start, least_, most_)),
      settled_(threads_) {}

// Moves by at least one before clamping: from 8 up to 12 or down to 6. While the threads keep busy
// the cap is processors_, or `from` where that is already higher.
int ThreadCount::Step(int from, int direction, bool waiting) const {
  const int to = direction > 0 ? from + std::max(1, from / 2) : from - std::max(1, from / 3);
  return std::clamp(to, least_, waiting ? most_ : std::max(processors_, std::min(from, most_)));
}

int ThreadCount::Look(double seconds, uint64_t done, bool starved, double busy) {
  if (starved || seconds <= 0) return threads_;
  const double rate = static_cast<double>(done) / seconds;
  const bool waiting = busy < kWaiting;
  if (threads_ > processors_ && threads_ > settled_ && !waiting) {
    // A trial past the processors whose threads no longer wait.
    threads_ = settled_;
    direction_ = -1;
    return threads_;
  }
  if (threads_ == settled_) {
    // The settled count's own rate, the mark a trial must beat.
    settledRate_ = settledRate_ > 0 ? (settledRate_ + rate) / 2 : rate;
    if (resting_ > 0) {
      --resting_;
      return threads_;
    }
    int trial = Step(settled_, direction_, waiting);
    if (trial == settled_) {
      direction_ = -direction_;
      trial = Step(settled_, direction_, waiting);
    }
    threads_ = trial;
    return threads_;
  }
  // Against a settled rate of 1000, a trial must reach 1060 to be kept.
  if (rate >= settledRate_ * kGain) {
    // Better: settle here and go on the same way.
    settled_ = threads_;
    settledRate_ = rate;
    failed_ = 0;
  } else {
    threads_ = settled_;
    direction_ = -direction_;
    if (++failed_ >= 2) {
      // Neither way is better: stay a while.
      failed_ = 0;
      resting_ = kRest;
    }
  }
  return threads_;
}

void ThreadTuning::Check(WalkPool& pool) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < kEvery) return;
  const uint64_t done = pool.Done();
  const bool starved = pool.TakeStarved();
  const double cpu = CpuSeconds();
  if (last_ != std::chrono::steady_clock::time_point{}) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    // Four threads over 10 ms have 40 ms between them; 8 ms used gives 0.2, which counts as
    // waiting.
    const double busy = (cpu - lastCpu_) / (seconds * pool.Allowed());
    const int threads = count_.Look(seconds, done - lastDone_, starved, busy);
    if (threads != pool.Allowed()) pool.Allow(threads);
  }
  last_ = now;
  lastDone_ = done;
  lastCpu_ = cpu;
}

}  // namespace tunevault
