#include "listfile/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace tunevault {
namespace {

constexpr size_t kBufferSize = 256 * 1024;

// The folder part of a path ("." when it has none) and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  // assign() in place of substr(): g++ 12 at -O3 warns (-Wrestrict) on
  // assigning the temporary.
  if (slash == std::string::npos) {
    folder.assign(".");
    name.assign(path);
  } else {
    folder.assign(path, 0, slash == 0 ? 1 : slash);
    name.assign(path, slash + 1);
  }
}

// Saving through a symbolic link replaces the file it points to, so the
// link stays a link.
std::string FollowLink(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  free(resolved);
  return target;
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
}

AtomicFile::AtomicFile(std::string path) : path_(FollowLink(path)) {}

AtomicFile::~AtomicFile() { Abandon(); }

int AtomicFile::Open() {
  if (error_ != 0 || fd_ >= 0) return error_;
  std::string folder, name;
  SplitPath(path_, folder, name);
  struct stat target;
  const bool exists = stat(path_.c_str(), &target) == 0;
  if (name.empty() || (exists && S_ISDIR(target.st_mode))) return error_ = EISDIR;
  // The rename could replace a file the user may not write; such a file
  // stays protected, as it would be against writing it in place.
  if (exists && access(path_.c_str(), W_OK) != 0) return error_ = errno;

  // A hidden name beside the target that no other file has. The name is cut
  // so that a target name near the length limit still leaves room.
  static unsigned counter = 0;
  const std::string stem = folder + "/." + name.substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath_ = stem + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
                std::to_string(time(nullptr) % 100000) + ".tmp";
    fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = errno;
    tempPath_.clear();
    return error_;
  }
  if (exists && S_ISREG(target.st_mode)) (void)fchmod(fd_, target.st_mode & 07777);
  buffer_.reserve(kBufferSize);
  return 0;
}

int AtomicFile::Append(std::string_view bytes) {
  if (error_ != 0) return error_;
  if (buffer_.size() + bytes.size() > kBufferSize && Flush() != 0) return error_;
  if (bytes.size() >= kBufferSize) {
    // Larger than the buffer: write it straight through.
    buffer_.assign(bytes);
    return Flush();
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
  if (error_ != 0) return error_;
  if (fd_ < 0) return error_ = EBADF;
  const char* data = buffer_.data();
  size_t left = buffer_.size();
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
  }
  buffer_.clear();
  return error_;
}

int AtomicFile::Commit() {
  if (Flush() != 0) {
    Abandon();
    return error_;
  }
  if (AtomicFileCalls::Current().fsync(fd_) != 0) {
    error_ = errno;
    Abandon();
    return error_;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    error_ = errno;
    Abandon();
    return error_;
  }
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    Abandon();
    return error_;
  }
  tempPath_.clear();
  // Make the rename itself durable; the file is already in place, so a
  // failure here is not reported.
  std::string folder, name;
  SplitPath(path_, folder, name);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
  return 0;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace tunevault
