#include "scan/parallelwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "scan/folderreader.h"
#include "scan/folderscan.h"

namespace tunevault {

namespace {

// MP3 files one thread sizes before the rest of a big folder is shared out.
constexpr size_t kFilesPerPart = 64;
// How far the threads may read ahead of the visitor: folders, and bytes of
// names held in folders read but not yet handed over.
constexpr size_t kFoldersAhead = 2048;
constexpr size_t kNamesAhead = size_t{16} << 20;
// How often the walk looks at the stop flag while it waits.
constexpr auto kStopPoll = std::chrono::milliseconds(5);

constexpr int64_t kToBeSized = -2;
constexpr int64_t kLinkToBeSized = -3;  // sized by the file it leads to
constexpr int64_t kNoPlainFile = -1;

// A folder being read, shared by the threads that read parts of it. The
// walk fills in where to open it; the threads fill in the ReadFolder.
struct Work {
  ReadFolder read;
  size_t node = 0;
  int baseFd = AT_FDCWD;
  std::string relative;  // the path from baseFd
  bool subfolders = false;
  bool follow = false;  // the start folder may be a link; folders below it are not followed
  int fd = -1;          // open while parts are read, and after when the folder has sub-folders
  std::atomic<int> partsLeft{1};

  ~Work() {
    if (fd >= 0) ::close(fd);
  }
};

struct Task {
  Work* work = nullptr;
  uint32_t begin = 0, end = 0;  // files to size; a listing when both are 0
};

// The threads and the two queues between them and the walk: tasks to run,
// and folders read whole.
class Pool {
 public:
  Pool(int maxThreads, size_t budget, const std::atomic<bool>& cancel, const std::atomic<bool>* stop,
       const SongNamesFn* songNames)
      : maxThreads_(maxThreads), budget_(budget), cancel_(cancel), stop_(stop), songNames_(songNames) {}
  ~Pool() { Shutdown(); }

  int Threads() const { return static_cast<int>(threads_.size()); }
  int MaxThreads() const { return maxThreads_; }
  size_t Waiting() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  // Lets `more` threads more run, and starts them while work waits.
  void Grow(int more) {
    maxThreads_ += more;
    for (size_t waiting = Waiting(); more > 0 && waiting > 0; --more, --waiting)
      threads_.emplace_back([this] { Run(); });
  }

  // Queues listings (from the walk's thread only), starting threads while
  // none is free to take them.
  void Push(std::vector<Work*>& works) {
    if (works.empty()) return;
    size_t spawn = 0;
    {
      std::lock_guard lock(mutex_);
      for (Work* work : works) tasks_.push_back({work, 0, 0});
      for (size_t k = std::min(idle_, works.size()); k > 0; --k) taskReady_.notify_one();
      if (tasks_.size() > idle_ && Threads() < maxThreads_)
        spawn = std::min(tasks_.size() - idle_, static_cast<size_t>(maxThreads_ - Threads()));
    }
    works.clear();
    for (; spawn > 0; --spawn) threads_.emplace_back([this] { Run(); });
  }

  // Moves the folders read whole into `done`, having waited a little for
  // the folder `awaited` (the next the walk can take) when it is not among
  // them. Threads wake the walk for that folder alone, so the walk is not
  // woken for folders it cannot take yet.
  void TakeDone(std::vector<Work*>& done, size_t awaited) {
    std::unique_lock lock(mutex_);
    awaited_ = awaited;
    awaitedDone_ = std::any_of(done_.begin(), done_.end(), [&](const Work* w) { return w->node == awaited; });
    folderDone_.wait_for(lock, kStopPoll, [this] { return awaitedDone_ || failure_; });
    awaited_ = kNoFolder;
    done.swap(done_);
  }

  // Rethrows what a thread threw.
  void CheckFailure() {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

  // A descriptor kept for a folder's sub-folders was closed.
  void Released() { kept_.fetch_sub(1, std::memory_order_relaxed); }

  void Shutdown() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      taskReady_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void Run() {
    std::vector<char> buffer(size_t{64} << 10);
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        taskReady_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
        --idle_;
        if (quit_) return;
        task = tasks_.front();
        tasks_.pop_front();
      }
      Work& work = *task.work;
      try {
        if (task.begin == task.end)
          List(work, buffer);
        else
          Size(work, task.begin, task.end);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        folderDone_.notify_one();
      }
      if (work.partsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) Finish(work);
    }
  }

