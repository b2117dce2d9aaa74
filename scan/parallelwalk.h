// ParallelWalk: the folders of a search read on a pool of threads and handed
// back one by one, on the calling thread, in the order a walk that reads one
// folder after another reads them.
//
// The start folder is read first. With sub-folders, reading a folder appends
// its accepted sub-folders (ScanFolder's rule: real folders whose names do
// not begin with '.') to the queue in listing order, so the queue comes out
// breadth-first, exactly as ScanFolder over the queue would make it. Each
// folder read is handed to the visitor in that order: the start folder, then
// the queued folders from first to last, each once its sub-folders are in
// the queue. The visitor alone sees the queue grow; the threads never touch
// it.
//
// Reading a folder: opening it relative to the descriptor of its parent (or
// of the nearest folder above it still open, with the path from there), so
// depth and PATH_MAX do not limit the walk; listing it with getdents64;
// sizing its MP3 (or audio) files with fstatat on it; and, when asked,
// reading their names from the files, given its descriptor (a reader that
// opens a plain file sizes it from there, and the walk then does not look it
// up again).
// A folder's sub-folders are only opened once all of that is done for the
// folder. Big folders are sized by several threads. The threads read ahead
// of the visitor by a bounded number of folders and entries, so memory stays
// small however large the tree.
//
// Descriptors of folders whose sub-folders are still to be opened are kept
// open up to a budget taken from the process's limit on open files; past it
// a sub-folder is opened from further up. Folders are opened with O_NOFOLLOW:
// a folder replaced by a link while the walk runs is not followed.
//
// Running out of descriptors or memory (EMFILE, ENFILE, ENOMEM) while a
// folder is read says nothing about the folder: the walk opens no new folder
// until every folder being read is back (and has closed what it held), then
// reads that folder again alone, having closed the descriptors it keeps for
// sub-folders, and once more with the start folder's closed too, opening it
// by its whole path. When even that fails, the walk ends and says so,
// rather than hand over a tree with that folder missing.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/folderscan.h"
#include "scan/foundsong.h"
#include "scan/namescache.h"

namespace tunevault {

// One folder as the walk read it.
struct ReadFolder {
  struct File {
    uint32_t name = 0;    // offset of its name in `names`
    uint32_t length = 0;  // length of its name
    int64_t bytes = -1;   // its size; below 0 when it is no plain file after all
  };
  // A file's `bytes` when it is a link that leads to no plain file (a
  // loop, nowhere, a folder, a device); other values below 0 are files
  // that vanished while they were read.
  static constexpr int64_t kLinkToNoFile = -1;
  struct Names {
    bool named = false;  // the file gave its names (NamesFromFile)
    std::string artist, song;
    AudioProperties properties;  // what the file's headers gave
  };

  const std::string* path = nullptr;  // ending with '/'
  // The errno that kept the folder from being opened (nothing was read) or
  // that ended its listing part way (what was read before is here); 0 when
  // all was read.
  int error = 0;
  std::string names;              // the kept entries' names, each followed by NUL
  std::vector<uint32_t> folders;  // offsets of the accepted sub-folders' names, in listing order
  std::vector<File> files;        // the MP3 (or audio) files in listing order
  std::vector<Names> tags;        // per file, when names are read from the files
  // Entries named like songs that are neither files nor links: FIFOs,
  // sockets, devices.
  uint32_t notFiles = 0;
  std::vector<FileIdentity> identities;  // per file, when asked for

  std::string_view FileName(const File& file) const { return {names.data() + file.name, file.length}; }
  const char* NameAt(uint32_t offset) const { return names.data() + offset; }
};

class WalkVisitor {
 public:
  // The next folder in queue order; its accepted sub-folders are in the
  // queue already. When `stop` is true after the call, no folder follows.
  virtual void Folder(const ReadFolder& folder) = 0;

 protected:
  ~WalkVisitor() = default;
};

struct WalkSettings {
  bool subdirs = false;
  SongFiles files = SongFiles::kMp3;  // the files each folder's `files` holds
  int threads = 0;  // 0: DefaultWalkThreads() to start with, then as many as read fastest (scan/threadcount.h)
  const std::atomic<bool>* stop = nullptr;
  const SongNamesFn* songNames = nullptr;  // read names from the files when set and callable
  // With names read from the files: looked up before a file is opened,
  // told what a file it did not know gave (scan/namescache.h).
  NamesCache* namesCache = nullptr;
  // Each file is looked up (following a link) for its identity, which
  // comes back in the folder's `identities` (a cache looks files up so
  // too, without handing identities back).
  bool identities = false;
  // Set when the walk could not go on for want of descriptors or memory:
  // the folder it could not read and the errno.
  FolderError* failure = nullptr;
};

// Walks from `start` (a folder path ending with '/'), appending to `queue`.
// Returns false when `stop` turned true, or when it could not go on for want
// of descriptors or memory (`failure` then says where and why); the walk
// then ended part way.
// Failures to read a folder come back in its ReadFolder; an exception thrown
// by the visitor or by songNames ends the walk and is passed on.
bool ParallelWalk(const std::string& start, std::vector<std::string>& queue, const WalkSettings& settings,
                  WalkVisitor& visitor);

// Threads a walk starts with when not told: the machine's processors (at
// least 4, at most 32). From there it runs as many as read the tree fastest
// as it measures them (scan/threadcount.h), from 1 up to 64 threads.
int DefaultWalkThreads();

}  // namespace tunevault
