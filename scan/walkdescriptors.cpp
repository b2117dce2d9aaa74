#include "scan/walkdescriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace tunevault {

size_t OpenFileLimit() {
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  return limit.rlim_cur == RLIM_INFINITY ? size_t{1} << 20 : static_cast<size_t>(limit.rlim_cur);
}

// How many folder descriptors the walk keeps open for their sub-folders: a
// share of the process's limit, so that the threads' own descriptors and the
// program's files always find room.
size_t DescriptorBudget() { return std::clamp<size_t>(OpenFileLimit() / 4, 4, 4096); }

// Makes the process's table of descriptors large enough for the walk's at
// once, before its threads run: growing it while several threads share it
// waits for an RCU grace period (tens of milliseconds) each time it doubles,
// and every open meanwhile waits too. F_DUPFD takes the lowest free number
// from the one given, so no descriptor in use is touched.
void ReserveDescriptors(size_t count) {
  const int top = static_cast<int>(std::min(count, OpenFileLimit() - 1));
  const int any = ::open("/", O_PATH | O_CLOEXEC);
  if (any < 0) return;
  const int high = ::fcntl(any, F_DUPFD_CLOEXEC, top);
  if (high >= 0) ::close(high);
  ::close(any);
}

void ReserveWalkDescriptors() { ReserveDescriptors(DescriptorBudget() + 3 * static_cast<size_t>(kMostWalkThreads) + 16); }

// Each thread holds a descriptor or two at a time; under a low limit fewer
// threads run.
int WalkThreadsFor(int wanted) {
  return static_cast<int>(std::clamp<size_t>(OpenFileLimit() / 8, 1, static_cast<size_t>(wanted)));
}

}  // namespace tunevault
