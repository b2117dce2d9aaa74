#include "scan/walkpool.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "scan/folderreader.h"
#include "scan/folderscan.h"

namespace tunevault {
namespace {

// Song files one thread sizes before the rest of a big folder is shared out.
constexpr size_t kFilesPerPart = 64;
// How often the walk looks at the stop flag while it waits.
constexpr auto kStopPoll = std::chrono::milliseconds(5);

constexpr int64_t kToBeSized = -2;
constexpr int64_t kLinkToBeSized = -3;  // sized by the file it leads to
constexpr int64_t kNoPlainFile = -1;

}  // namespace

size_t WalkPool::Waiting() {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void WalkPool::Grow(int more) {
  maxThreads_ += more;
  for (size_t waiting = Waiting(); more > 0 && waiting > 0; --more, --waiting)
    threads_.emplace_back([this] { Run(); });
}

void WalkPool::Push(std::vector<FolderWork*>& works) {
  if (works.empty()) return;
  size_t spawn = 0;
  {
    std::lock_guard lock(mutex_);
    for (FolderWork* work : works) tasks_.push_back({work, 0, 0});
    for (size_t k = std::min(idle_, works.size()); k > 0; --k) taskReady_.notify_one();
    if (tasks_.size() > idle_ && Threads() < maxThreads_)
      spawn = std::min(tasks_.size() - idle_, static_cast<size_t>(maxThreads_ - Threads()));
  }
  works.clear();
  for (; spawn > 0; --spawn) threads_.emplace_back([this] { Run(); });
}

void WalkPool::TakeDone(std::vector<FolderWork*>& done, size_t awaited) {
  std::unique_lock lock(mutex_);
  awaited_ = awaited;
  awaitedDone_ = std::any_of(done_.begin(), done_.end(), [&](const FolderWork* w) { return w->node == awaited; });
  folderDone_.wait_for(lock, kStopPoll, [this] { return awaitedDone_ || failure_; });
  awaited_ = kNoFolder;
  done.swap(done_);
}

void WalkPool::CheckFailure() {
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void WalkPool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    taskReady_.notify_all();
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void WalkPool::Run() {
  std::vector<char> buffer(size_t{64} << 10);
  for (;;) {
    WalkTask task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      taskReady_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
      --idle_;
      if (quit_) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    FolderWork& work = *task.work;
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

void WalkPool::List(FolderWork& work, std::vector<char>& buffer) {
  if (Cancelled()) return;
  ReadFolder& read = work.read;
  work.fd = OpenFolderAt(work.baseFd, work.relative, O_RDONLY | (work.follow ? 0 : O_NOFOLLOW));
  if (work.fd < 0) {
    if (IsShortOfResources(errno))
      work.shortOf.store(errno);
    else
      read.error = errno;
    return;
  }
  for (;;) {
    if (Cancelled()) return;
    const ssize_t got = ::getdents64(work.fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (IsShortOfResources(errno)) {
        work.shortOf.store(errno);
        return;
      }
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
        if (!work.subfolders && !IsSongName({name, length}, work.files)) continue;
        // The file system does not say: look, without following a link.
        struct stat st;
        if (::fstatat(work.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          if (IsShortOfResources(errno)) {
            work.shortOf.store(errno);
            return;
          }
          continue;  // vanished
        }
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
      } else if ((type == DT_REG || type == DT_LNK) && IsSongName({name, length}, work.files)) {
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
  if (identities_) read.identities.resize(files);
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

void WalkPool::Size(FolderWork& work, uint32_t begin, uint32_t end) {
  if (identities_) return SizeWithIdentity(work, begin, end);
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
      errno = 0;
      tag.named = NamesFromFile(*songNames_, work.fd, name, tag.artist, tag.song, &file.bytes);
      if (!tag.named && ShortOf(work)) return;
      asked = true;
    }
    if (file.bytes == kToBeSized || file.bytes == kLinkToBeSized) {
      struct stat st;
      const int looked = ::fstatat(work.fd, name, &st, 0);
      if (looked != 0 && ShortOf(work)) return;
      const bool plain = looked == 0 && S_ISREG(st.st_mode);
      file.bytes = plain ? static_cast<int64_t>(st.st_size) : kNoPlainFile;
    }
    if (names && file.bytes < 0) {
      read.tags[i].named = false;
    } else if (names && !asked) {
      ReadFolder::Names& tag = read.tags[i];
      errno = 0;
      tag.named = NamesFromFile(*songNames_, work.fd, name, tag.artist, tag.song);
      if (!tag.named && ShortOf(work)) return;
    }
  }
}

void WalkPool::SizeWithIdentity(FolderWork& work, uint32_t begin, uint32_t end) {
  ReadFolder& read = work.read;
  const bool names = !read.tags.empty();
  CachedNames cached;
  for (uint32_t i = begin; i < end; ++i) {
    if (Cancelled()) return;
    ReadFolder::File& file = read.files[i];
    const char* name = read.NameAt(file.name);
    // What a link leads to is looked up, as the size of a link's file is.
    struct stat st;
    if (::fstatat(work.fd, name, &st, 0) != 0) {
      if (ShortOf(work)) return;
      file.bytes = kNoPlainFile;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      file.bytes = kNoPlainFile;
      continue;
    }
    file.bytes = static_cast<int64_t>(st.st_size);
    const FileIdentity identity = IdentityOf(st);
    read.identities[i] = identity;
    if (!names) continue;
    ReadFolder::Names& tag = read.tags[i];
    const std::string_view fileName(name, file.length);
    if (namesCache_ != nullptr && namesCache_->Find(work.path, fileName, identity, cached)) {
      tag.named = cached.named;
      tag.artist = std::move(cached.artist);
      tag.song = std::move(cached.song);
      continue;
    }
    errno = 0;
    tag.named = NamesFromFile(*songNames_, work.fd, name, tag.artist, tag.song);
    if (!tag.named && ShortOf(work)) return;
    if (namesCache_ != nullptr) {
      cached.named = tag.named;
      cached.artist = tag.named ? tag.artist : std::string();
      cached.song = tag.named ? tag.song : std::string();
      namesCache_->Keep(work.path, fileName, identity, cached);
    }
  }
}

bool WalkPool::ShortOf(FolderWork& work) {
  // A names reader that gives no names leaves errno as the call that failed
  // set it; a file it could not open for want of descriptors says nothing
  // of the file's names.
  if (!IsShortOfResources(errno)) return false;
  work.shortOf.store(errno);
  return true;
}

void WalkPool::Finish(FolderWork& work) {
  if (work.fd >= 0) {
    bool keep = false;
    if (!work.read.folders.empty() && work.shortOf.load() == 0) {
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

bool WalkPool::Cancelled() const {
  return cancel_.load(std::memory_order_relaxed) || (stop_ != nullptr && stop_->load(std::memory_order_relaxed));
}

}  // namespace tunevault