  // Opens and lists the folder, then sizes its first files and shares out
  // the rest.
  void List(Work& work, std::vector<char>& buffer) {
    if (Cancelled()) return;
    ReadFolder& read = work.read;
    work.fd = OpenFolderAt(work.baseFd, work.relative, O_RDONLY | (work.follow ? 0 : O_NOFOLLOW));
    if (work.fd < 0) {
      read.error = errno;
      return;
    }
    for (;;) {
      if (Cancelled()) return;
      const ssize_t got = ::getdents64(work.fd, buffer.data(), buffer.size());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        read.error = errno;
        break;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        // Hidden entries, "." and ".." among them, are never folders or
        // files of the search.
        if (name[0] == '.') continue;
        const size_t length = std::strlen(name);
        unsigned char type = entry->d_type;
        int64_t bytes = kToBeSized;
        if (type == DT_UNKNOWN) {
          if (!work.subfolders && !IsMp3Name({name, length})) continue;
          // The file system does not say: look, without following a link.
          struct stat st;
          if (::fstatat(work.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
          if (S_ISDIR(st.st_mode)) {
            type = DT_DIR;
          } else if (S_ISLNK(st.st_mode)) {
            type = DT_LNK;
          } else if (S_ISREG(st.st_mode)) {
            type = DT_REG;
            bytes = static_cast<int64_t>(st.st_size);
          } else {
            continue;
          }
        }
        if (type == DT_DIR) {
          if (!work.subfolders) continue;
          read.folders.push_back(static_cast<uint32_t>(read.names.size()));
        } else if ((type == DT_REG || type == DT_LNK) && IsMp3Name({name, length})) {
          if (type == DT_LNK) bytes = kLinkToBeSized;
          read.files.push_back({static_cast<uint32_t>(read.names.size()), static_cast<uint32_t>(length), bytes});
        } else {
          continue;
        }
        read.names.append(name, length + 1);
      }
    }
    const size_t files = read.files.size();
    if (songNames_ != nullptr && *songNames_) read.tags.resize(files);
    if (files > kFilesPerPart) {
      // The rest in parts for the threads that are free, ahead of any new
      // folder, so a folder once started is finished soon.
      const size_t parts = (files - 1) / kFilesPerPart;
      work.partsLeft.fetch_add(static_cast<int>(parts), std::memory_order_relaxed);
      std::lock_guard lock(mutex_);
      for (size_t p = parts; p >= 1; --p) {
        const size_t begin = p * kFilesPerPart;
        tasks_.push_front({&work, static_cast<uint32_t>(begin),
                           static_cast<uint32_t>(std::min(files, begin + kFilesPerPart))});
      }
      if (idle_ > 0) taskReady_.notify_all();
    }
    Size(work, 0, static_cast<uint32_t>(std::min(files, kFilesPerPart)));
  }

  // Sizes files [begin, end) of the folder and reads their names.
  void Size(Work& work, uint32_t begin, uint32_t end) {
    ReadFolder& read = work.read;
    const bool names = !read.tags.empty();
    for (uint32_t i = begin; i < end; ++i) {
      if (Cancelled()) return;
      ReadFolder::File& file = read.files[i];
      const char* name = read.NameAt(file.name);
      bool asked = false;
      if (names && file.bytes == kToBeSized) {
        // The reader opens a plain file anyway and sizes it from there, which
        // spares looking the name up twice. A link is looked at first, so
        // that what it leads to is opened only when it is a plain file.
        ReadFolder::Names& tag = read.tags[i];
        tag.named = NamesFromFile(*songNames_, work.fd, name, tag.artist, tag.song, &file.bytes);
        asked = true;
      }
      if (file.bytes == kToBeSized || file.bytes == kLinkToBeSized) {
        struct stat st;
        file.bytes = ::fstatat(work.fd, name, &st, 0) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size)
                                                                                : kNoPlainFile;
      }
      if (names && file.bytes < 0) {
        read.tags[i].named = false;
      } else if (names && !asked) {
        ReadFolder::Names& tag = read.tags[i];
        tag.named = NamesFromFile(*songNames_, work.fd, name, tag.artist, tag.song);
      }
    }
  }

  // The folder is read whole: its descriptor stays open when its sub-folders
  // will be opened from it, as long as the budget allows (always for the
  // start folder, from which the others are opened past it).
  void Finish(Work& work) {
    if (work.fd >= 0) {
      bool keep = false;
      if (!work.read.folders.empty()) {
        keep = kept_.fetch_add(1, std::memory_order_relaxed) < budget_ || work.node == 0;
        if (!keep) Released();
      }
      if (!keep) {
        ::close(work.fd);
        work.fd = -1;
      }
    }
    std::lock_guard lock(mutex_);
    done_.push_back(&work);
    if (work.node == awaited_) {
      awaitedDone_ = true;
      folderDone_.notify_one();
    }
  }

