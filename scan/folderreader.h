// FolderReader: the entries of one folder, straight from the file system.
//
// Reports every entry except "." and ".." in the order the file system keeps
// them (nothing is sorted), each with its name and kind. The kind comes from
// the directory entry itself; only where the file system leaves it unknown is
// the entry looked up, with fstatat on the open folder, so walking a folder
// costs no lookup per entry. Symbolic links are reported as links and never
// followed unless a caller asks for a file's size.
//
// Names are the raw bytes the file system holds: they need not be valid
// UTF-8 and may contain any byte but '/' and NUL.
//
// A folder that cannot be opened (missing, no permission, not a folder)
// reports no entries; Error() then says why. A folder whose listing fails
// part way reports the entries read before, and Error() says why then. An
// entry that vanishes while it is looked up is left out.
//
// Paths of any length are opened, also those longer than PATH_MAX, which the
// system refuses in one call: they are opened a piece at a time.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tunevault {

enum class EntryKind : uint8_t {
  kFile,    // a plain file
  kFolder,  // a folder (never a link to one)
  kLink,    // a symbolic link, whatever it points to
  kOther,   // FIFO, socket, device: the "system" entries
};

struct FolderEntry {
  std::string_view name;  // valid until the next call of Next()
  EntryKind kind = EntryKind::kOther;

  // Names beginning with '.' are hidden, as every Unix tool takes them.
  bool hidden() const { return !name.empty() && name.front() == '.'; }
};

// Opens the folder at `path`, taken relative to the folder `dirfd` (or to
// the working directory for AT_FDCWD), whatever its length, with `flags`
// besides O_DIRECTORY and O_CLOEXEC. Returns the descriptor, or -1 with
// errno set.
int OpenFolderAt(int dirfd, std::string_view path, int flags = O_RDONLY);

class FolderReader {
 public:
  explicit FolderReader(const std::string& path);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  bool IsOpen() const { return dir_ != nullptr; }
  // The errno of a failed open or read, 0 while all went well.
  int Error() const { return error_; }
  // The open folder's descriptor, -1 when it is not open.
  int Descriptor() const { return fd_; }

  // Moves to the next entry; false when there are no more (or reading failed).
  bool Next(FolderEntry& entry);

  // The size in bytes of the current entry when it is a plain file or a link
  // that leads to one (the target's size); -1 for anything else, a dangling
  // link, or an entry that has vanished.
  int64_t PlainFileSize(const FolderEntry& entry);

  // True when the current entry is a folder or a link that leads to one.
  bool LeadsToFolder(const FolderEntry& entry);

 private:
  void* dir_ = nullptr;  // DIR*, kept opaque so users need not see <dirent.h>
  int fd_ = -1;
  int error_ = 0;
  // The size found when an entry of unknown kind had to be looked up, so a
  // plain file is not looked up twice.
  int64_t knownSize_ = -1;
};

// The process's working directory as the file system's bytes, "/" when it
// cannot be found (it was removed, or it is out of reach).
std::string WorkingDirectory();

}  // namespace tunevault
