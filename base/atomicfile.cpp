#include "base/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>

#include "base/tempfiles.h"

namespace tunevault {
namespace {

constexpr size_t kBufferSize = 256 * 1024;
// The disk is asked to start writing what was written every this many bytes,
// so that the flush at the end finds little left to wait for.
constexpr off_t kWritebackBytes = off_t{8} << 20;

// The folder part of a path ("." when it has none) and the name in it. Both
// are constructed, never assigned: g++ 12 at -O3 warns (-Wrestrict, falsely)
// on assigning to a string here.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(1, '.'), path};
  return {std::string(path, 0, slash == 0 ? 1 : slash), std::string(path, slash + 1)};
}

// Where a save goes: the file to replace or create, or the stream to write
// into.
struct Destination {
  std::string path;
  bool exists = false;
  bool inPlace = false;
  struct stat info {};
};

// The name at the end of a chain of links that leads nowhere, which the save
// then creates, as an editor does. The stat() that found the chain broken
// followed every link in it, so the kernel's rules for following links
// (fs.protected_symlinks) have already been applied to each.
int DanglingLinkTarget(std::string link, std::string& target) {
  for (int hop = 0; hop < 40; ++hop) {
    std::string points(PATH_MAX, '\0');
    const ssize_t n = readlink(link.c_str(), points.data(), points.size());
    if (n < 0) return errno;
    if (n >= PATH_MAX) return ENAMETOOLONG;
    points.resize(static_cast<size_t>(n));
    if (points.front() != '/') points.insert(0, SplitPath(link).folder + "/");
    struct stat info;
    if (lstat(points.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      target = std::move(points);
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) return ENOENT;
    link = std::move(points);
  }
  return ELOOP;
}

int FindDestination(const std::string& path, Destination& d) {
  d.path = path;
  struct stat info;
  // Nothing there, or no way there: creating the temporary file, or the
  // rename, tells why.
  if (lstat(path.c_str(), &info) != 0) return 0;
  if (S_ISLNK(info.st_mode)) {
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? DanglingLinkTarget(path, d.path) : errno;
    if (S_ISREG(info.st_mode)) {
      // The file the link leads to is replaced, so the link stays a link.
      // A link that names no file by a path (/proc/self/fd/N of a deleted
      // file) leaves nothing to rename over: the file is written in place.
      char* resolved = realpath(path.c_str(), nullptr);
      struct stat there;
      if (resolved != nullptr && stat(resolved, &there) == 0 && there.st_dev == info.st_dev &&
          there.st_ino == info.st_ino)
        d.path = resolved;
      else
        d.inPlace = true;
      free(resolved);
    }
  }
  d.exists = true;
  d.info = info;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // Streams are written into; renaming over one would put a plain file in
  // the place of a device or of a pipe someone reads.
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) d.inPlace = true;
  // A disk or a socket is never written into.
  else if (!S_ISREG(info.st_mode)) return EACCES;
  return 0;
}

// Gives the temporary file the owner, group and permission bits of the file
// it replaces. The owner comes first: changing it clears set-id bits. Only
// root may give a file away; anyone may keep the group when a member of it.
void TakeOverAttributes(int fd, const struct stat& replaced) {
  struct stat made;
  if (fstat(fd, &made) == 0 && (made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid)) {
    if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  (void)fchmod(fd, replaced.st_mode & 07777);
}

// Hidden temporary names: "." + the target's name (cut so that a name near
// the length limit still leaves room) + "." + pid "-" count "-" time ".tmp".
// The count is shared by saves on every thread.
std::atomic<unsigned> temporaryCount{0};

std::string TemporaryStem(const std::string& name) {
  std::string stem;
  const size_t kept = std::min<size_t>(name.size(), 200);
  stem.reserve(kept + 2);
  stem += '.';
  stem.append(name, 0, kept);
  stem += '.';
  return stem;
}

std::string TemporaryName(const std::string& folder, const std::string& name) {
  return folder + "/" + TemporaryStem(name) + std::to_string(getpid()) + "-" + std::to_string(++temporaryCount) + "-" +
         std::to_string(time(nullptr) % 100000) + ".tmp";
}

// The pid in a name that is `stem` followed by pid "-" count "-" time
// ".tmp", or 0 when the name is not one of those.
pid_t TemporaryPid(std::string_view entry, std::string_view stem) {
  constexpr std::string_view kEnd = ".tmp";
  if (!entry.starts_with(stem) || !entry.ends_with(kEnd)) return 0;
  std::string_view rest = entry.substr(stem.size(), entry.size() - stem.size() - kEnd.size());
  long long pid = 0;
  for (int part = 0; part < 3; ++part) {
    size_t digits = 0;
    long long value = 0;
    while (digits < rest.size() && digits < 12 && rest[digits] >= '0' && rest[digits] <= '9')
      value = value * 10 + (rest[digits++] - '0');
    if (digits == 0) return 0;
    if (part == 0) pid = value;
    rest.remove_prefix(digits);
    if (part < 2) {
      if (!rest.starts_with('-')) return 0;
      rest.remove_prefix(1);
    }
  }
  return rest.empty() && pid > 1 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files an earlier save of `name` left in `folder`
// when its program was killed before it could: files of the temporary
// names of `name`, the user's own, whose program no longer runs, unchanged
// for a minute (a save from another machine into a shared folder keeps
// writing into its own).
void ClearStaleTemporaries(const std::string& folder, const std::string& name) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* entries = fdopendir(dir);
  if (entries == nullptr) {
    close(dir);
    return;
  }
  const std::string stem = TemporaryStem(name);
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(entries)) {
    const pid_t pid = TemporaryPid(entry->d_name, stem);
    if (pid == 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid() || now - info.st_mtime < 60)
      continue;
    (void)unlinkat(dir, entry->d_name, 0);
  }
  closedir(entries);
}

// "/proc/self/fd/N", through which an unnamed file is given a name.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether an unnamed file can be given a name later: /proc shows it.
bool CanBeNamed(int fd) {
  struct stat own, seen;
  return fstat(fd, &own) == 0 && stat(DescriptorPath(fd).c_str(), &seen) == 0 && own.st_dev == seen.st_dev &&
         own.st_ino == seen.st_ino;
}

void SyncFolderOf(const std::string& folder) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)AtomicFileCalls::Current().syncFolder(dir);
    close(dir);
  }
}

}  // namespace

