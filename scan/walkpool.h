// WalkPool: the threads that read the folders of a walk, and the two queues
// between them and the walk's own thread: listings and sizings to run, and
// folders read whole.
//
// The walk's thread alone pushes work and takes folders back; a thread
// takes the next task, lists a folder (opening it relative to a descriptor
// above it) or sizes a part of a big folder's files, and the last part of a
// folder to finish hands the folder back. Threads start only while work
// waits and none is free, up to the count allowed; when the walk allows
// fewer, the threads past that count wait, each once it has finished its
// task, until it allows more again. An exception thrown while
// a folder is read (by the names reader) is kept and rethrown on the walk's
// thread by CheckFailure.
//
// A part that cannot be read because the process or the system is out of
// descriptors or memory (EMFILE, ENFILE, ENOMEM, from opening the folder,
// listing it, sizing a file or opening one for its names) is not a folder
// that cannot be read: the folder comes back with `shortOf` set, whatever
// else was read of it, for the walk to read it again once descriptors are
// free.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scan/parallelwalk.h"

namespace tunevault {

// A folder being read, shared by the threads that read parts of it. The
// walk fills in where to open it; the threads fill in the ReadFolder.
struct FolderWork {
  ReadFolder read;
  size_t node = 0;
  int baseFd = AT_FDCWD;
  std::string relative;  // the path from baseFd
  std::string path;      // the whole path, ending with '/', when the names cache needs it
  bool subfolders = false;
  SongFiles files = SongFiles::kMp3;
  bool follow = false;  // the start folder may be a link; folders below it are not followed
  int fd = -1;          // open while parts are read, and after when the folder has sub-folders
  std::atomic<int> partsLeft{1};
  // The errno that kept a part from being read for want of descriptors or
  // memory; 0 when none did. The folder must then be read again.
  std::atomic<int> shortOf{0};

  ~FolderWork() {
    if (fd >= 0) ::close(fd);
  }
};

struct WalkTask {
  FolderWork* work = nullptr;
  uint32_t begin = 0, end = 0;  // files to size; a listing when both are 0
};

// The threads and the two queues between them and the walk: tasks to run,
// and folders read whole.
class WalkPool {
 public:
  // Runs at most `threads` threads at once.
  WalkPool(int threads, size_t budget, const std::atomic<bool>& cancel, const std::atomic<bool>* stop,
       const SongNamesFn* songNames, NamesCache* namesCache = nullptr, bool identities = false)
      : allowed_(threads),
        budget_(budget),
        cancel_(cancel),
        stop_(stop),
        songNames_(songNames),
        namesCache_(songNames != nullptr && *songNames ? namesCache : nullptr),
        keepIdentities_(identities),
        identities_(identities || namesCache_ != nullptr) {}
  ~WalkPool() { Shutdown(); }

  // The threads started, some of which may wait while fewer are allowed.
  int Threads() const { return static_cast<int>(threads_.size()); }
  int Allowed() const { return allowed_; }
  // Lets `threads` threads run at once: more are started while work waits,
  // and those past the count wait once their tasks are done.
  void Allow(int threads);

  // The folders listed and files sized so far.
  uint64_t Done() const { return read_.load(std::memory_order_relaxed); }
  // Whether a thread allowed to run found no task since the last call.
  bool TakeStarved() { return starved_.exchange(false, std::memory_order_relaxed); }

  // Queues listings (from the walk's thread only), starting threads while
  // none is free to take them.
  void Push(std::vector<FolderWork*>& works);

  // Moves the folders read whole into `done`, having waited a little for
  // the folder `awaited` (the next the walk can take) when it is not among
  // them. Threads wake the walk for that folder alone, so the walk is not
  // woken for folders it cannot take yet.
  void TakeDone(std::vector<FolderWork*>& done, size_t awaited);

  // Rethrows what a thread threw.
  void CheckFailure();

  // A descriptor kept for a folder's sub-folders was closed.
  void Released() { kept_.fetch_sub(1, std::memory_order_relaxed); }

  void Shutdown();

 private:
  void Run();

  // Threads to start for the tasks waiting, under the lock: as many as
  // tasks wait past the idle threads, within the count allowed.
  size_t Spawnable() const;

  // Reads a listing task: Open, ReadEntries, then ShareOut the files past
  // the first part and Size the first part on this thread. Nothing is sized
  // when the walk is cancelled, when the folder cannot be opened, or when it
  // must be read again.
  void List(FolderWork& work, std::vector<char>& buffer);

