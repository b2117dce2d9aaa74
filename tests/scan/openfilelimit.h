// LimitLeaving: the limit on open files (RLIMIT_NOFILE) under which this
// process can open exactly `free` descriptors more, as `prlimit --nofile=N`
// sets one for a program that has only its three standard streams open.
// The system hands out the lowest free number, so holes among the open
// descriptors count: the limit is the number of the free descriptor past
// the first `free` free ones.
//
// kSanitizersNeedDescriptors: true in a build with the sanitizers, whose
// runtime opens a pipe of its own to check an object's type, and under a
// limit of a handful of descriptors reports every such object as broken.
#pragma once

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizersNeedDescriptors = true;
#else
inline constexpr bool kSanitizersNeedDescriptors = false;
#endif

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
