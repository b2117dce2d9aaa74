#include "scan/walkpool.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
constexpr int64_t kNoPlainFile = -4;    // a file that is no plain file after all, or vanished
static_assert(ReadFolder::kLinkToNoFile != kToBeSized && ReadFolder::kLinkToNoFile != kLinkToBeSized &&
              ReadFolder::kLinkToNoFile != kNoPlainFile);

// The size of a file to be sized that is no plain file: a link that leads
// to none, through a loop, nowhere or to something else (`looked`: the
// lookup found it), is one; a file that is not there now has vanished.
int64_t NoPlainFile(int64_t bytes, bool looked) {
  return bytes == kLinkToBeSized && (looked || errno == ELOOP || errno == ENOENT) ? ReadFolder::kLinkToNoFile
                                                                                 : kNoPlainFile;
}

// The C library gives each thread a heap of its own, which it grows a page
// at a time as the thread asks for more, each step a call that holds up
// every other thread's first touch of its memory; a walk thread keeps what
// it reads of a thousand folders or more until the walk takes them. The
// heap is grown once, by what that takes, and what was taken is given
// back: the room stays for the thread's later asks.
void GrowThreadHeap() {
#ifdef __GLIBC__
  constexpr size_t kBlock = size_t{120} << 10;  // below the size the library maps on its own
  constexpr int kBlocks = 16;
  // Seen through a volatile, so that no compiler takes the pairs away.
  void* volatile blocks[kBlocks];
  for (int k = 0; k < kBlocks; ++k) blocks[k] = std::malloc(kBlock);
  for (int k = 0; k < kBlocks; ++k) std::free(blocks[k]);
#endif
}

}  // namespace

void WalkPool::Allow(int threads) {
  size_t spawn = 0;
  {
    std::lock_guard lock(mutex_);
    const bool more = threads > allowed_;
    allowed_ = threads;
    if (more) taskReady_.notify_all();
    spawn = Spawnable();
  }
  for (; spawn > 0; --spawn) threads_.emplace_back([this] { Run(); });
}

void WalkPool::Push(std::vector<FolderWork*>& works) {
  if (works.empty()) return;
  size_t spawn = 0;
  {
    std::lock_guard lock(mutex_);
    for (FolderWork* work : works) tasks_.push_back({work, 0, 0});
    for (size_t k = std::min(idle_, works.size()); k > 0; --k) taskReady_.notify_one();
    spawn = Spawnable();
  }
  works.clear();
  for (; spawn > 0; --spawn) threads_.emplace_back([this] { Run(); });
}