  // Opens the folder from its base descriptor, following a link only for
  // the start folder. False when it cannot be opened: `read.error` then says
  // why, or `shortOf` when descriptors or memory ran out.
  static bool Open(FolderWork& work);

  // Lists the open folder with getdents64 into `read`, TakeEntry by entry.
  // False when the walk was cancelled or the folder must be read again
  // (`shortOf` set); a listing that fails part way for another reason keeps
  // what was read, sets `read.error` and is true, so that part is sized.
  bool ReadEntries(FolderWork& work, std::vector<char>& buffer);

  // Keeps one entry of the listing, in listing order: a folder (not hidden)
  // as a sub-folder when sub-folders are asked for, a plain file or a link
  // with a song's name as a file to size (a plain file whose kind had to be
  // looked up comes sized already). Everything else is left out. False only
  // when descriptors or memory ran out.
  static bool TakeEntry(FolderWork& work, const char* name, unsigned char type);

  // The kind of an entry the listing did not say, looked up without
  // following a link: DT_DIR, DT_LNK, DT_REG (with its size in `bytes`),
  // DT_FIFO, DT_SOCK, DT_BLK or DT_CHR, or DT_UNKNOWN for an entry that
  // vanished. False only when descriptors or memory ran out.
  static bool LookUpType(FolderWork& work, const char* name, unsigned char& type, int64_t& bytes);

  // Queues a big folder's files past the first part as sizing tasks of 64
  // files each, at the front of the queue, ahead of any folder still
  // to be listed, so that a folder once started is finished soon; each part
  // counts in `partsLeft`.
  void ShareOut(FolderWork& work);

  // Sizes files [begin, end) of the folder and reads their names, one
  // SizeFile each, until the walk is cancelled or the folder must be read
  // again.
  void Size(FolderWork& work, uint32_t begin, uint32_t end);

  // Sizes one file and, when names are read, reads them. With names, a file
  // not sized yet is sized by the names reader, which opens it anyway; a
  // link, or a file the reader did not size, is looked up (following the
  // link), and only a plain file is read for names; what is no plain file is
  // not named. False when descriptors or memory ran out.
  bool SizeFile(FolderWork& work, uint32_t index);
  // The same with each file's identity looked up first (following a link),
  // and, with names, those the cache knows for that identity taken from it;
  // a file it does not know is read, and what it gave handed to the cache.
  bool SizeFileWithIdentity(FolderWork& work, uint32_t index);

  // Sets `bytes` of a file not sized yet (or a link) to the size of the
  // plain file it is or leads to, or to below 0 when it is none (also when
  // it vanished). False only when descriptors or memory ran out.
  static bool LookUpSize(FolderWork& work, const char* name, int64_t& bytes);

  // Reads the file's names into `tag` (sizing the file when `bytes` is not
  // null, as NamesFromFile does). False when it gave none for want of
  // descriptors or memory.
  bool ReadNames(FolderWork& work, const char* name, ReadFolder::Names& tag, int64_t* bytes);

  // When errno says the process is out of descriptors or memory, marks the
  // folder to be read again and returns true.
  static bool ShortOf(FolderWork& work);

  // The folder is read whole: its descriptor stays open when its sub-folders
  // will be opened from it, as long as the budget allows (always for the
  // start folder, from which the others are opened past it).
  void Finish(FolderWork& work);

  // The walk ends, or the caller said stop: what is left is not needed.
  bool Cancelled() const;

  int allowed_;  // written by the walk's thread only, under the lock
  const size_t budget_;
  std::atomic<size_t> kept_{0};  // descriptors kept for sub-folders
  const std::atomic<bool>& cancel_;
  const std::atomic<bool>* stop_;
  const SongNamesFn* songNames_;
  NamesCache* const namesCache_;
  const bool keepIdentities_;  // each file's identity goes into its folder's `identities`
  const bool identities_;      // each file is looked up for its identity
  std::vector<std::thread> threads_;  // touched by the walk's thread only

  std::mutex mutex_;
  std::condition_variable taskReady_, folderDone_;
  std::deque<WalkTask> tasks_;
  std::vector<FolderWork*> done_;
  static constexpr size_t kNoFolder = ~size_t{0};
  size_t awaited_ = kNoFolder;  // the folder the walk waits for
  bool awaitedDone_ = false;
  size_t idle_ = 0;     // threads waiting for a task, or to be allowed to run
  int running_ = 0;     // threads running a task
  std::atomic<uint64_t> read_{0};  // folders listed and files sized
  std::atomic<bool> starved_{false};
  bool quit_ = false;
  std::exception_ptr failure_;
};

}  // namespace tunevault
