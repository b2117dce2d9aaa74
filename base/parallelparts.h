// Splitting one piece of work into parts that run on threads of their own.
//
// RunParts(parts, work) calls work(part) for every part 0..parts-1, each on a
// thread of its own except part 0, which the calling thread runs, and returns
// once every part has ended. A thread the system refuses to start leaves its
// part to the calling thread, so the work is always done. An exception thrown
// by a part is thrown again by RunParts once all parts have ended.
//
// PartsFor says how many parts pay for `items` items of light work (a few
// nanoseconds to a few hundred each): none below 16,384 items each, since a
// thread costs some tens of microseconds to start, and no more than the
// machine has hardware threads, nor than eight, past which the memory these
// loops stream through no longer keeps up. PartRange gives a part's share of
// the items, and PartFirstGroups shares out groups of items that must stay
// whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tunevault {

inline int PartsFor(size_t items) {
  constexpr size_t kItemsPerPart = 16'384;
  // Asked once: the C library reads it from a file on every call.
  static const size_t machine = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>(items / kItemsPerPart, 1, std::min<size_t>(machine, 8)));
}

// Items [first, second) of part `part` of `parts`, the parts in order.
inline std::pair<size_t, size_t> PartRange(size_t items, int parts, int part) {
  const auto share = [&](int p) { return items / static_cast<size_t>(parts) * static_cast<size_t>(p) +
                                         std::min(items % static_cast<size_t>(parts), static_cast<size_t>(p)); };
  return {share(part), share(part + 1)};
}

// Shares `groups` groups of items, in their order, out among `parts` parts
// of about equal numbers of items, never splitting a group: groupSize(g) is
// the number of items of group g, `items` the sum of them all. Each part
// starts at the first group that begins at or past its share of the items
// (PartRange); a part may get no group. Returns the first group of each part
// and, after them, `groups`.
template <typename GroupSize>
std::vector<size_t> PartFirstGroups(size_t items, size_t groups, int parts, const GroupSize& groupSize) {
  std::vector<size_t> first(static_cast<size_t>(parts) + 1, groups);
  size_t group = 0;
  size_t before = 0;  // the items of the groups before `group`
  for (int part = 0; part < parts; ++part) {
    const size_t from = PartRange(items, parts, part).first;
    for (; group < groups && before < from; ++group) before += groupSize(group);
    first[static_cast<size_t>(part)] = group;
  }
  return first;
}

template <typename Work>
void RunParts(int parts, const Work& work) {
  if (parts <= 1) {
    work(0);
    return;
  }
  std::exception_ptr failure;
  std::mutex failureLock;
  auto guarded = [&](int part) {
    try {
      work(part);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<int> leftOver;
  threads.reserve(static_cast<size_t>(parts) - 1);
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(guarded, part);
    } catch (const std::system_error&) {
      leftOver.push_back(part);
    }
  }
  guarded(0);
  for (int part : leftOver) guarded(part);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tunevault