  // The walk ends, or the caller said stop: what is left is not needed.
  bool Cancelled() const {
    return cancel_.load(std::memory_order_relaxed) || (stop_ != nullptr && stop_->load(std::memory_order_relaxed));
  }

  int maxThreads_;  // touched by the walk's thread only
  const size_t budget_;
  std::atomic<size_t> kept_{0};  // descriptors kept for sub-folders
  const std::atomic<bool>& cancel_;
  const std::atomic<bool>* stop_;
  const SongNamesFn* songNames_;
  std::vector<std::thread> threads_;  // touched by the walk's thread only

  std::mutex mutex_;
  std::condition_variable taskReady_, folderDone_;
  std::deque<Task> tasks_;
  std::vector<Work*> done_;
  static constexpr size_t kNoFolder = ~size_t{0};
  size_t awaited_ = kNoFolder;  // the folder the walk waits for
  bool awaitedDone_ = false;
  size_t idle_ = 0;
  bool quit_ = false;
  std::exception_ptr failure_;
};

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

constexpr int kMostThreads = 64;

// Each thread holds a descriptor or two at a time; under a low limit fewer
// threads run.
int ThreadsFor(int wanted) {
  return static_cast<int>(std::clamp<size_t>(OpenFileLimit() / 8, 1, static_cast<size_t>(wanted)));
}

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// When the machine's count of threads is not told, the walk adds threads
// while they wait for the disk rather than work: listing and sizing on a slow
// disk is mostly waiting, and more calls under way at once then finish
// sooner, while on a fast one more threads than processors only get in each
// other's way. Every so often the walk looks at how much processor time the
// program used: when folders wait to be read and the threads used less than a
// quarter of the time they had, twice running, it lets more threads run.
class ThreadGrowth {
 public:
  ThreadGrowth(bool enabled, int step) : enabled_(enabled), step_(step), limit_(ThreadsFor(kMostThreads)) {}

  void Check(Pool& pool) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kEvery) return;
    const double cpu = CpuSeconds();
    const double wall = std::chrono::duration<double>(now - last_).count();
    const bool started = last_ != std::chrono::steady_clock::time_point{};
    last_ = now;
    const double used = cpu - lastCpu_;
    lastCpu_ = cpu;
    if (!started || pool.Threads() < pool.MaxThreads() || pool.MaxThreads() >= limit_) return;
    // Threads that wait for a processor on a busy machine use little time
    // too, but rarely as little as a quarter twice running.
    waitedBefore_ = waited_;
    waited_ = used < 0.25 * wall * pool.Threads() && pool.Waiting() > 0;
    if (waited_ && waitedBefore_) {
      pool.Grow(std::min(step_, limit_ - pool.MaxThreads()));
      waited_ = false;
    }
  }

 private:
  static constexpr auto kEvery = std::chrono::milliseconds(20);
  const bool enabled_;
  const int step_;
  const int limit_;
  std::chrono::steady_clock::time_point last_{};
  double lastCpu_ = 0;
  bool waited_ = false, waitedBefore_ = false;
};

// The walk's own thread: the queue, which folder is read where, and the
// descriptors kept.
class Walk {
 public:
  Walk(const std::string& start, std::vector<std::string>& queue, const WalkSettings& settings,
       WalkVisitor& visitor)
      : start_(start),
        queue_(queue),
        queueBase_(queue.size()),
        settings_(settings),
        visitor_(visitor),
        pool_(ThreadsFor(settings.threads > 0 ? settings.threads : DefaultWalkThreads()), DescriptorBudget(), cancel_,
              settings.stop, settings.songNames),
        growth_(settings.threads <= 0, DefaultWalkThreads()) {}

  ~Walk() {
    cancel_ = true;
    pool_.Shutdown();
    for (Node& node : nodes_)
      if (node.fd >= 0) ::close(node.fd);
  }

  bool Run() {
    if (settings_.subdirs) ReserveDescriptors(DescriptorBudget() + 3 * static_cast<size_t>(kMostThreads) + 16);
    nodes_.emplace_back();
    Send(sent_++);
    pool_.Push(sending_);
    std::vector<Work*> done;
    while (merged_ < nodes_.size()) {
      if (Stopped()) return false;
      pool_.TakeDone(done, merged_);
      pool_.CheckFailure();
      growth_.Check(pool_);
      for (Work* work : done) Received(*work);
      done.clear();
      // The visitor may say stop while it takes a folder: no folder is
      // handed over after that.
      while (merged_ < nodes_.size() && nodes_[merged_].received) {
        Merge(merged_++);
        if (Stopped()) return false;
      }
      while (sent_ < nodes_.size() && sent_ - merged_ < kFoldersAhead && namesHeld_ < kNamesAhead) Send(sent_++);
      pool_.Push(sending_);
    }
    return true;
  }

