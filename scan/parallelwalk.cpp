#include "scan/parallelwalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scan/folderscan.h"
#include "scan/threadcount.h"
#include "scan/walkdescriptors.h"
#include "scan/walkpool.h"

namespace tunevault {

namespace {

// How far the threads may read ahead of the visitor: folders, and bytes of
// names held in folders read but not yet handed over. The folders ahead are
// what the threads go on with while the folder the visitor waits for is
// still being read, or while the walk's own thread waits for a processor
// on a busy machine: a few thousand last the threads a few milliseconds.
constexpr size_t kFoldersAhead = 16384;
constexpr size_t kNamesAhead = size_t{16} << 20;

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
        pool_(WalkThreadsFor(settings.threads > 0 ? settings.threads : DefaultWalkThreads()), DescriptorBudget(), cancel_,
              settings.stop, settings.songNames, settings.namesCache, settings.identities),
        tuning_(settings.threads <= 0, WalkThreadsFor(DefaultWalkThreads()), WalkThreadsFor(kMostWalkThreads),
                WalkThreadsFor(DefaultWalkThreads())) {}

  ~Walk() {
    cancel_ = true;
    pool_.Shutdown();
    for (Node& node : nodes_)
      if (node.fd >= 0) ::close(node.fd);
  }

  bool Run() {
    if (settings_.subdirs) ReserveWalkDescriptors();
    nodes_.emplace_back();
    Send(sent_++);
    pool_.Push(sending_);
    std::vector<FolderWork*> done;
    while (merged_ < nodes_.size()) {
      if (Stopped()) return false;
      pool_.TakeDone(done, merged_);
      pool_.CheckFailure();
      tuning_.Check(pool_);
      for (FolderWork* work : done) Received(*work);
      done.clear();
      // The visitor may say stop while it takes a folder: no folder is
      // handed over after that.
      while (merged_ < nodes_.size() && nodes_[merged_].received) {
        Merge(merged_++);
        if (Stopped()) return false;
      }
      if (!shortOf_.empty()) {
        // No new folder is opened until those that came back short of
        // descriptors are read.
        if (inFlight_ == 0 && !ReadAgain()) return false;
      } else {
        while (sent_ < nodes_.size() && sent_ - merged_ < kFoldersAhead && namesHeld_ < kNamesAhead) Send(sent_++);
      }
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
    int tries = 0;            // times it was read again for want of descriptors
    std::unique_ptr<FolderWork> work;
  };

  bool Stopped() const { return settings_.stop != nullptr && settings_.stop->load(std::memory_order_relaxed); }

  const std::string& Path(size_t node) const { return node == 0 ? start_ : queue_[queueBase_ + node - 1]; }

  // Sends a folder to be read, opened from its parent, or from the nearest
  // folder above it whose descriptor is still open (the start folder's always
  // is while the walk runs).
  void Send(size_t index) {
    SendAgain(index);
    if (index != 0) {
      Node& node = nodes_[index];
      --nodes_[node.parent].childrenLeft;
      CloseWhenDone(node.parent);
    }
  }

  // Sends the folder to be read, the first time or once more. Once the
  // start folder's descriptor has been given up, folders are opened by
  // their whole path.
  void SendAgain(size_t index) {
    auto work = std::make_unique<FolderWork>();
    work->node = index;
    work->subfolders = settings_.subdirs;
    work->files = settings_.files;
    if (settings_.namesCache != nullptr) work->path = Path(index);
    Node& node = nodes_[index];
    if (index == 0) {
      work->relative = start_;
      work->follow = true;
    } else {
      size_t base = node.parent;
      while (base != 0 && nodes_[base].fd < 0) base = nodes_[base].parent;
      node.base = base;
      ++nodes_[base].users;
      const std::string& path = Path(index);
      const size_t from = nodes_[base].fd >= 0 ? Path(base).size() : 0;
      work->baseFd = nodes_[base].fd >= 0 ? nodes_[base].fd : AT_FDCWD;
      work->relative.assign(path, from, path.size() - from - 1);  // without the trailing '/'
    }
    ++inFlight_;
    sending_.push_back(work.get());
    node.work = std::move(work);
  }

  void Received(FolderWork& work) {
    Node& node = nodes_[work.node];
    --inFlight_;
    if (work.node != 0) {
      --nodes_[node.base].users;
      CloseWhenDone(node.base);
    }
    if (const int error = work.shortOf.load(); error != 0) {
      shortOf_.push_back(work.node);
      if (work.fd >= 0) {
        ::close(work.fd);
        work.fd = -1;
      }
      lastShortOf_ = error;
      return;
    }
    node.received = true;
    namesHeld_ += work.read.names.size();
    node.fd = std::exchange(work.fd, -1);
  }

  // Reads once more, alone, the first folder that came back short of
  // descriptors or memory, now that no other folder is being read: first
  // with every descriptor kept for sub-folders closed but the start
  // folder's (their sub-folders are then opened from higher up), then with
  // that one closed too. A folder that cannot be read even so ends the walk:
  // false, with the failure told.
  bool ReadAgain() {
    const size_t index = shortOf_.front();
    Node& node = nodes_[index];
    if (node.tries >= 2) {
      if (settings_.failure != nullptr) *settings_.failure = {Path(index), lastShortOf_};
      return false;
    }
    ++node.tries;
    for (size_t k = node.tries == 1 ? 1 : 0; k < nodes_.size(); ++k) {
      if (nodes_[k].fd < 0) continue;
      ::close(nodes_[k].fd);
      nodes_[k].fd = -1;
      pool_.Released();
    }
    shortOf_.pop_front();
    SendAgain(index);
    return true;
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
  WalkPool pool_;
  ThreadTuning tuning_;
  std::vector<FolderWork*> sending_;  // sent, to be queued for the threads at once
  std::vector<Node> nodes_;  // 0 the start folder, k the queue's k-th folder of this walk
  size_t sent_ = 0;
  size_t merged_ = 0;
  size_t namesHeld_ = 0;
  size_t inFlight_ = 0;        // sent to be read and not yet back
  std::deque<size_t> shortOf_;  // came back short of descriptors, to be read again in this order
  int lastShortOf_ = 0;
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
