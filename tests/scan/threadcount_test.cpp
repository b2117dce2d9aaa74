// How many threads a walk runs, as it measures: fed made-up machines whose
// reading rate depends on the count in known ways, ThreadCount must end up
// on the fastest count it can reach and stay near it.
#include "scan/threadcount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tunevault {
namespace {

using Machine = std::function<double(int threads)>;  // files and folders a second

// Runs `looks` looks of 10 ms on the machine, its threads using `busy` of
// their time; returns how many looks each count was in force.
std::map<int, int> Drive(ThreadCount& count, const Machine& machine, int looks, double busy = 0.9) {
  std::map<int, int> seen;
  for (int i = 0; i < looks; ++i) {
    const int threads = count.Threads();
    ++seen[threads];
    count.Look(0.01, static_cast<uint64_t>(machine(threads) * 0.01), false, busy);
  }
  return seen;
}

int MostSeen(const std::map<int, int>& seen) {
  return std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

TEST(ThreadCountTest, SettlesOnTheFastestCountItReaches) {
  struct Case {
    std::string name;
    int start;
    Machine machine;
    double busy;  // the share of their time the threads use
    int fastest;  // the fastest of the counts the steps from `start` reach
  };
  const Case cases[] = {
      // Opening files on more threads than 5 queues in the kernel.
      {"contended past 5", 15, [](int n) { return n <= 5 ? 1e5 * n : std::max(1e4, 5e5 - 3e4 * (n - 5)); }, 0.9, 5},
      // Every thread helps, up to the processors: 15 of them.
      {"as many as processors", 15, [](int n) { return 1e5 * std::min(n, 15); }, 0.9, 15},
      // A slow disk: more calls under way at once finish sooner, and the
      // threads mostly wait.
      {"slow disk", 15, [](int n) { return 1e4 * n; }, 0.1, 64},
      // A machine busy with other work, where more threads would get a
      // greater share of its processors: no more than the processors run.
      {"busy machine", 15, [](int n) { return 1e4 * n; }, 0.6, 15},
      // Started low, it climbs 4, 6, 9, 13, and past the 15 processors
      // only while the threads wait.
      {"started low", 4, [](int n) { return 1e5 * std::min(n, 15); }, 0.9, 15},
  };
  for (const Case& c : cases) {
    ThreadCount count(c.start, 1, 64, 15);
    Drive(count, c.machine, 40, c.busy);  // finds its way
    const std::map<int, int> seen = Drive(count, c.machine, 200, c.busy);
    EXPECT_EQ(MostSeen(seen), c.fastest) << c.name;
    // Trials of the neighbours take a small share of the time.
    EXPECT_GE(seen.at(c.fastest), 150) << c.name;
  }
}

TEST(ThreadCountTest, AFlatMachineKeepsTheStartingCountMostOfTheTime) {
  ThreadCount count(15, 1, 64, 15);
  const std::map<int, int> seen = Drive(count, [](int) { return 1e5; }, 200);
  EXPECT_EQ(MostSeen(seen), 15);
  EXPECT_GE(seen.at(15), 140);
}

TEST(ThreadCountTest, LooksWithoutWorkForEveryThreadChangeNothing) {
  ThreadCount count(15, 1, 64, 15);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(count.Look(0.01, static_cast<uint64_t>(i % 3) * 1000, true), 15);
  // A trial under way goes on through a starved look.
  count.Look(0.01, 1000, false);
  const int trial = count.Threads();
  EXPECT_NE(trial, 15);
  EXPECT_EQ(count.Look(0.01, 5, true), trial);
}

TEST(ThreadCountTest, KeepsWithinItsBounds) {
  ThreadCount low(8, 2, 6, 15);
  EXPECT_EQ(low.Threads(), 6);
  ThreadCount count(3, 2, 6, 15);
  const std::map<int, int> up = Drive(count, [](int n) { return 1e4 * n; }, 60);
  const std::map<int, int> down = Drive(count, [](int n) { return 1e4 / n; }, 60);
  for (const auto& seen : {up, down})
    for (const auto& [threads, looks] : seen) {
      EXPECT_GE(threads, 2);
      EXPECT_LE(threads, 6);
    }
  EXPECT_EQ(MostSeen(down), 2);
}

}  // namespace
}  // namespace tunevault
