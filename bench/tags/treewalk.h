// WalkTree: every plain file of a folder tree handed to a function on a pool
// of threads, for the benchmarks that compare reading tags with the floor of
// opening and reading the head of every file.
//
// Each thread takes a folder from a shared stack, lists it (openat,
// fdopendir, readdir), pushes its sub-folders and calls file(dirfd, name)
// for each plain file in it, the folder's descriptor open meanwhile. Both
// sides of a comparison walk the same way, so their difference is what they
// do with a file.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace treewalk {

template <typename FileFn>
void WalkTree(const std::string& root, unsigned threads, FileFn file) {
  std::mutex mutex;
  std::condition_variable more;
  std::vector<std::string> folders{root};
  unsigned busy = 0;
  auto work = [&] {
    std::unique_lock lock(mutex);
    while (true) {
      more.wait(lock, [&] { return !folders.empty() || busy == 0; });
      if (folders.empty()) return;
      const std::string folder = std::move(folders.back());
      folders.pop_back();
      ++busy;
      lock.unlock();
      std::vector<std::string> found;
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
          if (entry->d_name[0] == '.') continue;
          if (entry->d_type == DT_DIR) found.push_back(folder + entry->d_name + "/");
          else if (entry->d_type == DT_REG) file(fd, entry->d_name);
        }
        ::closedir(dir);
      } else if (fd >= 0) {
        ::close(fd);
      }
      lock.lock();
      for (std::string& f : found) folders.push_back(std::move(f));
      --busy;
      more.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
}

// The floor's work for one file: open it, read its first 4 KB, close it.
inline void ReadHead(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  char head[4096];
  if (::read(fd, head, sizeof head) < 0) {
    // nothing to do: the floor only measures the reading
  }
  ::close(fd);
}

}  // namespace treewalk
