// ThreadCount: how many of a walk's threads run, chosen by what the machine
// shows rather than by its count of processors.
//
// More threads do not always read a tree sooner. On a slow disk more calls
// under way at once finish sooner, so more threads than processors help; on
// a fast one, threads that open files all at once queue in the kernel for
// the process's one table of descriptors, and on a machine busy with other
// work they only wait for processors. So the walk measures: every few
// milliseconds it tells ThreadCount how many files and folders its threads
// read meanwhile, and ThreadCount tries a few more or a few fewer threads
// (half as many again, or two thirds), keeps the trial when it read at least
// kGain faster than the count before it, and otherwise goes back and tries
// the other way next. A count that beat both its neighbours is kept for a
// while (kRest looks) before it is tried again, since the machine's other
// work may have changed meanwhile.
//
// Only a look at a time when work waited for the threads says anything: one
// in which a thread went without work (the tree gave too few folders, at its
// start and its end) is not judged, and a trial then goes on for one more
// look.
//
// More threads than processors are tried only while the threads mostly
// wait, using less than a quarter of the processor time they had: threads
// that wait for the disk do. On a machine busy with other work, threads
// past the processors only queue for them and for the kernel's locks, where
// a thread that holds one waits for a processor while the others spin.
#pragma once

#include <chrono>
#include <cstdint>

namespace tunevault {

class WalkPool;

class ThreadCount {
 public:
  // Starts at `start` threads and keeps between `least` and `most`, and
  // at most `processors` while the threads keep busy.
  ThreadCount(int start, int least, int most, int processors);

  int Threads() const { return threads_; }

  // One look: `done` files and folders read in `seconds`, `starved` when a
  // thread went without work meanwhile, `busy` the share of the time the
  // threads had that they used a processor (0 to 1). Returns the threads
  // to run next.
  int Look(double seconds, uint64_t done, bool starved, double busy = 1);

  // A trial is kept when it reads at least this much faster.
  static constexpr double kGain = 1.06;
  // Looks a count that beat both its neighbours is kept before it is tried
  // against them again.
  static constexpr int kRest = 12;

 private:
  int Step(int from, int direction, bool waiting) const;

  const int least_, most_, processors_;
  int threads_;         // the count in force
  int settled_;         // the count trials start from, and return to
  double settledRate_ = 0;  // what it read a second; 0 until measured
  int direction_ = 1;  // of the next trial: +1 more threads, -1 fewer
  int failed_ = 0;      // trials in a row that read no faster
  int resting_ = 0;     // looks left before the next trial
};

// Looks at a walk's pool every kEvery and runs as many threads as the
// ThreadCount says; does nothing when the walk was told how many threads to
// run.
class ThreadTuning {
 public:
  ThreadTuning(bool enabled, int start, int most, int processors)
      : enabled_(enabled), count_(start, 1, most, processors) {}

  void Check(WalkPool& pool);

  static constexpr auto kEvery = std::chrono::milliseconds(8);

 private:
  const bool enabled_;
  ThreadCount count_;
  std::chrono::steady_clock::time_point last_{};
  uint64_t lastDone_ = 0;
  double lastCpu_ = 0;
};

}  // namespace tunevault