AtomicFileCalls& AtomicFileCalls::Current() {
  static AtomicFileCalls calls = [] {
    AtomicFileCalls c;
    c.RestoreDefaults();
    return c;
  }();
  return calls;
}

void AtomicFileCalls::RestoreDefaults() {
  write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
  fsync = [](int fd) { return ::fsync(fd); };
  startWriteback = [](int fd, off_t offset, off_t bytes) {
    return ::sync_file_range(fd, offset, bytes, SYNC_FILE_RANGE_WRITE);
  };
  openUnnamed = [](const char* folder, mode_t mode) { return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode); };
  rename = [](const char* from, const char* to) { return ::rename(from, to); };
  syncFolder = [](int fd) { return ::fsync(fd); };
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { Abandon(); }

int AtomicFile::Open() {
  if (error_ != 0 || fd_ >= 0 || finished_) return error_;
  Destination d;
  if (const int error = FindDestination(path_, d); error != 0) return error_ = error;
  target_ = d.path;
  buffer_.reserve(kBufferSize);

  if (d.inPlace) {
    // Opened by the name given, which leads to the stream also where the
    // link is one the kernel follows but no path names (/proc/self/fd/1
    // of a pipe). A FIFO waits here for its reader, as with `cat > fifo`.
    inPlace_ = true;
    stream_ = !S_ISREG(d.info.st_mode);
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (stream_ ? 0 : O_TRUNC);
    do fd_ = open(path_.c_str(), flags);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) error_ = errno;
    return error_;
  }

  const auto [folder, name] = SplitPath(target_);
  if (name.empty()) return error_ = EISDIR;
  // The rename could replace a file the user may not write; such a file
  // stays protected, as it would be against writing it in place.
  if (d.exists && access(target_.c_str(), W_OK) != 0) return error_ = errno;

  ClearStaleTemporaries(folder, name);
  // Until it has the replaced file's permissions, only its maker reads it.
  const mode_t mode = d.exists ? 0600 : 0666;
  fd_ = AtomicFileCalls::Current().openUnnamed(folder.c_str(), mode);
  if (fd_ >= 0 && CanBeNamed(fd_)) {
    unnamed_ = true;
  } else {
    // The file system has no unnamed files (or /proc is not there to name
    // one): a hidden file beside the target.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (OpenNamed(folder, name, d.exists) != 0) return error_;
  }
  if (d.exists) TakeOverAttributes(fd_, d.info);
  return 0;
}

