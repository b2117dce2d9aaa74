// The floor for a scan of a folder tree: walks the tree on every core and
// fstatat()s every file whose name ends in ".mp3" in any letter case, and
// does nothing else (no names cut, no rows kept, no sort, nothing written).
// What `tunevault-cli scan --subdirs` cannot do faster than, since it must
// at least list every folder and size every song. Prints the songs found
// and their bytes, so a run can be checked against the scan's count.
//
// Usage: scan_floor FOLDER [THREADS]   (THREADS default: every core)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

bool IsMp3(const char* name) {
  const size_t n = strlen(name);
  return n > 4 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'm' && (name[n - 2] | 0x20) == 'p' && name[n - 1] == '3';
}

class Walk {
 public:
  explicit Walk(std::string root) { folders_.push_back(std::move(root)); }

  void Run(int threads) {
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back([this] { Work(); });
    for (std::thread& t : pool) t.join();
  }
  long songs() const { return songs_.load(); }
  long long bytes() const { return bytes_.load(); }

 private:
  void Work() {
    long songs = 0;
    long long bytes = 0;
    for (;;) {
      std::string folder;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !folders_.empty() || busy_ == 0; });
        if (folders_.empty()) break;
        folder = std::move(folders_.back());
        folders_.pop_back();
        ++busy_;
      }
      std::vector<std::string> found;
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        DIR* dir = fdopendir(fd);
        for (dirent* e; dir != nullptr && (e = readdir(dir)) != nullptr;) {
          if (e->d_type == DT_DIR) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) found.push_back(folder + "/" + e->d_name);
          } else if (IsMp3(e->d_name)) {
            struct stat info;
            if (fstatat(fd, e->d_name, &info, 0) == 0) {
              ++songs;
              bytes += info.st_size;
            }
          }
        }
        if (dir != nullptr) closedir(dir);
        else close(fd);
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::string& f : found) folders_.push_back(std::move(f));
        --busy_;
      }
      wake_.notify_all();
    }
    songs_ += songs;
    bytes_ += bytes;
    wake_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> folders_;
  int busy_ = 0;
  std::atomic<long> songs_{0};
  std::atomic<long long> bytes_{0};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: scan_floor FOLDER [THREADS]\n");
    return 2;
  }
  const int threads = argc > 2 ? atoi(argv[2]) : static_cast<int>(std::thread::hardware_concurrency());
  Walk walk(argv[1]);
  walk.Run(threads < 1 ? 1 : threads);
  printf("%ld songs, %lld bytes\n", walk.songs(), walk.bytes());
  return 0;
}