 private:
  struct Node {
    size_t parent = 0;
    size_t base = 0;  // the folder it was opened from
    int fd = -1;      // kept open for its sub-folders
    size_t users = 0;         // folders being opened from it
    size_t childrenLeft = 0;  // sub-folders not yet sent to be read
    bool received = false;    // read whole
    bool merged = false;      // handed to the visitor; its sub-folders are nodes
    std::unique_ptr<Work> work;
  };

  bool Stopped() const { return settings_.stop != nullptr && settings_.stop->load(std::memory_order_relaxed); }

  const std::string& Path(size_t node) const { return node == 0 ? start_ : queue_[queueBase_ + node - 1]; }

  // Sends a folder to be read, opened from its parent, or from the nearest
  // folder above it whose descriptor is still open (the start folder's always
  // is while the walk runs).
  void Send(size_t index) {
    auto work = std::make_unique<Work>();
    work->node = index;
    work->subfolders = settings_.subdirs;
    Node& node = nodes_[index];
    if (index == 0) {
      work->relative = start_;
      work->follow = true;
    } else {
      size_t base = node.parent;
      while (base != 0 && nodes_[base].fd < 0) base = nodes_[base].parent;
      node.base = base;
      ++nodes_[base].users;
      work->baseFd = nodes_[base].fd;
      const std::string& path = Path(index);
      const size_t from = Path(base).size();
      work->relative.assign(path, from, path.size() - from - 1);  // without the trailing '/'
      Node& parent = nodes_[node.parent];
      --parent.childrenLeft;
      CloseWhenDone(node.parent);
    }
    sending_.push_back(work.get());
    node.work = std::move(work);
  }

  void Received(Work& work) {
    Node& node = nodes_[work.node];
    node.received = true;
    namesHeld_ += work.read.names.size();
    if (work.node != 0) {
      --nodes_[node.base].users;
      CloseWhenDone(node.base);
    }
    node.fd = std::exchange(work.fd, -1);
  }

  // The folder, in queue order: its sub-folders join the queue, then the
  // visitor sees it.
  void Merge(size_t index) {
    Node& node = nodes_[index];
    const ReadFolder& read = node.work->read;
    const std::string path = Path(index);  // the queue may move as it grows
    std::string child;
    for (uint32_t offset : read.folders) {
      child.assign(path);
      child.append(read.NameAt(offset));
      child.push_back('/');
      queue_.push_back(child);
    }
    const size_t children = read.folders.size();
    nodes_.resize(nodes_.size() + children);
    for (size_t k = nodes_.size() - children; k < nodes_.size(); ++k) nodes_[k].parent = index;
    Node& self = nodes_[index];  // resize may have moved it
    self.childrenLeft = children;
    self.merged = true;
    // The queue entry may have moved too.
    self.work->read.path = &Path(index);
    visitor_.Folder(self.work->read);
    namesHeld_ -= self.work->read.names.size();
    self.work.reset();
    CloseWhenDone(index);
  }

  void CloseWhenDone(size_t index) {
    Node& node = nodes_[index];
    if (index == 0 || node.fd < 0 || !node.merged || node.childrenLeft > 0 || node.users > 0) return;
    ::close(node.fd);
    node.fd = -1;
    pool_.Released();
  }

  const std::string& start_;
  std::vector<std::string>& queue_;
  const size_t queueBase_;
  const WalkSettings& settings_;
  WalkVisitor& visitor_;
  std::atomic<bool> cancel_{false};
  Pool pool_;
  ThreadGrowth growth_;
  std::vector<Work*> sending_;  // sent, to be queued for the threads at once
  std::vector<Node> nodes_;  // 0 the start folder, k the queue's k-th folder of this walk
  size_t sent_ = 0;
  size_t merged_ = 0;
  size_t namesHeld_ = 0;
};

}  // namespace

int DefaultWalkThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 4u, 32u));
}

bool ParallelWalk(const std::string& start, std::vector<std::string>& queue, const WalkSettings& settings,
                  WalkVisitor& visitor) {
  Walk walk(start, queue, settings, visitor);
  return walk.Run();
}

}  // namespace tunevault
