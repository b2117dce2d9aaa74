// AtomicFile: writes a file so that it either appears whole or not at all.
//
// The bytes go to a new temporary file in the target's folder. Where the
// file system allows it (O_TMPFILE) that file has no name while it is
// written, so a program killed meanwhile, even by SIGKILL, leaves nothing
// behind; elsewhere it is a hidden file beside the target, removed on
// the usual signals (base/tempfiles.h). Finish() writes out what is
// buffered and flushes it to the disk; Replace() then gives the file a
// hidden name, renames it over the target, which readers see replaced in
// one step, and flushes the folder. Commit() does both. If anything fails,
// or the AtomicFile is destroyed without a successful Replace(), the
// temporary file is removed and the target is exactly as it was. A
// replaced file keeps its permission bits, and its owner and group where
// the system allows it. A rename gives the target a new inode, so a hard
// link to the old file keeps the old contents.
//
// Opening a save also removes what an earlier save of the same target
// left when its program was killed: a hidden temporary file of this very
// name pattern, owned by the user, whose program is no longer running and
// which has not changed for a minute.
//
// What the target is decides how it is written:
// - a regular file, or none yet: replaced (created) as above;
// - a symbolic link: the file it leads to is replaced, and a link that
//   leads nowhere creates the file it names; the link stays a link;
// - a character device, a FIFO or pipe, a terminal: written in place, as a
//   stream, never renamed over or deleted (also /dev/stdout and links to
//   /proc/self/fd/N);
// - a regular file that has no name to rename over (a deleted file behind
//   /proc/self/fd/N): truncated and written in place;
// - a folder (EISDIR), a block device or a socket (EACCES): refused.
//
// Output is collected in one buffer and written in large pieces; a piece
// larger than the buffer is written straight from where it is. Every few
// megabytes the disk is asked to start writing out what was written
// (sync_file_range), so that the flush at the end has little left to wait
// for; the flush itself still waits for every byte. Errors are
// errno values (0 for success); after the first error every further call
// does nothing and returns it again. Saves on several threads at once are
// safe, each with its own AtomicFile.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tunevault {

// The system calls AtomicFile writes and flushes through. Tests replace
// them to make a disk fill up or a flush fail; RestoreDefaults() puts the
// real calls back.
struct AtomicFileCalls {
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> fsync;
  // Starts writing a range of the file to the disk without waiting.
  std::function<int(int fd, off_t offset, off_t bytes)> startWriteback;
  // Opens a file without a name in `folder` (O_TMPFILE), or fails.
  std::function<int(const char* folder, mode_t mode)> openUnnamed;
  std::function<int(const char* from, const char* to)> rename;
  // Flushes a folder whose entries changed.
  std::function<int(int fd)> syncFolder;

  static AtomicFileCalls& Current();
  void RestoreDefaults();
};

class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file, or opens a stream target for writing.
  int Open();
  int Append(std::string_view bytes);
  int AppendSpaces(int64_t count);
  // Writes out and flushes everything; the target is not yet replaced.
  int Finish();
  // Puts the finished file in the target's place and flushes the folder.
  int Replace();
  int Commit();
  // Replace() without the folder's flush, which FlushFolder() then does.
  int Place();
  void FlushFolder() const;
  // The folder whose entry Place() changes; empty for a stream.
  std::string folder() const;
  // Whether the target is written in place as it goes (a stream).
  bool inPlace() const { return inPlace_; }
  int error() const { return error_; }

 private:
  int Flush();
  int WriteOut(const char* data, size_t size);
  int OpenNamed(const std::string& folder, const std::string& name, bool exists);
  // Gives the unnamed file its hidden name.
  int Name();
  void Abandon();

  std::string path_;      // the name a save was asked for
  std::string target_;    // the file that is replaced or written
  std::string tempPath_;  // empty when there is no temporary file
  std::string buffer_;
  int fd_ = -1;
  int error_ = 0;
  off_t written_ = 0;    // bytes written to the file so far
  off_t writeback_ = 0;  // bytes the disk was asked to start writing
  int tempSlot_ = -1;  // the temporary file's slot among those removed on signals
  bool unnamed_ = false;  // fd_ is an O_TMPFILE file, not yet given a name
  bool placed_ = false;   // renamed over the target
  bool inPlace_ = false;
  bool stream_ = false;  // written in place and not a regular file: nothing to fsync
  bool finished_ = false;
};

// Writes each text to its file, all or none: every file is written in full
// and flushed to the disk before the first target is replaced, so a failure
// on any of them (a full disk, a missing folder) leaves every target as it
// was. Files written in place (streams) get their bytes after all the
// others are finished, and then `beforeReplacing` runs, when given (a write
// to standard output, say). The handled signals are held while the targets
// are replaced, so Ctrl-C or SIGTERM leaves them all new or all old; each
// folder is flushed once, after the last rename. Returns 0, or the error and in `failed` the
// index of the file it belongs to; a nonzero result of `beforeReplacing`
// comes back as it is, with `failed` set to files.size().
struct FileText {
  std::string path;
  std::string_view bytes;
  // Writes the text instead of `bytes` when given, so that a long text is
  // never held whole; an errno value, 0 on success.
  std::function<int(AtomicFile&)> write = nullptr;
};
int WriteFilesTogether(const std::vector<FileText>& files, size_t& failed,
                       const std::function<int()>& beforeReplacing = nullptr);

}  // namespace tunevault
