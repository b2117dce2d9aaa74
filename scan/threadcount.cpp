#include "scan/threadcount.h"

#include <algorithm>

#include "scan/walkpool.h"

namespace tunevault {

ThreadCount::ThreadCount(int start, int least, int most)
    : least_(std::max(1, least)),
      most_(std::max(least_, most)),
      threads_(std::clamp(start, least_, most_)),
      settled_(threads_) {}

int ThreadCount::Step(int from, int direction) const {
  const int to = direction > 0 ? from + std::max(1, from / 2) : from - std::max(1, from / 3);
  return std::clamp(to, least_, most_);
}

int ThreadCount::Look(double seconds, uint64_t done, bool starved) {
  if (starved || seconds <= 0) return threads_;
  const double rate = static_cast<double>(done) / seconds;
  if (threads_ == settled_) {
    // The settled count's own rate, the mark a trial must beat.
    settledRate_ = settledRate_ > 0 ? (settledRate_ + rate) / 2 : rate;
    if (resting_ > 0) {
      --resting_;
      return threads_;
    }
    int trial = Step(settled_, direction_);
    if (trial == settled_) {
      direction_ = -direction_;
      trial = Step(settled_, direction_);
    }
    threads_ = trial;
    return threads_;
  }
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
  if (last_ != std::chrono::steady_clock::time_point{}) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    const int threads = count_.Look(seconds, done - lastDone_, starved);
    if (threads != pool.Allowed()) pool.Allow(threads);
  }
  last_ = now;
  lastDone_ = done;
}

}  // namespace tunevault