int AtomicFile::OpenNamed(const std::string& folder, const std::string& name, bool exists) {
  // A hidden name beside the target that no other file has. It is
  // registered before the file exists, so that a signal at any moment after
  // finds it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = TemporaryName(folder, name);
    tempSlot_ = RegisterTemporaryFile(tempPath_.c_str());
    fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd_ >= 0) break;
    const int error = errno;
    WithdrawTemporaryFile(tempSlot_);
    tempSlot_ = -1;
    errno = error;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    tempPath_.clear();
  }
  return error_;
}

int AtomicFile::Append(std::string_view bytes) {
  if (error_ != 0) return error_;
  if (buffer_.size() + bytes.size() > kBufferSize && Flush() != 0) return error_;
  if (bytes.size() >= kBufferSize) {
    // Larger than the buffer: written straight from where it is.
    return WriteOut(bytes.data(), bytes.size());
  }
  buffer_.append(bytes);
  return 0;
}

int AtomicFile::AppendSpaces(int64_t count) {
  while (count > 0 && error_ == 0) {
    if (buffer_.size() >= kBufferSize && Flush() != 0) break;
    const size_t room = kBufferSize - buffer_.size();
    const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(room)));
    buffer_.append(n, ' ');
    count -= static_cast<int64_t>(n);
  }
  return error_;
}

int AtomicFile::Flush() {
  WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_;
}

int AtomicFile::WriteOut(const char* data, size_t left) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return error_ = EBADF;
  AtomicFileCalls& calls = AtomicFileCalls::Current();
  while (left > 0) {
    const ssize_t written = calls.write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    if (written == 0) {
      error_ = ENOSPC;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
    written_ += written;
  }
  // Starts the disk on what was written since it was last asked, without
  // waiting for it: the pages go out while the rest is made. This is a
  // hint only; the flush in Finish() still waits for every byte, so a
  // failure here changes nothing.
  if (error_ == 0 && !stream_ && written_ - writeback_ >= kWritebackBytes) {
    (void)calls.startWriteback(fd_, writeback_, written_ - writeback_);
    writeback_ = written_;
  }
  return error_;
}

int AtomicFile::Finish() {
  if (finished_ || error_ != 0) return error_;
  if (Flush() != 0) {
    Abandon();
    return error_;
  }
  // A pipe, a terminal or a device has no disk to flush to.
  if (!stream_ && AtomicFileCalls::Current().fsync(fd_) != 0) {
    error_ = errno;
    Abandon();
    return error_;
  }
  // An unnamed file stays open until it has a name.
  if (!unnamed_) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      error_ = errno;
      Abandon();
      return error_;
    }
  }
  finished_ = true;
  return 0;
}

int AtomicFile::Name() {
  const auto [folder, name] = SplitPath(target_);
  const std::string from = DescriptorPath(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = TemporaryName(folder, name);
    tempSlot_ = RegisterTemporaryFile(tempPath_.c_str());
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, tempPath_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    const int error = errno;
    WithdrawTemporaryFile(tempSlot_);
    tempSlot_ = -1;
    tempPath_.clear();
    if (error != EEXIST || attempt == 99) return error_ = error;
  }
  unnamed_ = false;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) error_ = errno;
  return error_;
}

