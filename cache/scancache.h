// ScanCache: the names a tags search read from each file, kept between runs
// in an SQLite file (by default $XDG_CACHE_HOME/tunevault/scan-cache.sqlite),
// so that a search of a tree that has not changed opens none of its files.
//
// One ScanCache serves one search of one start folder. It is made before
// the search and handed to it as its NamesCache (scan/namescache.h). The
// file keeps one record a folder: each song file's name, identity and what
// its tags gave, sorted by name behind a table of where each begins, with a
// checksum over the record. As it is made, the cache lists, beside the
// caller, which folders the file holds below the start folder (itself
// alone without sub-folders); the search's first lookup waits for that
// list. Each searching thread then reads the record of the folder it looks
// files up in with a connection of its own, tries its checksum, and finds
// each file where the record lies in the file's mapped pages, copying
// nothing but what it gives. A file is found only when its name, device,
// inode, size, modification and change time are all those kept; anything
// else is read from the file again.
//
// When the search ends it hands the cache over, and the cache writes the
// folders whose files changed, were added or went, in one transaction, on
// a thread of its own; it forgets the folders below the start folder that
// held no song file this time. A search that was stopped writes what it
// read but forgets nothing. A tree that has not changed writes nothing.
// Save() writes at once, or waits for what the search's end began; the
// cache waits for its writing before it goes.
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
// its folders, no cache is used. A file that is damaged (SQLite says so, or
// a record's checksum does not hold) is used for nothing from then on: at
// the search's end it is renamed to "scan-cache.sqlite.damaged", a new one
// is made with what the search read, and Warning() says so. Several
// searches at once each see the file as it was when they began or as
// another left it since, never a mix within a folder; the last to save a
// folder keeps its record.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/packedbytes.h"
#include "base/sqlitefile.h"
#include "scan/namescache.h"

namespace tunevault {

class ScanCache final : public NamesCache {
 public:
  // The cache file in the user's cache folder; empty when there is none.
  static std::string DefaultPath();

  // Opens (or makes) the cache at `path` for a search of `startFolder`
  // (ending with '/'), with or without its sub-folders, and begins reading
  // what it holds of them. An empty path makes a cache that holds and
  // keeps nothing.
  ScanCache(const std::string& path, std::string startFolder, bool subdirs);
  ~ScanCache();
  ScanCache(const ScanCache&) = delete;
  ScanCache& operator=(const ScanCache&) = delete;

  bool Find(std::string_view folder, std::string_view name, const FileIdentity& identity,
            CachedNames& names) override;
  void Keep(std::string_view folder, std::string_view name, const FileIdentity& identity,
            const CachedNames& names) override;

  // Writes what changed, once; `complete` says the search read every
  // folder. After SearchEnded, waits for the writing it began.
  void Save(bool complete);
  // Begins Save(complete) beside the caller (at once when the file was
  // found damaged, so that Warning() tells of it straight after).
  void SearchEnded(bool complete) override;

  // A text for the user when the file was found damaged and set aside;
  // empty otherwise.
  std::string Warning() const;

  // How many files were found, and how many kept anew (for the tests).
  size_t Found() const;
  size_t Kept() const;

 private:
  // A file as a record holds it, its texts in the record's bytes.
  struct KnownEntry {
    std::string_view name, artist, song;
    FileIdentity identity;
    bool named = false;
    AudioProperties properties;  // its album and problem left empty
    std::string_view album, problem;
  };
  // The files read anew in one folder, packed as a record packs them.
  struct KeptFolder {
    std::mutex mutex;
    PackedWriter packed;
  };
  // What this search did with a folder the file held when it began.
  struct FolderState;
  // A connection of one searching thread, and its lookup of a record.
  struct Reader;
  // What one searching thread knows of the folder it looks files up in.
  struct Cursor;

  bool OpenFile(bool create);
  void ListFolders();
  void WaitListed();
  Cursor& CursorOf(std::string_view folder);
  int KnownIndex(std::string_view key) const;
  bool Fetch(Cursor& cursor, int index);
  bool Trusted(Cursor& cursor, std::string_view name, uint64_t device);
  bool TooRecent(const FileIdentity& identity) const;
  static bool IsWhole(std::string_view record);
  static bool DecodeAt(std::string_view record, uint32_t offset, KnownEntry& entry);
  static bool DecodeNext(PackedReader& in, KnownEntry& entry);
  static void Encode(PackedWriter& out, const KnownEntry& entry);
  static std::string RecordOf(std::vector<KnownEntry> entries);
  // What a write changes: each folder with its new record, and the
  // folders to forget.
  struct Changes {
    std::vector<std::pair<std::string, std::string>> put;
    std::vector<std::string> drop;
  };
  void Write(bool complete);
  void CollectFolder(size_t i, bool complete, bool damaged, SqliteStatement& select, Changes& changes,
                     std::vector<const KeptFolder*>& matched) const;
  void AddFoundEntries(SqliteStatement& select, const std::string& path, const FolderState& state,
                       std::vector<KnownEntry>& entries) const;
  void CollectUnmatched(const std::vector<const KeptFolder*>& matched, Changes& changes) const;
  static void AddKeptEntries(const KeptFolder& kept, std::vector<KnownEntry>& entries);
  bool Store(const Changes& changes);
  void SetAside();

  std::string path_;
  std::string start_;  // as the search names it
  std::string key_;    // absolute
  bool subdirs_;
  SqliteFile file_;
  bool usable_ = false;
  int64_t startedNs_ = 0;
  const uint64_t id_;  // tells this cache from any other a thread looked in

  // The folders the file held when the search began, listed beside the
  // caller: their keys below the start folder's in one block, in order.
  std::thread lister_;
  std::mutex listMutex_;
  std::condition_variable listDone_;
  std::atomic<bool> listed_{false};
  std::string keys_;
  std::vector<std::pair<uint32_t, uint32_t>> known_;  // offset and length in keys_
  std::unique_ptr<FolderState[]> states_;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::map<std::string, std::unique_ptr<KeptFolder>, std::less<>> kept_;  // by key below the start folder's
  std::vector<std::pair<uint64_t, bool>> devices_;  // device, its change times follow every write

  std::atomic<bool> damaged_{false};
  bool setAside_ = false;
  bool saved_ = false;
  std::thread saver_;
};

}  // namespace tunevault
