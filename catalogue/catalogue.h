// Catalogue: the disks a user keeps songs on and the songs of each, kept in
// an SQLite file (by default $XDG_DATA_HOME/tunevault/catalogue.sqlite) so
// that the songs of a disk that is not plugged in can still be searched and
// compared.
//
// The file holds a table of disks (their facts, DiskFacts) and a table of
// songs, a disk's songs packed a few thousand to a record
// (catalogue/cataloguesong.h). It is written in WAL mode with every commit
// flushed: a disk is added, rescanned or removed in one transaction, so a
// program killed at any moment (kill -9 included) leaves each disk with its
// old songs or its new ones, never a mix, and the file sound. Labels are
// unique.
//
// Errors come back as a Status whose message names the file:
//  - a file that is damaged or no database: "FILE: the catalogue is
//    damaged (WHY); it was left as it is" (also for a record whose checksum
//    does not hold). Such a file is never written to or replaced;
//  - an SQLite file that is not a catalogue: "FILE is not a Tunevault
//    catalogue; it was left as it is";
//  - a file another program holds longer than a minute: "FILE is held by
//    another Tunevault for more than a minute; nothing was changed". Until
//    then the two wait for each other.
//  - a file that cannot be made or written: "FILE: REASON".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sqlitefile.h"
#include "catalogue/cataloguesong.h"
#include "listfile/songlist.h"

namespace tunevault {

class Catalogue {
 public:
  // The catalogue file in the user's data folder; empty when there is none.
  static std::string DefaultPath();

  // Opens the file, making it (and its folder) when it is missing.
  Status Open(const std::string& path);
  const std::string& Path() const { return path_; }

  // Every disk, in the order of their labels.
  Status Disks(std::vector<DiskFacts>& disks);
  // The disk of that label: `found` says whether there is one.
  Status FindDisk(std::string_view label, DiskFacts& disk, bool& found);
  // Adds a disk with its songs; sets its id. Its label must be new.
  Status AddDisk(DiskFacts& disk, const std::vector<CatalogueSong>& songs);
  // The same with the songs packed already, in order (SongPacker::Records
  // with kSongsPerRecord).
  Status AddDiskRecords(DiskFacts& disk, const std::vector<std::string>& records);
  // Gives the disk new facts (its id stays) and replaces all its songs.
  Status ReplaceSongs(const DiskFacts& disk, const std::vector<CatalogueSong>& songs);
  Status ReplaceSongRecords(const DiskFacts& disk, const std::vector<std::string>& records);
  Status RemoveDisk(int64_t id);
  // Forgets the song at `path` (below the disk's folder) of the disk, in
  // one transaction with the disk's song count and size; a path the disk
  // does not hold changes nothing.
  Status RemoveSong(const DiskFacts& disk, std::string_view path);
  // The disk's songs, in the order they were kept.
  Status Songs(int64_t disk, std::vector<CatalogueSong>& songs);
  // The records that hold them, in order, as kept (UnpackSongs reads them):
  // parts [firstPart, endPart) of them, or all.
  Status Records(int64_t disk, std::vector<std::string>& records, int64_t firstPart = 0,
                 int64_t endPart = INT64_MAX);
  // The same, each handed to `record` as the file gives it (valid only
  // within the call); `record` says false when the record is damaged.
  Status EachRecord(int64_t disk, int64_t firstPart, int64_t endPart,
                    const std::function<bool(std::string_view record)>& record);
  // One read of the file from BeginRead to EndRead: what is read between
  // the two is the catalogue as it was at one moment, whatever another
  // process writes meanwhile.
  Status BeginRead();
  void EndRead();
  // The message for a record whose checksum does not hold.
  Status DamagedRecord() const;

  // The records packed for a disk's songs hold this many songs at most.
  static constexpr size_t kSongsPerRecord = 4096;
  // The songs packed so.
  static std::vector<std::string> RecordsOf(const std::vector<CatalogueSong>& songs);

 private:
  Status Damaged(const std::string& why) const;
  Status Failed(int result) const;
  Status WriteSongs(int64_t disk, const std::vector<std::string>& records);
  // ReplaceSongs within a transaction begun.
  Status ReplaceWithin(const DiskFacts& disk, const std::vector<std::string>& records);
  Status Commit();

  std::string path_;
  SqliteFile file_;
};

}  // namespace tunevault