int AtomicFile::Replace() {
  if (Place() != 0) return error_;
  FlushFolder();
  return 0;
}

int AtomicFile::Place() {
  if (Finish() != 0) return error_;
  if (inPlace_) return 0;
  if (unnamed_ && Name() != 0) {
    Abandon();
    return error_;
  }
  if (tempPath_.empty()) return 0;
  if (AtomicFileCalls::Current().rename(tempPath_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    Abandon();
    return error_;
  }
  WithdrawTemporaryFile(tempSlot_);
  tempSlot_ = -1;
  tempPath_.clear();
  placed_ = true;
  return 0;
}

std::string AtomicFile::folder() const { return inPlace_ ? std::string() : SplitPath(target_).folder; }

// Makes the rename itself durable; the file is already in place, so a
// failure here is not reported.
void AtomicFile::FlushFolder() const {
  if (placed_) SyncFolderOf(folder());
}

int AtomicFile::Commit() { return Replace(); }

void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    WithdrawTemporaryFile(tempSlot_);
    tempSlot_ = -1;
    tempPath_.clear();
  }
}

namespace {

using OpenedFiles = std::vector<std::unique_ptr<AtomicFile>>;

// Opens a temporary file beside each target, in order; the first error,
// with the index of its file in `failed`.
int OpenAll(const std::vector<FileText>& files, OpenedFiles& opened, size_t& failed) {
  for (size_t i = 0; i < files.size(); ++i) {
    opened.push_back(std::make_unique<AtomicFile>(files[i].path));
    if (const int error = opened[i]->Open(); error != 0) {
      failed = i;
      return error;
    }
  }
  return 0;
}

// Writes and finishes each file, files first, streams last: what a stream
// was given cannot be taken back. The first error, with its file's index.
int WriteAll(const std::vector<FileText>& files, const OpenedFiles& opened, size_t& failed) {
  for (const bool streams : {false, true}) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (opened[i]->inPlace() != streams) continue;
      if (files[i].write) {
        files[i].write(*opened[i]);
      } else {
        opened[i]->Append(files[i].bytes);
      }
      if (const int error = opened[i]->Finish(); error != 0) {
        failed = i;
        return error;
      }
    }
  }
  return 0;
}

// Replaces every target, in order, before a signal takes effect; the
// first error, with its file's index.
int PlaceAll(const OpenedFiles& opened, size_t& failed) {
  const HeldSignals held;
  for (size_t i = 0; i < opened.size(); ++i) {
    if (const int error = opened[i]->Place(); error != 0) {
      failed = i;
      return error;
    }
  }
  return 0;
}

// Flushes each folder the files are in once.
void FlushFoldersOnce(const OpenedFiles& opened) {
  std::vector<std::string> flushed;
  for (const std::unique_ptr<AtomicFile>& file : opened) {
    const std::string folder = file->folder();
    if (folder.empty() || std::find(flushed.begin(), flushed.end(), folder) != flushed.end()) continue;
    file->FlushFolder();
    flushed.push_back(folder);
  }
}

}  // namespace

int WriteFilesTogether(const std::vector<FileText>& files, size_t& failed,
                       const std::function<int()>& beforeReplacing) {
  OpenedFiles opened;
  if (const int error = OpenAll(files, opened, failed); error != 0) return error;
  if (const int error = WriteAll(files, opened, failed); error != 0) return error;
  if (beforeReplacing) {
    if (const int error = beforeReplacing(); error != 0) {
      failed = files.size();
      return error;
    }
  }
  // Each folder is flushed after the last rename, also when one failed.
  const int error = PlaceAll(opened, failed);
  FlushFoldersOnce(opened);
  return error;
}

}  // namespace tunevault
