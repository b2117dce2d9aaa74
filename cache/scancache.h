// ScanCache: the names a tags search read from each file, kept between runs
// in an SQLite file (by default $XDG_CACHE_HOME/tunevault/scan-cache.sqlite),
// so that a search of a tree that has not changed opens none of its files.
//
// One ScanCache serves one search of one start folder. It is made before
// the search and handed to it as its NamesCache (scan/namescache.h), which
// Save()s it when it ends. While the search runs, each folder's record is
// read from the file when the search first looks up one of its files (on
// the searching threads, each with a connection of its own), one record a
// folder: each file's name,
// identity and what its tags gave, with a checksum over the record. A file
// is found only when its name, device, inode, size, modification and change
// time are all those kept; anything else is read from the file again.
// Save() writes the folders whose files changed, were added or went, in one
// transaction, and forgets the folders below the start folder that held no
// song file this time; a search that was stopped writes what it read but
// forgets nothing.
//
// What is never kept, because a later write could leave its identity as it
// was: a file changed less than a moment before the search began (two
// seconds on file systems whose times have no fraction of a second), and
// files on file systems whose change time does not follow every write
// (FAT, exFAT, NTFS and other FUSE file systems, network file systems);
// those are read every time.
//
// The cache can only cost time. A file that cannot be made or written (a
// read-only folder, a full disk, another search holding it longer than a
// moment) leaves the search as it is, uncached or not saved. Under a low
// limit on open files (below 256), whose descriptors the search needs for
// its folders, no cache is used. A file that is
// damaged (SQLite says so, or a record's checksum does not hold) is used for
// nothing: it is renamed to "scan-cache.sqlite.damaged", a new one is made,
// and Warning() says so. Several searches at once each see the file as it
// was when they began; the last to save a folder keeps its record.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/sqlitefile.h"
#include "scan/namescache.h"

namespace tunevault {

class ScanCache final : public NamesCache {
 public:
  // The cache file in the user's cache folder; empty when there is none.
  static std::string DefaultPath();

  // Opens (or makes) the cache at `path` for a search of `startFolder`
  // (ending with '/'), with or without its sub-folders. An empty path makes
  // a cache that holds and keeps nothing.
  ScanCache(const std::string& path, std::string startFolder, bool subdirs);
  ~ScanCache();
  ScanCache(const ScanCache&) = delete;
  ScanCache& operator=(const ScanCache&) = delete;

  bool Find(std::string_view folder, std::string_view name, const FileIdentity& identity,
            CachedNames& names) override;
  void Keep(std::string_view folder, std::string_view name, const FileIdentity& identity,
            const CachedNames& names) override;

  // Writes what changed, once. `complete` says the search read every folder.
  void Save(bool complete);
  void SearchEnded(bool complete) override { Save(complete); }

  // A text for the user when the file was found damaged and set aside;
  // empty otherwise.
  std::string Warning() const;

  // How many files were found, and how many kept anew (for the tests).
  size_t Found() const { return found_.load(); }
  size_t Kept() const { return kept_.load(); }

 private:
  // A file as a record holds it, its texts in the record's bytes.
  struct KnownEntry {
    std::string_view name, artist, song;
    FileIdentity identity;
    bool named = false;
    // The file's audio properties, their texts in the record's bytes too.
    AudioProperties properties;
    std::string_view album, problem;
  };
  // A file read anew.
  struct Entry {
    std::string name;
    FileIdentity identity;
    CachedNames names;
  };
  struct Folder {
    std::mutex mutex;
    bool looked = false;              // its record was asked of the file
    bool held = false;                // the file held one
    std::string record;               // as read from the file
    std::vector<KnownEntry> entries;  // sorted by name
    std::vector<bool> hit;            // per entry: found this search
    int trusted = -1;                 // its file system's change times follow every write; -1 not yet known
    std::vector<Entry> kept;          // entries read anew this search
  };
  // A connection of a thread that looks up a folder.
  struct Reader;

  bool OpenFile(bool create);
  // The path as the file keeps it.
  std::string Key(std::string_view folder) const;
  // The folder, its record read when it has not been yet; its mutex held.
  Folder& FolderOf(std::string_view folder, std::unique_lock<std::mutex>& lock);
  void Look(Folder& folder, const std::string& key);
  bool Parse(Folder& folder);
  static bool Trusted(Folder& folder, std::string_view path);
  bool TooRecent(const FileIdentity& identity) const;
  static std::string RecordOf(const Folder& folder);
  void SetAside();

  std::string path_;
  std::string start_;  // as the search names it
  std::string key_;    // absolute
  bool subdirs_;
  SqliteFile file_;
  bool usable_ = false;
  int64_t startedNs_ = 0;
  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;  // by key
  std::vector<std::unique_ptr<Reader>> readers_;  // free connections
  size_t readerCount_ = 0;                         // made, free or in use
  std::condition_variable readerFree_;
  std::atomic<bool> damaged_{false};
  bool setAside_ = false;
  bool saved_ = false;
  std::atomic<size_t> found_{0}, kept_{0};
};

}  // namespace tunevault