size_t WalkPool::Spawnable() const {
  if (tasks_.size() <= idle_ || Threads() >= allowed_) return 0;
  return std::min(tasks_.size() - idle_, static_cast<size_t>(allowed_ - Threads()));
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
  GrowThreadHeap();
  std::vector<char> buffer(size_t{64} << 10);
  bool ran = false;
  for (;;) {
    WalkTask task;
    {
      std::unique_lock lock(mutex_);
      if (ran) --running_;
      if (tasks_.empty() && running_ < allowed_) starved_.store(true, std::memory_order_relaxed);
      ++idle_;
      taskReady_.wait(lock, [this] { return quit_ || (!tasks_.empty() && running_ < allowed_); });
      --idle_;
      if (quit_) return;
      ++running_;
      ran = true;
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
  if (Cancelled() || !Open(work) || !ReadEntries(work, buffer)) return;
  read_.fetch_add(1, std::memory_order_relaxed);
  const size_t files = work.read.files.size();
  if (songNames_ != nullptr && *songNames_) work.read.tags.resize(files);
  if (keepIdentities_) work.read.identities.resize(files);
  ShareOut(work);
  Size(work, 0, static_cast<uint32_t>(std::min(files, kFilesPerPart)));
}

bool WalkPool::Open(FolderWork& work) {
  work.fd = OpenFolderAt(work.baseFd, work.relative, O_RDONLY | (work.follow ? 0 : O_NOFOLLOW));
  if (work.fd >= 0) return true;
  if (!ShortOf(work)) work.read.error = errno;
  return false;
}

bool WalkPool::ReadEntries(FolderWork& work, std::vector<char>& buffer) {
  for (;;) {
    if (Cancelled()) return false;
    const ssize_t got = ::getdents64(work.fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (ShortOf(work)) return false;
      work.read.error = errno;
      return true;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
      at += entry->d_reclen;
      if (!TakeEntry(work, entry->d_name, entry->d_type)) return false;
    }
  }
}

bool WalkPool::TakeEntry(FolderWork& work, const char* name, unsigned char type) {
  // Hidden entries, "." and ".." among them, are never folders or files of
  // the search.
  if (name[0] == '.') return true;
  const std::string_view entry(name, std::strlen(name));
  int64_t bytes = kToBeSized;
  if (type == DT_UNKNOWN) {
    if (!work.subfolders && !IsSongName(entry, work.files)) return true;
    if (!LookUpType(work, name, type, bytes)) return false;
  }
  ReadFolder& read = work.read;
  if (type == DT_DIR) {
    if (!work.subfolders) return true;
    read.folders.push_back(static_cast<uint32_t>(read.names.size()));
  } else if ((type == DT_REG || type == DT_LNK) && IsSongName(entry, work.files)) {
    if (type == DT_LNK) bytes = kLinkToBeSized;
    read.files.push_back({static_cast<uint32_t>(read.names.size()), static_cast<uint32_t>(entry.size()), bytes});
  } else {
    if (type != DT_UNKNOWN && IsSongName(entry, work.files)) ++read.notFiles;
    return true;
  }
  read.names.append(name, entry.size() + 1);
  return true;
}

bool WalkPool::LookUpType(FolderWork& work, const char* name, unsigned char& type, int64_t& bytes) {
  // Without following a link: a link is kept as a link.
  struct stat st;
  type = DT_UNKNOWN;
  if (::fstatat(work.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return !ShortOf(work);  // else it vanished
  if (S_ISDIR(st.st_mode)) {
    type = DT_DIR;
  } else if (S_ISLNK(st.st_mode)) {
    type = DT_LNK;
  } else if (S_ISREG(st.st_mode)) {
    type = DT_REG;
    bytes = static_cast<int64_t>(st.st_size);
  } else {
    type = S_ISFIFO(st.st_mode) ? DT_FIFO : S_ISSOCK(st.st_mode) ? DT_SOCK : S_ISBLK(st.st_mode) ? DT_BLK : DT_CHR;
  }
  return true;
}

void WalkPool::ShareOut(FolderWork& work) {
  const size_t files = work.read.files.size();
  if (files <= kFilesPerPart) return;
  const size_t parts = (files - 1) / kFilesPerPart;
  work.partsLeft.fetch_add(static_cast<int>(parts), std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  for (size_t p = parts; p >= 1; --p) {
    const size_t begin = p * kFilesPerPart;
    tasks_.push_front({&work, static_cast<uint32_t>(begin), static_cast<uint32_t>(std::min(files, begin + kFilesPerPart))});
  }
  if (idle_ > 0) taskReady_.notify_all();
}

void WalkPool::Size(FolderWork& work, uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; ++i)
    if (Cancelled() || !SizeFile(work, i)) return;
  read_.fetch_add(end - begin, std::memory_order_relaxed);
}

bool WalkPool::SizeFile(FolderWork& work, uint32_t index) {
  if (identities_) return SizeFileWithIdentity(work, index);
  ReadFolder& read = work.read;
  ReadFolder::File& file = read.files[index];
  const char* name = read.NameAt(file.name);
  if (read.tags.empty()) return LookUpSize(work, name, file.bytes);
  ReadFolder::Names& tag = read.tags[index];
  // The reader opens a plain file anyway and sizes it from there, which
  // spares looking the name up twice. A link is looked at first, so that
  // what it leads to is opened only when it is a plain file.
  const bool sizedByReader = file.bytes == kToBeSized;
  if (sizedByReader && !ReadNames(work, name, tag, &file.bytes)) return false;
  if (!LookUpSize(work, name, file.bytes)) return false;
  if (file.bytes < 0) {
    tag.named = false;
    return true;
  }
  return sizedByReader || ReadNames(work, name, tag, nullptr);
}

bool WalkPool::LookUpSize(FolderWork& work, const char* name, int64_t& bytes) {
  if (bytes != kToBeSized && bytes != kLinkToBeSized) return true;
  struct stat st;
  const int looked = ::fstatat(work.fd, name, &st, 0);
  if (looked != 0 && ShortOf(work)) return false;
  bytes = looked == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : NoPlainFile(bytes, looked == 0);
  return true;
}

bool WalkPool::ReadNames(FolderWork& work, const char* name, ReadFolder::Names& tag, int64_t* bytes) {
  errno = 0;
  tag.properties = AudioProperties();
  tag.named = NamesFromFile(*songNames_, work.fd, name, tag.artist, tag.song, bytes, &tag.properties);
  return tag.named || !ShortOf(work);
}

bool WalkPool::SizeFileWithIdentity(FolderWork& work, uint32_t index) {
  ReadFolder& read = work.read;
  ReadFolder::File& file = read.files[index];
  const char* name = read.NameAt(file.name);
  // What a link leads to is looked up, as the size of a link's file is.
  struct stat st;
  if (::fstatat(work.fd, name, &st, 0) != 0) {
    if (ShortOf(work)) return false;
    file.bytes = NoPlainFile(file.bytes, false);
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    file.bytes = NoPlainFile(file.bytes, true);
    return true;
  }
  file.bytes = static_cast<int64_t>(st.st_size);
  const FileIdentity identity = IdentityOf(st);
  if (keepIdentities_) read.identities[index] = identity;
  if (read.tags.empty()) return true;
  ReadFolder::Names& tag = read.tags[index];
  const std::string_view fileName(name, file.length);
  thread_local CachedNames cached;
  cached.properties = AudioProperties();
  if (namesCache_ != nullptr && namesCache_->Find(work.path, fileName, identity, cached)) {
    tag.named = cached.named;
    tag.artist.swap(cached.artist);
    tag.song.swap(cached.song);
    tag.properties = std::move(cached.properties);
    return true;
  }
  if (!ReadNames(work, name, tag, nullptr)) return false;
  if (namesCache_ != nullptr) {
    cached.named = tag.named;
    cached.artist = tag.named ? tag.artist : std::string();
    cached.song = tag.named ? tag.song : std::string();
    cached.properties = tag.properties;
    namesCache_->Keep(work.path, fileName, identity, cached);
  }
  return true;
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
