// LimitLeaving: the limit on open files (RLIMIT_NOFILE) under which this
// process can open exactly `free` descriptors more, as `prlimit --nofile=N`
// sets one for a program that has only its three standard streams open.
// The system hands out the lowest free number, so holes among the open
// descriptors count: the limit is the number of the free descriptor past
// the first `free` free ones.
#pragma once

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

inline rlim_t LimitLeaving(int free) {
  std::vector<int> open;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(dir)) open.push_back(std::atoi(entry->d_name));
    ::closedir(dir);
  }
  int fd = 0;
  for (int left = free;; ++fd) {
    if (std::find(open.begin(), open.end(), fd) != open.end()) continue;
    if (left-- == 0) return static_cast<rlim_t>(fd);
  }
}
