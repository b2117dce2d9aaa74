// AtomicFile: writes a file so that it either appears whole or not at all.
//
// The bytes go to a new temporary file in the target's folder. Commit()
// writes out what is buffered, flushes it to the disk, and renames the
// temporary file over the target, which readers then see replaced in one
// step. If anything fails, or the AtomicFile is destroyed without a
// successful Commit(), the temporary file is removed and the target is
// exactly as it was. A replaced file keeps its permission bits.
//
// Output is collected in one buffer and written in large pieces. Errors are
// errno values (0 for success); after the first error every further call
// does nothing and returns it again.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace tunevault {

// The system calls AtomicFile writes and flushes through. Tests replace
// them to make a disk fill up or a flush fail; RestoreDefaults() puts the
// real calls back.
struct AtomicFileCalls {
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> fsync;

  static AtomicFileCalls& Current();
  void RestoreDefaults();
};

class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file.
  int Open();
  int Append(std::string_view bytes);
  int AppendSpaces(int64_t count);
  int Commit();
  int error() const { return error_; }

 private:
  int Flush();
  void Abandon();

  std::string path_;
  std::string tempPath_;
  std::string buffer_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace tunevault
