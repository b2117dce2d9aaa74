// CatalogueSong and DiskFacts: what the catalogue keeps of one song file
// and of one disk, and the packing of a disk's songs into the records the
// catalogue's file holds.
//
// A song's path is relative to the folder its disk was scanned from, so a
// disk mounted elsewhere keeps its songs; its artist and song are as an
// export's record gives them ("Abba", "SOS": without the spaces around the
// file name's " - "). Its identity (device, inode, size, times) is the one
// the file had when it was scanned, by which a later action checks that
// the file at its path is still that file.
//
// Songs are packed a few thousand to a record: the number of songs, then
// each song's fields, then a CRC-32 of all that, so that damage the file
// system or the disk did to a record is told from what was written.
// UnpackSongs gives false for a record that is cut short, holds a length
// too long, or whose checksum does not hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/namescache.h"
#include "table/rowproperties.h"
#include "tags/audioproperties.h"

namespace tunevault {

struct CatalogueSong {
  std::string path;  // relative to the disk's folder
  std::string artist, song;
  bool named = false;  // artist and song came from the tags
  FileIdentity identity;
  AudioProperties properties;

  int64_t Bytes() const { return identity.size; }
  bool operator==(const CatalogueSong&) const = default;
};

struct DiskFacts {
  int64_t id = 0;
  std::string label;
  // The file system's UUID, or the folder when the file system has none
  // (then `uuidIsFolder`).
  std::string uuid;
  bool uuidIsFolder = false;
  std::string folder;  // the folder it was scanned from, absolute, without a trailing '/'
  int64_t capacity = 0;  // bytes of its file system
  int64_t free = 0;      // bytes free there, for an unprivileged user
  int64_t scanned = 0;   // seconds since 1970
  int64_t songs = 0;
  int64_t bytes = 0;     // the songs' sizes added up
};

// One song of a record, its texts in the record's bytes.
struct PackedSong {
  std::string_view path, artist, song;
  bool named = false;
  FileIdentity identity;
  PropertiesView properties;

  CatalogueSong Copy() const;
};

// Calls song(offset, packed) for every song of the record, in order, where
// `offset` is where the song's bytes begin in the record; false when the
// record is damaged (then some songs may have been given already).
bool ForEachPackedSong(std::string_view record, const std::function<void(uint32_t offset, const PackedSong& song)>& song);
// The song whose bytes begin at `offset` of a record ForEachPackedSong read.
PackedSong PackedSongAt(std::string_view record, uint32_t offset);

// The songs [begin, end) packed as one record.
std::string PackSongs(const std::vector<CatalogueSong>& songs, size_t begin, size_t end);

// SongPacker: a disk's songs packed one by one as a scan finds them, then
// ordered by their paths into records as PackSongs packs them, so that no
// song is held as a CatalogueSong on the way.
class SongPacker {
 public:
  // `artist` and `song` as CatalogueSong holds them.
  void Add(std::string_view path, std::string_view artist, std::string_view song, bool named,
           const FileIdentity& identity, const AudioProperties& properties);
  size_t size() const { return songs_.size(); }
  bool empty() const { return songs_.empty(); }
  // The songs' sizes added up.
  int64_t Bytes() const { return bytes_; }
  // The songs in the order of their paths, `perRecord` to a record (the
  // last holds the rest).
  std::vector<std::string> Records(size_t perRecord) const;

 private:
  std::vector<std::string> blocks_;      // the songs' bytes, each block filled and never moved
  std::vector<std::string_view> songs_;  // each song's bytes, in the order added
  std::string packing_;
  int64_t bytes_ = 0;
};
// Appends the songs of a record to `songs`; false when it is damaged, with
// `songs` as it was.
bool UnpackSongs(std::string_view record, std::vector<CatalogueSong>& songs);

// The song's properties as export records read them: ViewOf
// (table/rowproperties.h).

// The absolute path of a song of the disk.
std::string SongPath(const DiskFacts& disk, std::string_view path);
inline std::string SongPath(const DiskFacts& disk, const CatalogueSong& song) { return SongPath(disk, song.path); }
inline std::string SongPath(const DiskFacts& disk, const PackedSong& song) { return SongPath(disk, song.path); }

}  // namespace tunevault
