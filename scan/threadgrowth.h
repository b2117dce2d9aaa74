// ThreadGrowth: how a walk decides to run more threads.
//
// When the machine's count of threads is not told, the walk adds threads
// while they wait for the disk rather than work: listing and sizing on a slow
// disk is mostly waiting, and more calls under way at once then finish
// sooner, while on a fast one more threads than processors only get in each
// other's way. Every so often the walk looks at how much processor time the
// program used: when folders wait to be read and the threads used less than a
// quarter of the time they had, twice running, it lets more threads run.
#pragma once

#include <chrono>

#include "scan/walkdescriptors.h"
#include "scan/walkpool.h"

namespace tunevault {

class ThreadGrowth {
 public:
  ThreadGrowth(bool enabled, int step) : enabled_(enabled), step_(step), limit_(WalkThreadsFor(kMostWalkThreads)) {}

  void Check(WalkPool& pool);

 private:
  static constexpr auto kEvery = std::chrono::milliseconds(20);
  const bool enabled_;
  const int step_;
  const int limit_;
  std::chrono::steady_clock::time_point last_{};
  double lastCpu_ = 0;
  bool waited_ = false, waitedBefore_ = false;
};

}  // namespace tunevault
