// CatalogueSide: the whole catalogue as one side of a compare, each disk a
// list of its own under its label (compare/sidelists.h), so that a compare,
// find or doubles over it says for every song which disk holds it.
//
// Entry p of the side is song p of the disks' songs taken disk after disk
// in the order of their labels, each disk's in the order it keeps them;
// SongAt and DiskAt give its file. The records are read whole and their
// songs unpacked on several threads; a song's other fields are read from
// its record when asked for. Each thread reads within one read of the
// file; when another process rescanned or removed a disk meanwhile, the
// side is read again (three times at most, then Open fails and says so). Export records of the side hold its
// artist and song, its disk's label as `list`, and its size and absolute
// path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/cataloguesong.h"
#include "compare/sidelists.h"
#include "listfile/songexport.h"

namespace tunevault {

class SongFinder;

class CatalogueSide {
 public:
  // What Open keeps of the records: all of them, or only the artists and
  // songs (a find reads every song but shows few), the records of the
  // songs then asked for fetched by Fetch.
  enum class Reading { kWhole, kNames };

  // Reads every disk's songs; on failure the side stays as it was.
  Status Open(Catalogue& catalogue, Reading reading = Reading::kWhole);
  // After Open with kNames: reads the records that hold the entries at
  // `positions` again, from `catalogue` (the same file), so that SongAt and
  // the records' texts can give them; fails when the catalogue changed
  // since the side was read.
  Status Fetch(Catalogue& catalogue, const std::vector<size_t>& positions);
  // Reads only the songs `text` finds (as FindSongs finds them), each
  // disk a list of its songs found, with their records' fields.
  Status OpenFound(Catalogue& catalogue, std::string_view text);

  const SideLists& Side() const { return side_; }
  const std::vector<DiskFacts>& Disks() const { return disks_; }
  size_t size() const { return side_.size(); }

  const DiskFacts& DiskAt(size_t position) const { return disks_[side_.ListAt(position)]; }
  // The song's fields, its texts valid as long as the side (with kNames,
  // only of the positions fetched).
  PackedSong SongAt(size_t position) const;

  // The entries at `positions` as export records, with list, size and
  // path, in `format`.
  std::string RecordsText(ExportFormat format, const std::vector<size_t>& positions) const;
  // Every entry, the same way, handed to `write` piece by piece.
  int WriteAll(ExportFormat format, const std::function<int(std::string_view bytes)>& write) const;

 private:
  // One read of every disk's songs; `changed` says another process wrote
  // meanwhile, and then nothing was kept.
  Status Read(Catalogue& catalogue, bool& changed);
  // A record's songs, unpacked into a piece of its disk's list.
  struct Piece;
  static bool Unpack(std::string_view record, Piece& piece);
  // The same for the songs `finder` finds alone, their bytes copied to
  // `kept` (a record of them).
  static bool UnpackFound(std::string_view record, const SongFinder& finder, Piece& piece, std::string& kept);
  // The steps of Read. What one read gathers:
  struct Reads;
  // Lists the records of every disk of `reads` and gives each its room.
  static void PlanRecords(Reads& reads);
  // Keeps what a read keeps of record `r` (as read now): its checksum, its
  // songs in its piece, and its bytes as the reading asks; false when its
  // songs cannot be unpacked.
  bool TakeRecord(std::string_view record, size_t r, Reads& reads) const;
  // Reads records [begin, end) through `reading`, within one of its reads,
  // a disk's run of them a query; stops early once a reader saw the disks
  // change.
  Status ReadRecords(Catalogue& reading, Reads& reads, size_t begin, size_t end) const;
  // Share `part` of `readers` of the records: read within one read, on a
  // connection of its own except for the first share, after checking that
  // the disks are as the side began with.
  Status ReadShare(Catalogue& catalogue, Reads& reads, int readers, int part) const;
  // Joins the pieces into one list for each disk, in `lists`, and notes in
  // `songs` where each entry's song lies (record << 32 | offset); fails
  // when a disk's list would not fit.
  static Status JoinPieces(Catalogue& catalogue, Reads& reads, std::vector<NamedList>& lists,
                           std::vector<uint64_t>& songs);
  // The entries at `positions` whose record the side holds, as (record,
  // position) pairs, sorted, each once.
  std::vector<std::pair<size_t, size_t>> WantedByRecord(const std::vector<size_t>& positions) const;
  // Appends the bytes of the entries [begin, end) (all of record `r`) from
  // `record`, as read again, to `fetched`, and notes in `moved` where each
  // now begins; false when an entry's bounds do not fit the record.
  bool CopySongs(std::string_view record, size_t r, const std::pair<size_t, size_t>* begin,
                 const std::pair<size_t, size_t>* end, std::string& fetched,
                 std::vector<std::pair<size_t, uint64_t>>& moved) const;

  std::vector<DiskFacts> disks_;
  Reading reading_ = Reading::kWhole;
  const SongFinder* finder_ = nullptr;  // while OpenFound reads
  std::vector<std::string> records_;  // every disk's, disk after disk (with kNames, those fetched)
  std::vector<std::string> tails_;    // each record's checksum, as read
  std::vector<std::pair<size_t, int64_t>> parts_;  // each record's disk and part
  // Per entry of the side: its record (high 32 bits) and where its bytes
  // begin there.
  std::vector<uint64_t> songs_;
  SideLists side_;
};

// The list a disk's songs make: its entries, named by the disk's label.
NamedList DiskList(const DiskFacts& disk, const std::vector<CatalogueSong>& songs);

}  // namespace tunevault
