/*
 * Reads one folder through a single descriptor, which the directory stream and the later stat
 * calls share, so entries are looked up by bare name and the length of the folder's path no longer
 * matters once it is open. The constructor opens the folder, Next steps through its entries, and
 * PlainFileSize and LeadsToFolder answer for the entry Next gave last, whose name lives in the
 * stream's buffer. Failures to open or read end up in `error_`, and Next then returns false just
 * as at the end.
 */
#include "scan/folderreader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace tunevault {

namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

}  // namespace

int OpenFolderAt(int dirfd, std::string_view path, int flags) {
  flags |= O_DIRECTORY | O_CLOEXEC;
  // PATH_MAX counts the terminating NUL, so a path of exactly that many bytes is already too long.
  if (path.size() < PATH_MAX) return ::openat(dirfd, std::string(path).c_str(), flags);
  // Too long for one call: walk down in pieces that each fit, each opened
  // relative to the one before. The folders in between are only starting
  // points, for which O_PATH asks no more than a walk through them would.
  int base = dirfd;
  // Closes the intermediate folder, but never the caller's `dirfd`, and restores errno because
  // close may overwrite it before the caller reads it.
  auto finish = [&](int fd) {
    const int error = errno;
    if (base != dirfd) ::close(base);
    errno = error;
    return fd;
  };
  while (path.size() >= PATH_MAX) {
    // Searching back from PATH_MAX - 1 gives a piece of at most that many bytes, which leaves room
    // for its NUL. With a limit of 4096 and the last '/' at 4090, the piece is 4090 bytes and the
    // rest starts at 4091.
    const size_t cut = path.rfind('/', PATH_MAX - 1);
    if (cut == 0 || cut == std::string_view::npos) {
      errno = ENAMETOOLONG;  // one name longer than any file system takes
      return finish(-1);
    }
    const int next = ::openat(base, std::string(path.substr(0, cut)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return finish(-1);
    // The previous base can go once `next` is open; the 0 is merely passed through.
    finish(0);
    base = next;
    // Further separators must go as well: a rest that starts with '/' would be absolute, and
    // openat would then ignore `base`.
    path.remove_prefix(cut + 1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  }
  return finish(::openat(base, path.empty() ? "." : std::string(path).c_str(), flags));
}

FolderReader::FolderReader(const std::string& path) {
  const int fd = OpenFolderAt(AT_FDCWD, path);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  // On success the stream owns the descriptor and closedir releases it; on failure it is still
  // ours to close.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    error_ = errno;
    ::close(fd);
    return;
  }
  dir_ = dir;
  fd_ = fd;
}

FolderReader::~FolderReader() {
  if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));  // closes fd_ too
}

bool FolderReader::Next(FolderEntry& entry) {
  if (dir_ == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // it has to be cleared before each call.
    errno = 0;
    const dirent* d = ::readdir(static_cast<DIR*>(dir_));
    if (d == nullptr) {
      if (errno != 0 && error_ == 0) error_ = errno;
      return false;
    }
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    // Belongs to the current entry only; a size left from an earlier one would be returned for the
    // wrong file.
    knownSize_ = -1;
    switch (d->d_type) {
      case DT_REG:
        entry.kind = EntryKind::kFile;
        break;
      case DT_DIR:
        entry.kind = EntryKind::kFolder;
        break;
      case DT_LNK:
        entry.kind = EntryKind::kLink;
        break;
      // Some file systems do not report a type. The link itself is examined, not its target, so
      // that links are still told apart as with DT_LNK.
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished
        entry.kind = KindOfMode(st.st_mode);
        if (entry.kind == EntryKind::kFile) knownSize_ = static_cast<int64_t>(st.st_size);
        break;
      }
      default:
        entry.kind = EntryKind::kOther;
        break;
    }
    entry.name = std::string_view(name, std::strlen(name));
    return true;
  }
}

int64_t FolderReader::PlainFileSize(const FolderEntry& entry) {
  if (entry.kind != EntryKind::kFile && entry.kind != EntryKind::kLink) return -1;
  if (entry.kind == EntryKind::kFile && knownSize_ >= 0) return knownSize_;
  // entry.name ends at the dirent's NUL, which is still in place.
  struct stat st;
  // Flags of 0 follow a link, so a link to a regular file gives the target's size, and a dangling
  // one gives -1.
  if (::fstatat(fd_, entry.name.data(), &st, 0) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FolderReader::LeadsToFolder(const FolderEntry& entry) {
  if (entry.kind == EntryKind::kFolder) return true;
  if (entry.kind != EntryKind::kLink) return false;
  struct stat st;
  return ::fstatat(fd_, entry.name.data(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and so on; other errors,
  // such as a deleted directory, give "/".
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  // Linux reports a directory out of reach as "(unreachable)/...".
  return buffer[0] == '/' ? std::string(buffer.data()) : std::string("/");
}

}  // namespace tunevault
