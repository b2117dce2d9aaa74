// NamesCache: what a search may keep of the names it read from each file's
// tags, so that a later search need not open the file again.
//
// A file is known by its identity: the device and inode it lives on, its
// size, and the times it was last modified and last changed (to the
// nanosecond the file system keeps), and by its folder and name. Any write
// to a file moves its change time on, which no program can set back, so a
// file whose identity and path are those kept has the tags it had when they
// were kept. A search with a cache looks each file up (without opening it)
// before it reads the file's names, and hands the cache what it read of a
// file it did not find.
//
// A cache serves one search of one start folder: the search owns it (it
// may outlive the caller's wait for a stopped search) and tells it when it
// ends. A cache may forget, refuse or lose anything: it can only cost a search
// time, never change what the search finds. Find and Keep are called on
// several threads at once.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tags/audioproperties.h"

namespace tunevault {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // nanoseconds since 1970
  int64_t changedNs = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `info` describes (as fstatat gives it).
FileIdentity IdentityOf(const struct stat& info);

// What reading a file's names gave: whether it gave both (and then the row
// texts, "Band " and " Tune", as NamesFromFile makes them).
struct CachedNames {
  bool named = false;
  std::string artist, song;
  // The file's audio properties, with the album and track of its tags: a
  // cache keeps them with the names, and gives them back with them.
  AudioProperties properties;
};

class NamesCache {
 public:
  // True, with `names` set, when the cache holds the names of the file
  // `name` in `folder` (a path ending with '/') with exactly this identity.
  virtual bool Find(std::string_view folder, std::string_view name, const FileIdentity& identity,
                    CachedNames& names) = 0;
  // What reading the file gave, for later searches. `identity` is the one
  // the file had before it was read.
  virtual void Keep(std::string_view folder, std::string_view name, const FileIdentity& identity,
                    const CachedNames& names) = 0;
  // The search has ended, on its own thread; `complete` says it read every
  // folder (it was neither stopped nor cut short).
  virtual void SearchEnded(bool complete) = 0;

 protected:
  ~NamesCache() = default;
};

}  // namespace tunevault
